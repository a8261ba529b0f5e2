#include "CMyHtmlDialog.h"

#include "CHtmlDialogExternal.h"
#include "PageText.h"

#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/base/Text.h>
#include <shared/skin/CMyMessageDlg.h>

#include <algorithm>

using namespace win;

namespace {

// Template 103: a popup with caption, system menu and sizing border, its size set by kind.
const DIALOGTEMPLATE kPopup = {kDialogTemplateMark, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 0,
                               300, 300, "", nullptr, 0, nullptr, 0};
// Template 456: a child page, placed in its parent by kind.
const DIALOGTEMPLATE kChild = {kDialogTemplateMark, WS_CHILD | DS_CONTROL, 0, 0, 0, 100, 100, nullptr, nullptr, 0,
                               nullptr, 0};

struct KindLook {
    const char* title; // null: no caption of its own
    int width, height; // 0: placed in the parent instead
    bool client_size;  // the size is the client area's, not the window's
    bool sizable;
};
const KindLook kLooks[8] = {
    {"글 쓰기 - 준트 스내버", 700, 700, false, true},
    {"내 준트에 담기 - 준트 스내버", 700, 700, false, true},
    {"블로그 담기 - 준트 스내버", 564, 234, false, false},
    {nullptr, 0, 0, false, true},
    {"준트 추가하기 - 준트 스내버", 497, 267, false, false},
    {nullptr, 0, 0, false, false},
    {nullptr, 0, 0, false, false},
    {"준트 만들기 - 준트 스내버", 540, 510, true, false},
};

constexpr char kCloseQuestion[] = "\n창을 닫으면 현재 담아두신 내용이 사라집니다. 그래도 닫으시겠습니까?";
constexpr char kCloseCaption[] = "준트 스내버";

bool IsChildKind(HtmlKind kind) { return kind == HtmlKind::Comments || kind == HtmlKind::Notice; }

} // namespace

CMyHtmlDialog::CMyHtmlDialog(HtmlKind kind, CMyMainWindow* main)
    : fw::HtmlDialog(IsChildKind(kind) ? &kChild : &kPopup), m_kind(kind), m_main(main),
      m_external(new CHtmlDialogExternal(this))
{
    SetExternalDispatch(m_external);
}

CMyHtmlDialog::~CMyHtmlDialog()
{
    // The page may still hold window.external: it outlives us, answering nothing.
    m_external->Detach();
    m_external->Release();
    if (m_hWnd)
        DestroyWindow();
}

bool CMyHtmlDialog::Create(HWND parent)
{
    if (m_hWnd)
        return true;
    return fw::HtmlDialog::Create(IsChildKind(m_kind) ? parent : nullptr) != FALSE;
}

BOOL CMyHtmlDialog::OnInitDialog()
{
    // The browser shows a blank page until the first navigation, which is also when its page is
    // made: eight dialogs do not start eight pages that most sessions never use.
    fw::HtmlDialog::OnInitDialog();
    CMyMainWindow::SetProgramIcon(m_hWnd);
    ApplyKindLayout();
    return TRUE;
}

void CMyHtmlDialog::ApplyKindLayout()
{
    const KindLook& look = kLooks[static_cast<int>(m_kind)];
    if (look.title) {
        LONG_PTR style = GetWindowLongPtr(m_hWnd, GWL_STYLE) | WS_CAPTION | WS_MINIMIZEBOX;
        if (!look.sizable)
            style &= ~static_cast<LONG_PTR>(WS_THICKFRAME);
        SetWindowLongPtr(m_hWnd, GWL_STYLE, style);
        SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
        SetWindowText(m_hWnd, look.title);
        if (look.client_size)
            ResizeClient(look.width, look.height, false, false);
        else
            SetWindowPos(m_hWnd, nullptr, 0, 0, look.width, look.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    HWND parent = GetParent(m_hWnd);
    if (!parent || !IsChildKind(m_kind))
        return;
    RECT client{};
    GetClientRect(parent, &client);
    if (m_kind == HtmlKind::Comments)
        MoveWindow(m_hWnd, 0, kCommentStrip, client.right, client.bottom - kCommentStrip, FALSE);
    else
        MoveWindow(m_hWnd, 12, 161, client.right - 24, client.bottom - 161 - 18, FALSE);
}

bool CMyHtmlDialog::IsReady() const { return m_main && m_main->NotiConnected() && m_start_flag; }

void CMyHtmlDialog::NavigateOnce()
{
    if (m_content)
        return;
    m_page_ready = false;
    Navigate(m_start_page);
    m_reload_pending = true;
}

void CMyHtmlDialog::Navigate(const std::string& address)
{
    if (m_hWnd && !address.empty())
        fw::HtmlDialog::Navigate(address);
}

void CMyHtmlDialog::ShowDialog()
{
    if (!m_hWnd)
        return;
    if (m_questions > 0) {
        m_show_after_question = true;
        return;
    }
    NavigateOnce();
    Raise();
}

void CMyHtmlDialog::Raise()
{
    if (!IsWindowVisible(m_hWnd)) {
        RECT window{}, work{};
        GetWindowRect(m_hWnd, &window);
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        const int w = window.right - window.left, h = window.bottom - window.top;
        SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - w) / 2,
                     work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(m_hWnd, SW_SHOW);
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
}

void CMyHtmlDialog::Show(bool visible)
{
    if (m_hWnd)
        ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
}

// Everything a signed-in member left behind goes, the page state with it: the next showing
// must load the form afresh instead of waiting for a page that will never call Init.
void CMyHtmlDialog::Reset()
{
    Show(false);
    m_member.clear();
    m_password.clear();
    m_start_flag = false;
    m_content = false;
    m_page_ready = false;
    m_reload_pending = false;
    m_queue.clear();
    m_queued_bytes = 0;
    Navigate("about:blank");
}

// What waits keeps its order and runs whole; a text that would take the waiting texts past the
// bound is dropped, as a scrap is when the page is not there to take it.
void CMyHtmlDialog::ExecScript(const std::u16string& script)
{
    const std::size_t bytes = script.size() * sizeof(char16_t);
    if (!script.empty() && bytes <= kMaxQueuedScriptBytes - m_queued_bytes) {
        m_queue.push_back(script);
        m_queued_bytes += bytes;
    }
    RunQueue();
}

void CMyHtmlDialog::RunQueue()
{
    if (!m_page_ready || !Browser() || m_questions > 0)
        return;
    if (m_reload_pending) {
        m_reload_pending = false;
        fw::HtmlDialog::ExecScript("document.location.reload();");
        return;
    }
    while (!m_queue.empty()) {
        const std::u16string text = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued_bytes -= text.size() * sizeof(char16_t);
        fw::HtmlDialog::ExecScript(FromUtf16Lossy(text));
        m_content = true;
    }
}

void CMyHtmlDialog::SubmitLogin(const std::string& address)
{
    if (auto text = ToUtf16(PageText::SetAccountCall(m_member, m_password, address)))
        ExecScript(*text);
    ExecScript(u"SubmitForm();");
}

void CMyHtmlDialog::LoginWithAccount(const std::string& member, const std::string& password)
{
    m_member = member;
    m_password = password;
    Navigate(CServiceEndpoints::Load().LoginProcessUrl());
}

void CMyHtmlDialog::ResizeClient(long width, long height, bool keep_width, bool keep_height)
{
    if (!m_hWnd)
        return;
    RECT window{}, client{};
    GetWindowRect(m_hWnd, &window);
    GetClientRect(m_hWnd, &client);
    const long long frame_w = (window.right - window.left) - client.right;
    const long long frame_h = (window.bottom - window.top) - client.bottom;
    // A page may ask for anything. A negative client size is no size at all, and the window is at
    // most the work area of its monitor: its surface is mapped at the size it is given, and the
    // sums are taken wide so that no request wraps.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{0, 0, 0, 0};
    if (GetMonitorInfo(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        work = monitor.rcWork;
    auto fit = [](long long asked, long long most) {
        return static_cast<int>(std::clamp<long long>(asked, 0, std::max<long long>(most, 0)));
    };
    const int w = keep_width ? window.right - window.left
                             : fit(std::max(0LL, static_cast<long long>(width)) + frame_w, work.right - work.left);
    const int h = keep_height ? window.bottom - window.top
                              : fit(std::max(0LL, static_cast<long long>(height)) + frame_h, work.bottom - work.top);
    SetWindowPos(m_hWnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMyHtmlDialog::SetClientSize(int width, int height) { ResizeClient(width, height, false, false); }

void CMyHtmlDialog::SetSize(int width, int height)
{
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMyHtmlDialog::CloseConfirmBox()
{
    if (m_confirm && m_confirm->GetSafeHwnd())
        SendMessage(m_confirm->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CMyHtmlDialog::AddBoxList(long box, const std::string& name)
{
    if (auto text = ToUtf16(PageText::AddBoxListCall(box, name)))
        ExecScript(*text);
}

void CMyHtmlDialog::CallPageSetInfo(long first, long second, const std::string& text)
{
    if (auto script = ToUtf16(PageText::SetZuntInfoCall(first, second, text)))
        ExecScript(*script);
}

int CMyHtmlDialog::Ask(const std::string& text, const std::string& caption, bool keep_open_box)
{
    auto* box = new CMyMessageDlg(this, text, caption, 2, keep_open_box ? 2 : 0, true);
    if (keep_open_box)
        m_confirm = box;
    ++m_questions;
    const int result = static_cast<int>(box->DoModal());
    --m_questions;
    if (m_confirm == box)
        m_confirm = nullptr;
    delete box;
    return result;
}

// What arrived while the question was open comes now that it is answered and acted on: a scrap
// goes into the form as it now is, which shows again. A fresh form that the answer is already
// loading is not loaded once more: the scrap would go into the page that the second load
// replaces.
void CMyHtmlDialog::AfterQuestion()
{
    if (m_questions > 0)
        return;
    if (m_show_after_question) {
        m_show_after_question = false;
        if (m_page_ready || !m_reload_pending)
            NavigateOnce();
        Raise();
    }
    RunQueue();
}

void CMyHtmlDialog::ClearAndReload()
{
    m_content = false;
    m_page_ready = false;
    Navigate(m_start_page);
    m_reload_pending = true;
}

void CMyHtmlDialog::OnClose()
{
    if (m_kind == HtmlKind::NewPost || m_kind == HtmlKind::ScrapForm) {
        const int answer = Ask(kCloseQuestion, kCloseCaption, false);
        if (answer == IDNO || answer == CMyMessageDlg::kResultClose) {
            AfterQuestion();
            return;
        }
    }
    Show(false);
    ClearAndReload();
    AfterQuestion();
}

LRESULT CMyHtmlDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_ERASEBKGND)
        return TRUE;
    if (message == WM_LBUTTONDOWN && m_kind == HtmlKind::Notice)
        UsageCounters::Count(44);
    if (message == WM_CLOSE) {
        OnClose();
        return 0;
    }
    return fw::HtmlDialog::WindowProc(message, wparam, lparam);
}

bool CMyHtmlDialog::CanAccessExternal(const std::string& url, bool top_level)
{
    return top_level && PageText::SameOrigin(url, ServiceBase());
}

std::string CMyHtmlDialog::ServiceBase() const { return CServiceEndpoints::Load().serviceBase; }

bool CMyHtmlDialog::IsServicePage(const std::string& url, const char* path) const
{
    return PageText::IsPage(url, ServiceBase(), path);
}

// window.external

void CMyHtmlDialog::PageInit()
{
    m_page_ready = true;
    ExecScript(std::u16string());
}

void CMyHtmlDialog::PageCloseWindow()
{
    SendMessage(m_hWnd, WM_CLOSE, 0, 0);
    ClearAndReload();
}

void CMyHtmlDialog::PageOpenNewWindow(const std::string& address)
{
    const std::string encoded = CMisc::URLEncode(address);
    if (m_kind == HtmlKind::SignIn)
        SubmitLogin(encoded);
    else if (m_main)
        m_main->OpenWithLogin(encoded);
}

void CMyHtmlDialog::PageOpenPopupWindow(const std::string& zunt_id, const std::string& select_name)
{
    if (m_main)
        m_main->OpenBoxPopupForm(zunt_id, select_name, this);
}

void CMyHtmlDialog::PageAddBoxItem(long box, const std::string& name)
{
    Show(false);
    if (m_main)
        m_main->RelayAddBoxItem(box, name);
}

void CMyHtmlDialog::PageOpenJoinForm()
{
    if (m_main)
        m_main->ShowCreateBoxDialog(this);
}

void CMyHtmlDialog::PageSetZuntInfo(long first, long second, const std::string& text)
{
    Show(false);
    if (m_main)
        m_main->OnZuntInfoSet(first, second, text);
}

void CMyHtmlDialog::PageResizeWindow(int width, int height) { ResizeClient(width, height, false, false); }

void CMyHtmlDialog::OnWindowSetWidth(long width) { ResizeClient(width, 0, false, true); }

void CMyHtmlDialog::OnWindowSetHeight(long height) { ResizeClient(0, height, true, false); }

std::unique_ptr<IHtmlDialog> MakeHtmlDialog(HtmlKind kind, CMyMainWindow* main)
{
    return std::make_unique<CMyHtmlDialog>(kind, main);
}
