#pragma once

// What a hostile second process of the session does to a deliverable's windows: it posts or
// sends their messages with parameters that no program of ours would give (numbers that would be
// pointers, handles or indexes in the receiver), and the receiver must go on running. The
// parameters are random from a seed that a failure names; the variable ZUNT_HOSTILE_SEED gives
// the seed to run a failure again.

#include "ProcessWindows.h"

#include <platform/user/UserTypes.h>

#include <chrono>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct HostileDelivery {
    std::string message; // a registered name, or a number (0x8001)
    bool send = false;   // sent (the sender waits for the answer), else posted
};

// pairs parameter pairs: first one that looks like a pointer into the receiver (the first page,
// which nothing maps), then random ones.
std::vector<std::pair<win::WPARAM, win::LPARAM>> HostileParameters(int pairs);

// Delivers each message to a window of another process from this one, once per pair. Empty when
// every delivery reached the window, else the first that did not, with the seed.
std::string DeliverToAnotherProcess(win::HWND target, const std::vector<HostileDelivery>& deliveries, int pairs);

// Delivers each message to a window of this process from the desktop tool, run once per message
// and pair while this thread answers its windows; target is the tool's "class:NAME" or the
// window's handle in decimal. Empty when every delivery reached the window, else what did not.
std::string DeliverFromDesktopTool(const char* desktop_tool, const std::string& target,
                                   const std::vector<HostileDelivery>& deliveries, int pairs);

// Has hostile_flood (tests/support/FloodSender.cpp) send and post every message number below
// 0x2000 to one window of each class and title among windows, while this thread answers its own
// windows: a class and a title say which procedure and which part of the program a window is, so
// that a dozen buttons of one kind are flooded once. Empty when every send was answered and no
// window went, else what the flood printed. The bound on the whole flood grows by kSlowdown
// (Slowdown.h): both ends of every message run our own code.
std::string FloodEachKindOfWindow(const char* hostile_flood, const std::vector<WindowState>& windows,
                                  std::chrono::seconds bound);

// The seed of this run's parameters.
unsigned HostileSeed();

} // namespace testsupport
