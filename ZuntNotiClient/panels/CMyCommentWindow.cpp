/*
 * Builds the comment panel as a child of the main window: an HTML dialog page fills the area below
 * a header strip that holds a refresh button and a drawn line picture. Create must run first,
 * since the page and the button are made as children of the panel's own window. After that,
 * WM_SIZE keeps the page fitted to the panel, and the refresh command reloads the page and counts
 * one use.
 */
#include "CMyCommentWindow.h"

#include <ZuntNotiClient/connection/UsageCounters.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

using namespace win;

namespace {

std::unique_ptr<IHtmlDialog> CommentDialog()
{
    const NotiPanelFactory& f = PanelFactory();
    return f.html ? f.html(HtmlKind::Comments, nullptr) : MakeStandInHtmlDialog(HtmlKind::Comments, nullptr);
}

} // namespace

CMyCommentWindow::CMyCommentWindow() : CMyCommentWindow(CommentDialog()) {}

CMyCommentWindow::CMyCommentWindow(std::unique_ptr<IHtmlDialog> dialog) : m_dialog(std::move(dialog)) {}

CMyCommentWindow::~CMyCommentWindow()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CMyCommentWindow::Create(HWND parent)
{
    WNDCLASSEX existing;
    // The class is registered only once, so a second Create does not fail on registration.
    if (!GetClassInfoEx(nullptr, kClassName, &existing))
        fw::Wnd::RegisterClass(kClassName, CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    m_main = parent;
    m_line = panels::LoadPicture(kLinePng);
    RECT client;
    GetClientRect(parent, &client);
    // Example: a 300 by 600 parent client area gives a 276 by 426 panel (300-12-12, 600-156-18).
    const int width = client.right - kInsetLeft - kInsetRight, height = client.bottom - kInsetTop - kInsetBottom;
    if (!CreateEx(0, kClassName, kClassName, WS_CHILD, kInsetLeft, kInsetTop, width, height, parent))
        return false;
    // The dialog needs the panel's window as its parent, so this step must come after CreateEx.
    m_dialog->Create(m_hWnd);
    PlaceDialog(width, height);
    m_dialog->Show(true);
    m_refresh.CreateButton(m_hWnd, kRefreshPlace);
    return true;
}

// The page sits below the header strip, as wide as the panel.
void CMyCommentWindow::PlaceDialog(int width, int height)
{
    HWND page = m_dialog->Window();
    // A page that is already the panel's child is moved directly below the header. Otherwise the
    // dialog only gets the size. max(0, …) keeps the height from going negative when the panel is
    // shorter than the header.
    if (page && GetParent(page) == m_hWnd)
        SetWindowPos(page, nullptr, 0, kHeaderHeight, width, std::max(0, height - kHeaderHeight),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    else
        m_dialog->SetSize(width, std::max(0, height - kHeaderHeight));
}

void CMyCommentWindow::Show(bool visible)
{
    if (m_hWnd)
        ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
}

void CMyCommentWindow::NavigateOnce() { m_dialog->NavigateOnce(); }

void CMyCommentWindow::SetSize(int width, int height)
{
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CMyCommentWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        // For WM_SIZE, the low and high words of lparam are the new client width and height.
        PlaceDialog(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == kRefresh) {
            m_dialog->NavigateOnce();
            UsageCounters::Count(kRefreshUsage);
        }
        // After the refresh, break rather than return, so the base window procedure still sees the
        // command.
        break;
    default:
        break;
    }
    return panels::ChildPanelWnd::WindowProc(message, wparam, lparam);
}

void CMyCommentWindow::Paint(HDC hdc)
{
    // Only the separator line is painted here; the button and the page draw themselves.
    panels::DrawPicture(hdc, m_line.get(), kLinePlace.x, kLinePlace.y);
}
