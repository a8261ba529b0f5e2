/*
 * Runs a topmost progress window for long update work: a message line, a progress bar and a cancel
 * button, laid out from the font's measured text. The worker calls SetProgressRange, then
 * SetProgressPos and SetMessageText as it goes, and PumpMessages or PumpUntil between its steps.
 * Those pumps dispatch the thread's messages, turn the button (or Escape, when asked) into
 * OnCancel, and post a WM_QUIT again so an outer loop still sees it. Cancelling sets m_cancelled
 * and hides the window, and the position is written to the profile on cancel and on destruction
 * when m_save_position is set.
 */
#include "CUpdateProgressWnd.h"

#include <platform/framework/App.h>
#include <platform/framework/CentredOnScreen.h>
#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/gdi/Gdi.h>
#include <platform/kernel/Sync.h>

#include <cmath>
#include <climits>

using namespace win;

namespace {

constexpr int kMargin = 10;
constexpr int kInitialWidth = 390;
constexpr int kInitialHeight = 130;
constexpr char kSection[] = "Settings";
// The platform has no non-client metrics; the message font is the Korean face the dialogs use.
constexpr char kMessageFace[] = "굴림";
// A negative height asks for a character height of 12 pixels rather than a cell height.
constexpr int kMessageFontHeight = -12;
// The system cursor of a program that is busy starting (the arrow with an hourglass).
constexpr UINT_PTR kAppStartingCursor = 32650;

fw::App* CurrentApp()
{
    return fw::App::Current();
}

HWND MainWindow()
{
    fw::App* app = CurrentApp();
    // Null when there is no current app or it has no main window, so callers must accept null.
    return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

SIZE TextSize(HWND window, HFONT font, const std::string& text)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT box{0, 0, 0, 0};
    // DT_CALCRECT only measures: from an empty box it grows right and down to fit every line of
    // the text.
    DrawText(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {box.right - box.left, box.bottom - box.top};
}

} // namespace

CUpdateProgressWnd::CUpdateProgressWnd(HWND parent, const std::string& title, bool smooth)
    : m_parent(parent ? parent : MainWindow()), m_title(title), m_smooth(smooth)
{
    Create();
}

CUpdateProgressWnd::~CUpdateProgressWnd()
{
    // DestroyWindow saves the position first, and the font is deleted only after the controls that
    // use it are gone.
    DestroyWindow();
    if (m_font)
        DeleteObject(m_font);
}

BOOL CUpdateProgressWnd::Create()
{
    RegisterClass(kClassName, CS_OWNDC | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, kAppStartingCursor),
                  GetSysColorBrush(COLOR_BTNFACE));
    m_font = CreateFont(kMessageFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, kMessageFace);
    // If this fails, the font stays in m_font for the destructor, and no controls are made.
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kClassName, m_title.c_str(), WS_POPUP | WS_CAPTION, 0, 0,
                  kInitialWidth, kInitialHeight, m_parent))
        return FALSE;
    HINSTANCE instance = nullptr;
    // The lines are the message's own; the platform's no-wrap static draws a single line.
    m_text = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 1, 1,
                            m_hWnd, reinterpret_cast<HMENU>(kTextId), instance, nullptr);
    m_bar = CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE | (m_smooth ? PBS_SMOOTH : 0), 0, 0, 1, 1,
                           m_hWnd, reinterpret_cast<HMENU>(kBarId), instance, nullptr);
    m_button = CreateWindowEx(0, WC_BUTTON, m_button_text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                              0, 0, 1, 1, m_hWnd, reinterpret_cast<HMENU>(kCancelId), instance, nullptr);
    SendMessage(m_text, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    SendMessage(m_button, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    // Layout has to come after the controls exist, because it moves them and resizes the frame;
    // placing the window comes last, since centring uses the final size.
    LayoutControls(kTextLines, kTextWidth);
    if (m_save_position)
        RestorePosition();
    else
        CentreWindow();
    Show();
    return TRUE;
}

void CUpdateProgressWnd::LayoutControls(int lines, int width)
{
    // The text area is as tall as `lines` lines of "M": 3 lines measure "M\nM\nM".
    std::string sample = "M";
    for (int i = 1; i < lines; ++i)
        sample += "\nM";
    int text_height = TextSize(m_hWnd, m_font, sample).cy;
    SIZE label = TextSize(m_hWnd, m_font, m_button_text + "  ");
    int edge_x = GetSystemMetrics(SM_CXEDGE);
    int edge_y = GetSystemMetrics(SM_CYEDGE);
    RECT text{kMargin, kMargin, kMargin + width, kMargin + text_height};
    // Two spaces pad the label, and four edges on each axis give the button its border room.
    int button_w = label.cx + 4 * edge_x;
    int button_h = label.cy + 4 * edge_y;
    // The button sits under the text at its right edge, and the bar fills the row to its left, a
    // margin away and inset by one edge at top and bottom.
    RECT button{text.right - button_w, text.bottom + kMargin, text.right, text.bottom + kMargin + button_h};
    RECT bar{text.left, button.top + edge_y, button.left - kMargin, button.bottom - edge_y};

    // Client height is the text, the button and three margins: text 40 and button 24 give 94.
    // AdjustWindowRectEx turns that into the outer size for the window's own styles.
    RECT frame{0, 0, width + 2 * kMargin, text_height + button_h + 3 * kMargin};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_EXSTYLE)));
    SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(m_text, text.left, text.top, text.right - text.left, text.bottom - text.top, TRUE);
    MoveWindow(m_bar, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, TRUE);
    MoveWindow(m_button, button.left, button.top, button_w, button_h, TRUE);
}

void CUpdateProgressWnd::Show()
{
    // SetProgressPos calls this on every update, so a window that Hide took away comes back with
    // the next position.
    if (!m_hWnd || IsWindowVisible(m_hWnd))
        return;
    ShowWindow(m_hWnd, SW_SHOWNA);
    // SW_SHOWNA shows the window without activating it; the forced redraw paints now rather than
    // at the next pump.
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CUpdateProgressWnd::Hide()
{
    if (m_hWnd && IsWindowVisible(m_hWnd))
        ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CUpdateProgressWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // Saved while the handle still exists, since SavePosition reads the window rectangle.
    if (m_save_position)
        SavePosition();
    return Wnd::DestroyWindow();
}

int CUpdateProgressWnd::Percent(LONGLONG lower, LONGLONG upper, LONGLONG position)
{
    // An empty or reversed range gives 0 instead of dividing by zero. Otherwise the share is
    // rounded to the nearest percent: 1 of 3 gives 33.3 + 0.5, so 33, and 2 of 3 gives 67.
    if (lower >= upper)
        return 0;
    double share = static_cast<double>(position - lower) * 100.0 / static_cast<double>(upper - lower);
    return static_cast<int>(share + 0.5);
}

int CUpdateProgressWnd::BarPosition(LONGLONG position) const
{
    // Positions are measured from m_lower and shifted to fit the bar's int range.
    return static_cast<int>((position - m_lower) >> m_shift);
}

void CUpdateProgressWnd::SetProgressRange(LONGLONG lower, LONGLONG upper, LONGLONG step)
{
    if (!m_hWnd)
        return;
    m_lower = lower;
    m_upper = upper;
    m_step = step;
    m_shift = 0;
    // The smallest shift that brings the span within INT_MAX: a span of 5,000,000,000 needs 2,
    // giving 1,250,000,000.
    while (((upper - lower) >> m_shift) > INT_MAX)
        ++m_shift;
    // The bar's range runs from 0 to the shifted span, which matches positions sent relative to
    // lower.
    SendMessage(m_bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(BarPosition(upper)));
    // A step above INT_MAX is clamped to fit the message.
    SendMessage(m_bar, PBM_SETSTEP, static_cast<WPARAM>(step > INT_MAX ? INT_MAX : step), 0);
}

void CUpdateProgressWnd::SetMessageText(const std::string& text)
{
    if (!m_hWnd)
        return;
    // Cut at a character's start, so that a long Korean text never ends in half a character.
    size_t end = text.size();
    if (end > kMaxMessageChars) {
        end = kMaxMessageChars;
        // kMaxMessageChars counts bytes. UTF-8 continuation bytes have 10 as their top bits, so
        // stepping back over them stops at a lead byte, and the substring ends just before that
        // character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    SetWindowText(m_text, text.substr(0, end).c_str());
    // The run may block in a download before it pumps again: what it says shows now.
    UpdateWindow(m_text);
}

LONGLONG CUpdateProgressWnd::SetProgressPos(LONGLONG position)
{
    // The position is stored even without a window, and the previous one is returned either way.
    LONGLONG previous = m_position;
    m_position = position;
    if (!m_hWnd)
        return previous;
    Show();
    int percent = Percent(m_lower, m_upper, position);
    SendMessage(m_bar, PBM_SETPOS, static_cast<WPARAM>(BarPosition(position)), 0);
    // The title and the immediate bar repaint happen only when the rounded percent changes, at
    // most about a hundred times over a run.
    if (percent != m_percent) {
        m_percent = percent;
        std::string title = m_title + " [" + std::to_string(percent) + "%]";
        SetWindowText(m_hWnd, title.c_str());
        // The run may block in a download before it pumps again: the new percent shows now.
        // Smaller steps wait for the pump, so that a package of many small files is not slowed
        // by a repaint per file.
        UpdateWindow(m_bar);
    }
    return previous;
}

void CUpdateProgressWnd::PumpMessages(bool escape_cancels)
{
    MSG msg;
    // The message is peeked with PM_NOREMOVE, so Escape is seen first; it is still removed and
    // dispatched in the same round, and m_cancelled ends the loop after that.
    while (!m_cancelled && PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (escape_cancels && msg.message == WM_CHAR && msg.wParam == VK_ESCAPE)
            OnCancel();
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            break;
        // WM_QUIT is posted again for an outer loop, and m_quit_pending keeps PumpUntil from
        // waking on it over and over.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_quit_pending = true;
            break;
        }
        fw::App* app = CurrentApp();
        // PreTranslateMessage may take the message; only messages it leaves are translated and
        // dispatched.
        if (!app || !app->PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void CUpdateProgressWnd::PumpUntil(HANDLE event, DWORD timeout_ms, bool escape_cancels)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages(escape_cancels);
        // Returns on cancel, timeout, failed wait, or a signalled event; a null event waits only
        // on messages and time.
        if (m_cancelled)
            return;
        const DWORD elapsed = GetTickCount() - start;
        if (timeout_ms != INFINITE && elapsed >= timeout_ms)
            return;
        // A quit the pump put back would wake the wait at once, again and again.
        const DWORD wake = m_quit_pending ? QS_ALLINPUT & ~QS_POSTMESSAGE : QS_ALLINPUT;
        const DWORD woke = MsgWaitForMultipleObjects(event ? 1 : 0, event ? &event : nullptr, FALSE,
                                                     timeout_ms == INFINITE ? INFINITE : timeout_ms - elapsed, wake);
        if ((event && woke == WAIT_OBJECT_0) || woke == WAIT_TIMEOUT || woke == WAIT_FAILED)
            return;
    }
}

void CUpdateProgressWnd::ShowMessage(const std::string& text)
{
    // Owned by m_parent, which may be null when there is no main window.
    MessageBox(m_parent, text.c_str(), m_title.c_str(), MB_OK);
}

void CUpdateProgressWnd::OnCancel()
{
    if (m_save_position)
        SavePosition();
    m_cancelled = true;
    Hide();
    // Focus goes back to the main window only if it still exists.
    if (HWND main = MainWindow(); main && IsWindow(main))
        SetForegroundWindow(main);
}

BOOL CUpdateProgressWnd::OnEraseBkgnd(HDC hdc)
{
    RECT box;
    // Only the clip box, the area being repainted, is filled.
    GetClipBox(hdc, &box);
    FillRect(hdc, &box, GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

void CUpdateProgressWnd::CentreWindow()
{
    RECT rect;
    GetWindowRect(m_hWnd, &rect);
    const POINT at = fw::CentredOnScreen(SIZE{rect.right - rect.left, rect.bottom - rect.top});
    SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUpdateProgressWnd::RestorePosition()
{
    fw::App* app = CurrentApp();
    int x = app ? static_cast<int>(app->GetProfileInt(kSection, "X", -1)) : -1;
    int y = app ? static_cast<int>(app->GetProfileInt(kSection, "Y", -1)) : -1;
    // A missing value (-1) or a point off the screen falls back to centring.
    if (x < 0 || y < 0 || x > GetSystemMetrics(SM_CXSCREEN) || y > GetSystemMetrics(SM_CYSCREEN)) {
        CentreWindow();
        return;
    }
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUpdateProgressWnd::SavePosition()
{
    fw::App* app = CurrentApp();
    RECT rect;
    if (!app || !m_hWnd || !GetWindowRect(m_hWnd, &rect))
        return;
    // Only the top-left corner is stored; the size always comes from LayoutControls.
    app->WriteProfileInt(kSection, "X", rect.left);
    app->WriteProfileInt(kSection, "Y", rect.top);
}

LRESULT CUpdateProgressWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND: // (HDC) -> TRUE
        return OnEraseBkgnd(reinterpret_cast<HDC>(wparam));
    case WM_COMMAND: // (id, notification, control)
        // Only the cancel button's command is handled here; anything else goes on to the base
        // procedure.
        if (LOWORD(wparam) == kCancelId) {
            OnCancel();
            return 0;
        }
        break;
    default:
        break;
    }
    return Wnd::WindowProc(message, wparam, lparam);
}
