#include <platform/framework/Dialog.h>

#include <platform/resources/Resource.h>

#include <utility>

namespace fw {

using namespace win;

namespace {

// The object whose dialog is being made on this thread: it takes the dialog's first message.
thread_local Dialog* t_making = nullptr;

} // namespace

Dialog::Dialog(const DIALOGTEMPLATE* dialog, Wnd* parent) : m_template(dialog), m_parent(parent) {}

Dialog::Dialog(UINT resource_id, Wnd* parent) : m_resource(resource_id), m_parent(parent) {}

INT_PTR Dialog::DialogProc(HWND hwnd, UINT, WPARAM, LPARAM)
{
    // Once attached, the object's WindowProc sees every message before the dialog class does, so
    // nothing is left to do here but the attaching.
    if (t_making && !FromHandle(hwnd)) {
        Dialog* self = t_making;
        t_making = nullptr;
        self->SubclassWindow(hwnd);
    }
    return FALSE;
}

HWND Dialog::Make(HWND parent)
{
    m_ended = false;
    m_result = 0;
    t_making = this;
    HWND hwnd = m_template ? CreateDialogIndirectParam(nullptr, m_template, parent, DialogProc, 0)
                           : CreateDialogParam(nullptr, MAKEINTRESOURCE(static_cast<WORD>(m_resource)), parent,
                                               DialogProc, 0);
    t_making = nullptr;
    return hwnd;
}

BOOL Dialog::Create(HWND parent)
{
    if (!parent && m_parent)
        parent = m_parent->GetSafeHwnd();
    return Make(parent) != nullptr;
}

INT_PTR Dialog::DoModal()
{
    HWND owner = m_parent ? GetAncestor(m_parent->GetSafeHwnd(), GA_ROOT) : GetActiveWindow();
    if (!Make(owner))
        return -1;
    bool disabled = owner && EnableWindow(owner, FALSE) == FALSE;
    m_modal_owner = disabled ? owner : nullptr;
    if (!m_ended)
        ShowWindow(m_hWnd, SW_SHOWNORMAL);
    while (!m_ended && m_hWnd) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The peek may have handled a sent message that ended the dialog (another thread's
            // IDOK), which posts nothing that would wake the wait.
            if (!m_ended)
                WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_result = 0;
            break;
        }
        if (!PreTranslateMessage(&msg) && !IsDialogMessage(m_hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if (disabled)
        EnableWindow(owner, TRUE);
    if (m_hWnd)
        DestroyWindow();
    return m_result;
}

void Dialog::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
    // The owner is enabled before the dialog hides, so that the activation goes back to it.
    if (HWND owner = std::exchange(m_modal_owner, nullptr); owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (m_hWnd)
        win::EndDialog(m_hWnd, result);
}

void Dialog::OnClose() { Default(WM_CLOSE, 0, 0); }

LRESULT Dialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        if (OnCommand(wparam, lparam))
            return 0;
        if (LOWORD(wparam) == IDOK && HIWORD(wparam) == BN_CLICKED)
            OnOK();
        else if (LOWORD(wparam) == IDCANCEL && HIWORD(wparam) == BN_CLICKED)
            OnCancel();
        else
            return Default(message, wparam, lparam);
        return 0;
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}

} // namespace fw
