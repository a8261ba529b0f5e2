// The other process of the window layer's tests: a window server that answers what the tests
// send, until a WM_QUIT is posted to it; or a sender that gives the windows it is named every
// message number with parameters that would be pointers in the receiver.

#include <platform/kernel/Sync.h>
#include <platform/user/RichEdit.h>
#include <platform/user/User.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <cstring>

using namespace win;

namespace {

UINT g_ping = 0;
DWORD g_posted_from = 0; // the process that posted the last WM_USER + 7
bool g_holding = false;  // inside WM_USER + 11
bool g_told_of_a_change_that_never_happened = false;
bool g_released = false;

// Reads what comes (and answers what is sent) without taking a posted message, until a count
// (WM_USER + 12) lets go, 20 s at most.
void HoldPosts()
{
    g_holding = true;
    g_released = false;
    MSG msg;
    for (int i = 0; i < 20000 && !g_released; ++i) {
        PeekMessage(&msg, nullptr, WM_USER + 14, WM_USER + 14, PM_NOREMOVE);
        Sleep(1);
    }
    g_holding = false;
}

// Takes the queued WM_USER + 13 posts off the queue without handling them: their number.
LRESULT CountHeldPosts()
{
    LRESULT count = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_USER + 13, WM_USER + 13, PM_REMOVE))
        ++count;
    g_released = true;
    return count;
}

// Who sent the message being handled: the process in the low 32 bits, the thread in the high.
LRESULT Origin()
{
    DWORD process = 0, thread = 0;
    GetMessageOrigin(&process, &thread);
    return static_cast<LRESULT>(static_cast<std::uint64_t>(thread) << 32 | process);
}

LRESULT ServerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == g_ping)
        return 77;
    switch (message) {
    case WM_COPYDATA: {
        // FNV-1a over the bytes, mixed with the length and the code, so that any change shows.
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        std::uint32_t hash = 2166136261u;
        const auto* bytes = static_cast<const BYTE*>(data->lpData);
        for (DWORD i = 0; i < data->cbData; ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
        return static_cast<LRESULT>(hash ^ data->cbData ^ (data->dwData << 24));
    }
    case WM_USER + 1:
        // Asks the sender back while its own send is outstanding.
        return SendMessage(reinterpret_cast<HWND>(wparam), WM_USER + 2, 0, 0) + 1;
    case WM_USER + 3:
        return lparam * 2;
    case WM_USER + 4: // whether a window the sender just made is in the session's table yet
        return IsWindow(reinterpret_cast<HWND>(wparam)) ? 1 : 0;
    case WM_USER + 5: // a window of our own, written to the table while the sender goes on
        CreateWindowEx(0, "UserTestServer", "made", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        return 0;
    case WM_USER + 6:
        return Origin();
    case WM_USER + 7:
        GetMessageOrigin(&g_posted_from, nullptr);
        return 0;
    case WM_USER + 8:
        return g_posted_from;
    case WM_USER + 9: {
        // Our own send from inside theirs is ours; theirs is theirs again after it.
        const LRESULT inner = SendMessage(hwnd, WM_USER + 10, 0, 0);
        return inner << 1 | InMessageFromOwnProcess();
    }
    case WM_USER + 10:
        return InMessageFromOwnProcess();
    case WM_USER + 11: // posted: hold the posts that follow in the queue
        HoldPosts();
        return 0;
    case WM_USER + 12:
        return CountHeldPosts();
    case WM_USER + 14:
        return g_holding ? 1 : 0;
    case WM_MOVE:
    case WM_SIZE:
        // The window layer gives these only for a change it made; none makes the place 16, 0.
        g_told_of_a_change_that_never_happened |= lparam == 0x10;
        return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_USER + 15:
        return g_told_of_a_change_that_never_happened ? 1 : 0;
    case WM_DESTROY: // as a program's main window ends the program
        PostQuitMessage(3);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// Every message number below 0x2000 to each window, sent and posted, with each pair of
// parameters: the first page (which nothing maps) and others the receiver cannot own. A send
// the receiver leaves unanswered for 5 s counts as lost.
// Input and the editing and emptying commands change a control's contents by design, from
// any process, and hand no pointer: the flood leaves them out, so that what it finds changed
// is a fault.
bool ChangesByDesign(UINT message)
{
    const bool input = (message >= WM_NCMOUSEMOVE && message <= 0xAD) || (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                       (message >= WM_MOUSEFIRST && message <= 0x20E);
    const bool editing = message >= WM_CUT && message <= WM_UNDO;
    return input || editing || message == LB_RESETCONTENT || message == CB_RESETCONTENT ||
           message == TCM_DELETEALLITEMS || message == EM_UNDO;
}

int Flood(int count, char** handles)
{
    const std::pair<WPARAM, LPARAM> pairs[] = {{0x1000, 0x1000}, {0x10, 0x1000}, {0x1000, 0x7FFF1000}};
    int lost = 0;
    for (int i = 0; i < count; ++i) {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(handles[i], nullptr, 10)));
        for (UINT message = 0; message < 0x2000; ++message) {
            if (ChangesByDesign(message))
                continue;
            for (const auto& [wparam, lparam] : pairs) {
                DWORD_PTR answer = 0;
                PostMessage(hwnd, message, wparam, lparam);
                // These two are copied across from the sender's memory, where lParam means nothing.
                if (message == WM_SETTEXT || message == WM_COPYDATA)
                    continue;
                if (!SendMessageTimeout(hwnd, message, wparam, lparam, SMTO_NORMAL, 5000, &answer) && lost++ < 5)
                    std::printf("lost %d 0x%X 0x%llX\n", i, message, static_cast<unsigned long long>(wparam));
            }
        }
    }
    std::printf("flooded %d lost %d\n", count, lost);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "flood") == 0)
        return Flood(argc - 2, argv + 2);
    if (argc < 2 || std::strcmp(argv[1], "server") != 0)
        return 2;
    g_ping = RegisterWindowMessage("UserTest.Ping");
    WNDCLASS wc{};
    wc.lpfnWndProc = ServerProc;
    wc.lpszClassName = "UserTestServer";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "UserTestServer", "server", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
    std::printf("ready %llu %u\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)), g_ping);
    std::fflush(stdout);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}
