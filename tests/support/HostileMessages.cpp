/*
 * Delivers messages with random parameters to a program's windows by three routes: directly from
 * this process, through a desktop tool run as a child once per message and pair, or through a
 * flood sender child. HostileSeed is read once per run, so every HostileParameters list in the run
 * is the same, and a failure's text names the seed that repeats it. Each route stops at its first
 * failed delivery and answers it as text; empty means all got through.
 */
#include "HostileMessages.h"

#include "ChildProcess.h"
#include "Slowdown.h"

#include <platform/user/User.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>

using namespace win;

namespace testsupport {

unsigned HostileSeed()
{
    // Fixed on the first call: from ZUNT_HOSTILE_SEED when set (strtoul with base 0, so "0x1f" and
    // "31" both give 31), else from random_device, and every later call returns that same value.
    static const unsigned seed = [] {
        if (const char* text = std::getenv("ZUNT_HOSTILE_SEED"))
            return static_cast<unsigned>(std::strtoul(text, nullptr, 0));
        return std::random_device{}();
    }();
    return seed;
}

std::vector<std::pair<WPARAM, LPARAM>> HostileParameters(int pairs)
{
    // A fresh generator from the seed on each call, so equal pair counts always give equal lists.
    std::mt19937_64 random(HostileSeed());
    std::vector<std::pair<WPARAM, LPARAM>> all;
    for (int i = 0; i < pairs; ++i)
        all.emplace_back(i == 0 ? 0x1000 : static_cast<WPARAM>(random()),
                         i == 0 ? 0x1000 : static_cast<LPARAM>(random()));
    return all;
}

namespace {

std::string Describe(const HostileDelivery& delivery, WPARAM wparam, LPARAM lparam)
{
    return (delivery.send ? "send " : "post ") + delivery.message + " " +
           std::to_string(static_cast<long long>(wparam)) + " " + std::to_string(static_cast<long long>(lparam)) +
           " (seed " + std::to_string(HostileSeed()) + ")";
}

UINT MessageNumber(const std::string& message)
{
    // rfind at position 0 matches only a leading "0x": "0x8001" becomes 32769. Any other text is
    // registered as a name, which gives the same number in every process of the session.
    if (message.rfind("0x", 0) == 0)
        return static_cast<UINT>(std::strtoul(message.c_str(), nullptr, 16));
    return RegisterWindowMessage(message.c_str());
}

} // namespace

std::string DeliverToAnotherProcess(HWND target, const std::vector<HostileDelivery>& deliveries, int pairs)
{
    const auto parameters = HostileParameters(pairs);
    for (const HostileDelivery& delivery : deliveries) {
        const UINT message = MessageNumber(delivery.message);
        for (const auto& [wparam, lparam] : parameters) {
            DWORD_PTR answer = 0;
            const bool reached = delivery.send
                                     ? SendMessageTimeout(target, message, wparam, lparam, SMTO_NORMAL, 60000, &answer)
                                     : PostMessage(target, message, wparam, lparam);
            // A send fails on error or after 60 seconds without an answer. IsWindow also catches a
            // window destroyed while it handled the message, even though the call itself
            // succeeded.
            if (!reached || !IsWindow(target))
                return Describe(delivery, wparam, lparam) + " did not reach the window";
        }
    }
    return {};
}

std::string DeliverFromDesktopTool(const char* desktop_tool, const std::string& target,
                                   const std::vector<HostileDelivery>& deliveries, int pairs)
{
    const auto parameters = HostileParameters(pairs);
    for (const HostileDelivery& delivery : deliveries) {
        for (const auto& [wparam, lparam] : parameters) {
            ChildProcess tool({desktop_tool, delivery.send ? "send" : "post", target, delivery.message,
                               std::to_string(static_cast<long long>(wparam)),
                               std::to_string(static_cast<long long>(lparam))});
            const int code = tool.WaitPumping(std::chrono::seconds(30));
            if (code != 0)
                return Describe(delivery, wparam, lparam) + " to " + target + " ended " + std::to_string(code) + ": " +
                       tool.output();
        }
    }
    return {};
}

std::string FloodEachKindOfWindow(const char* hostile_flood, const std::vector<WindowState>& windows,
                                  std::chrono::seconds bound)
{
    std::vector<std::string> argv{hostile_flood};
    std::set<std::string> kinds;
    for (const WindowState& w : windows)
        if (kinds.insert(w.cls + "\n" + w.title).second)
            argv.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(w.hwnd)));
    ChildProcess sender(argv);
    const int code = sender.WaitPumping(bound * kSlowdown);
    // Exit code 0 alone is not enough; the output must hold this exact summary, e.g. "flooded 3
    // lost 0 gone 0" for three kinds of window.
    const std::string clean = "flooded " + std::to_string(argv.size() - 1) + " lost 0 gone 0";
    if (code == 0 && sender.output().find(clean) != std::string::npos)
        return {};
    return "the flood ended " + std::to_string(code) + ":\n" + sender.output();
}

} // namespace testsupport
