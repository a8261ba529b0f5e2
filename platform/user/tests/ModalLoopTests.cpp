// Every modal loop of the window layer ends when a message sent from another thread ends it, with
// nothing posted to wake it: a dialog ended by another thread's IDOK or destroyed by its
// WM_CLOSE, a menu or a capture loop whose capture another thread's WM_CANCELMODE takes away, a
// menu bar whose window another thread's WM_CLOSE destroys, and a wait for input whose sent
// message changed what it waits for.

#include <platform/user/Menu.h>
#include <platform/user/PropertySheet.h>
#include <platform/user/ScrollBar.h>
#include <platform/user/User.h>
#include <tests/support/SentEnding.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace win;

namespace {

const DIALOGTEMPLATE kBox = {kDialogTemplateMark,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                             0,
                             10,
                             10,
                             120,
                             40,
                             "ended by a send",
                             nullptr,
                             0,
                             nullptr,
                             0};
const DIALOGTEMPLATE kPage = {
    kDialogTemplateMark, WS_CHILD | DS_CONTROL, 0, 0, 0, 120, 60, "page", nullptr, 0, nullptr, 0};

INT_PTR EndingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    // Gone without EndDialog: the loop ends with the window.
    if (message == WM_CLOSE) {
        DestroyWindow(dialog);
        return TRUE;
    }
    return FALSE;
}

INT_PTR PageProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

HWND Visible(LPCSTR class_name, LPCSTR title)
{
    HWND hwnd = FindWindow(class_name, title);
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

// The window of a capture loop, set by its thread just before the loop starts: a message sent to
// it before then waits in the queue until the loop looks.
std::atomic<HWND> g_looping{nullptr};

// Loops that ran to their end, as their windows heard it: WM_EXITSIZEMOVE of a move,
// SB_ENDSCROLL of a drag, and WM_CLOSE, which ends a program's own wait.
int g_loops_ended = 0;

LRESULT HearingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_EXITSIZEMOVE || (message == WM_VSCROLL && LOWORD(wparam) == SB_ENDSCROLL))
        ++g_loops_ended;
    if (message == WM_CLOSE) {
        ++g_loops_ended;
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND Popup(const char* title)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = HearingProc;
    wc.lpszClassName = "ModalLoopWindow";
    RegisterClass(&wc);
    return CreateWindowEx(0, wc.lpszClassName, title, WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                          nullptr, nullptr);
}

INT_PTR RunDialogBox()
{
    return DialogBoxIndirectParam(nullptr, &kBox, nullptr, EndingProc, 0);
}

INT_PTR RunMessageBox()
{
    return MessageBox(nullptr, "ended by a send", "message box ended by a send", MB_OK);
}

INT_PTR RunPropertySheet()
{
    PROPSHEETPAGE page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT;
    page.pResource = &kPage;
    page.pfnDlgProc = PageProc;
    PROPSHEETHEADER header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = "sheet ended by a send";
    header.nPages = 1;
    header.ppsp = &page;
    return PropertySheet(&header);
}

INT_PTR RunPopupMenu()
{
    HWND owner = Popup("menu owner");
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 7, "item");
    INT_PTR chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 120, 120, 0, owner, nullptr);
    DestroyMenu(menu);
    DestroyWindow(owner);
    return chosen;
}

INT_PTR RunMoveLoop()
{
    HWND window = Popup("moved");
    g_loops_ended = 0;
    g_looping = window;
    SendMessage(window, WM_SYSCOMMAND, SC_MOVE, MAKELPARAM(150, 150));
    g_looping = nullptr;
    const bool holds = GetCapture() == window;
    DestroyWindow(window);
    return holds ? -1 : g_loops_ended;
}

// A drag of the scroll bar's thumb: it holds the capture and waits for the mouse alone.
INT_PTR RunThumbDrag()
{
    HWND parent = Popup("scrolled");
    HWND bar = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, kScrollBarSize, 200, parent,
                              nullptr, nullptr, nullptr);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    g_loops_ended = 0;
    g_looping = bar;
    // The thumb lies just below the top arrow, which is as tall as the bar is wide.
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kScrollBarSize / 2, kScrollBarSize + 4));
    g_looping = nullptr;
    const bool holds = GetCapture() == bar;
    DestroyWindow(parent);
    return holds ? -1 : g_loops_ended;
}

// The menu bar taken by the keyboard (F10): it waits for keys until the window goes.
INT_PTR RunMenuBar()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ModalLoopFrame";
    RegisterClass(&wc);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 7, "item");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "file");
    HWND window = CreateWindowEx(0, wc.lpszClassName, "with a bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    SetMenu(window, bar);
    g_looping = window;
    SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    g_looping = nullptr;
    const bool closed = !IsWindow(window);
    if (!closed)
        DestroyWindow(window);
    return closed;
}

// A program's own wait for its state, as the updater's progress window waits for its request:
// every wake looks at the state again.
INT_PTR RunInputWait()
{
    HWND window = Popup("waiting");
    g_loops_ended = 0;
    while (!g_loops_ended) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // Told only now, so that the message comes while the wait runs.
        g_looping = window;
        if (!g_loops_ended)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
    g_looping = nullptr;
    DestroyWindow(window);
    return g_loops_ended;
}

struct Case {
    const char* loop;
    INT_PTR (*run)();
    std::function<HWND()> find;
    UINT message;
    WPARAM wparam;
    INT_PTR answer;
};

TEST(ModalLoops, EndWhenAMessageSentFromAnotherThreadEndsThem)
{
    const Case cases[] = {
        {"DialogBox", RunDialogBox, [] { return Visible(WC_DIALOG, "ended by a send"); }, WM_COMMAND, IDOK, IDOK},
        {"DialogBox destroyed", RunDialogBox, [] { return Visible(WC_DIALOG, "ended by a send"); }, WM_CLOSE, 0, 0},
        {"MessageBox", RunMessageBox, [] { return Visible(WC_DIALOG, "message box ended by a send"); }, WM_COMMAND,
         IDOK, IDOK},
        {"PropertySheet", RunPropertySheet, [] { return Visible(nullptr, "sheet ended by a send"); }, WM_COMMAND, IDOK,
         1},
        {"TrackPopupMenu", RunPopupMenu, [] { return Visible(kPopupMenuClass, nullptr); }, WM_CANCELMODE, 0, 0},
        {"move loop", RunMoveLoop, [] { return g_looping.load(); }, WM_CANCELMODE, 0, 1},
        {"thumb drag", RunThumbDrag, [] { return g_looping.load(); }, WM_CANCELMODE, 0, 1},
        {"menu bar", RunMenuBar, [] { return g_looping.load(); }, WM_CLOSE, 0, TRUE},
        {"MsgWaitForMultipleObjects", RunInputWait, [] { return g_looping.load(); }, WM_CLOSE, 0, 1},
    };
    for (const Case& c : cases) {
        const testsupport::SentEndingResult ended = testsupport::EndBySend(c.run, c.find, c.message, c.wparam);
        EXPECT_TRUE(ended.found) << c.loop;
        EXPECT_FALSE(ended.late) << c.loop << " went on waiting after the send ended it";
        EXPECT_EQ(ended.answer, c.answer) << c.loop;
    }
}

} // namespace
