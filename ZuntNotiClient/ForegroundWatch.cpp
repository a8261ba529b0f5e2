/*
 * Runs a background watcher that looks at the foreground window every 500 ms and expands or
 * collapses the mini bar to match. The watcher and the UI thread share an atomic collapse state,
 * changed only by compare-exchange, so a collapse the member chose is never undone here. The state
 * is switched first and the main window is told afterwards.
 */
#include "ForegroundWatch.h"

#include "NotiMessages.h"

#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/Sync.h>
#include <platform/user/User.h>
#include <shared/channels/ZuntChannels.h>

using namespace win;

namespace {
constexpr DWORD kWatchPeriodMs = 500;
constexpr int kNameLength = 100;

const char* const kOwnPostingTitles[] = {
    "내 준트에 담기 - 준트 스내버", "글 쓰기 - 준트 스내버", "미니스내버", "블로그 담기 - 준트 스내버", "준트 알림이",
};

// The state moves from `from` to `to` (and the main window hears it) only when it still is
// `from`: a member's command that crossed this look wins.
void Move(int from, int to, WPARAM expand)
{
    int expected = from;
    // If the member collapsed the bar since this look began, say state 2 while `from` is 0, the
    // exchange fails and no message is sent.
    if (!MiniBarCollapseState().compare_exchange_strong(expected, to))
        return;
    // SendMessage waits for the UI thread to answer, which is why the shut-down keeps answering
    // sends while it joins this thread.
    if (HWND main = FindWindow(zunt::kNotifierWindowClass, nullptr))
        SendMessage(main, WMZ_MINISNABBER, expand, 0);
}

void Expand() { Move(kMiniCollapsedByWatcher, kMiniExpanded, 1); }
void Collapse() { Move(kMiniExpanded, kMiniCollapsedByWatcher, 0); }

} // namespace

HANDLE WatcherStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);

std::atomic<int>& MiniBarCollapseState()
{
    static std::atomic<int> state{kMiniExpanded};
    return state;
}

std::atomic<bool>& MiniBarEnabled()
{
    static std::atomic<bool> enabled{false};
    return enabled;
}

bool IsOwnPostingTitle(const char* title)
{
    for (const char* own : kOwnPostingTitles)
        if (EqualsNoCase(title, own))
            return true;
    return false;
}

void ForegroundWatchStep()
{
    if (MiniBarCollapseState() == kMiniCollapsedByMember || !MiniBarEnabled())
        return;
    HWND front = GetForegroundWindow();
    // With no foreground window both names stay empty, so the class test fails and the browser
    // check decides.
    char name[kNameLength + 1] = "";
    if (front)
        GetClassName(front, name, sizeof name);
    if (EqualsNoCase(name, kBrowserFrameClass)) {
        Expand();
        return;
    }
    char title[kNameLength + 1] = "";
    if (front)
        GetWindowText(front, title, sizeof title);
    // With no browser frame open anywhere, the bar collapses even when a posting window is in
    // front.
    if (!FindWindow(kBrowserFrameClass, nullptr)) {
        Collapse();
        return;
    }
    if (IsOwnPostingTitle(title))
        Expand();
    else
        Collapse();
}

DWORD ForegroundWatchThread(LPVOID)
{
    // The loop ends on anything but a timeout, so a failed wait ends the thread as well.
    while (WaitForSingleObject(WatcherStopEvent, kWatchPeriodMs) == WAIT_TIMEOUT)
        ForegroundWatchStep();
    return 0;
}
