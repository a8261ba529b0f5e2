// The running notifier against a second process of its session that sends and posts every message
// number below 0x2000 to each of its windows, controls included.

#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>
#include <platform/registry/Registry.h>
#include <shared/channels/ZuntChannels.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <ZuntNotiClient/connection/CServiceEndpoints.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace win;

namespace {

const std::string& g_root = testsupport::SessionRoot();

// Nothing listens on the discard port: what the notifier asks of the service fails at once.
[[maybe_unused]] const bool g_nowhere = [] {
    for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"}) {
        const char value[] = "http://127.0.0.1:9";
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, value, sizeof value);
    }
    const char update[] = "http://127.0.0.1:9";
    SHSetValue(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", "UpdateHost", REG_SZ, update, sizeof update);
    return true;
}();

// A stand-in for the desktop's opener, first in the notifier's PATH: the links and commands the
// flood reaches are written down here instead of opening anything outside the test.
class StandInOpener {
public:
    StandInOpener()
    {
        std::filesystem::create_directories(m_folder);
        const std::string script = m_folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << m_record << "'\n";
        chmod(script.c_str(), 0755);
    }
    std::string Path() const
    {
        const char* path = std::getenv("PATH");
        return "PATH=" + m_folder + ":" + (path ? path : "");
    }
    std::string Opened() const
    {
        std::ifstream in(m_record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_folder = g_root + "/opener";
    std::string m_record = g_root + "/opened.txt";
};

struct WindowState {
    HWND hwnd = nullptr;
    std::string cls;
    std::string title;
    bool visible = false;
    RECT rect{};

    std::string Describe() const
    {
        return cls + " \"" + title + "\" " + (visible ? "visible " : "hidden ") + std::to_string(rect.left) + "," +
               std::to_string(rect.top) + "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom);
    }
};

std::vector<WindowState> WindowsOf(pid_t pid)
{
    std::vector<WindowState> windows;
    for (const auto& top : desktop::ChildRows(nullptr)) {
        if (top.pid != static_cast<DWORD>(pid))
            continue;
        std::vector<desktop::WindowRow> rows{top};
        for (auto& row : desktop::DescendantRows(top.hwnd))
            rows.push_back(std::move(row));
        for (const auto& row : rows)
            windows.push_back({row.hwnd, row.class_name, row.title, (row.style & WS_VISIBLE) != 0, row.rect});
    }
    return windows;
}

// The notifier's windows once its start-up has made them all: the same list twice in a row.
std::vector<WindowState> SettledWindowsOf(pid_t pid)
{
    std::vector<WindowState> last;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto now = WindowsOf(pid);
        const bool same = !now.empty() && now.size() == last.size() &&
                          std::equal(now.begin(), now.end(), last.begin(), [](const auto& a, const auto& b) {
                              return a.hwnd == b.hwnd && a.Describe() == b.Describe();
                          });
        if (same)
            return now;
        last = std::move(now);
    }
    return last;
}

TEST(Flood, EveryMessageNumberFromAnotherProcessLeavesTheNotifierRunningAndUnchanged)
{
    StandInOpener opener;
    testsupport::ChildProcess notifier({NOTIFIER_PROGRAM}, {opener.Path()});
    const auto before = SettledWindowsOf(notifier.pid());
    ASSERT_FALSE(before.empty());
    HWND main = FindWindow(zunt::kNotifierWindowClass, nullptr);
    ASSERT_NE(main, nullptr);
    const UINT is_login = RegisterWindowMessage(zunt::kWmzIsLogin);
    DWORD_PTR signed_in = 0;
    ASSERT_TRUE(SendMessageTimeout(main, is_login, 1, 0, SMTO_NORMAL, 10000, &signed_in));

    // A window's class and title say which procedure and which part of the notifier it is: the
    // dozen buttons of one kind are flooded once, which keeps the run within minutes under the
    // sanitizers, and every window is checked afterwards.
    std::vector<std::string> argv{HOSTILE_FLOOD};
    std::set<std::string> kinds;
    for (const WindowState& w : before)
        if (kinds.insert(w.cls + "\n" + w.title).second)
            argv.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(w.hwnd)));
    const size_t flooded = argv.size() - 1;
    testsupport::ChildProcess sender(argv);
    EXPECT_EQ(sender.WaitPumping(std::chrono::seconds(600)), 0) << sender.output();
    EXPECT_NE(sender.output().find("flooded " + std::to_string(flooded) + " lost 0 gone 0"), std::string::npos)
        << sender.output();

    ASSERT_EQ(kill(notifier.pid(), 0), 0) << "the notifier ended";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    DWORD_PTR still_signed_in = 0;
    EXPECT_TRUE(SendMessageTimeout(main, is_login, 1, 0, SMTO_NORMAL, 10000, &still_signed_in));
    EXPECT_EQ(still_signed_in, signed_in);
    const auto after = WindowsOf(notifier.pid());
    for (const WindowState& w : before) {
        auto it = std::find_if(after.begin(), after.end(), [&](const WindowState& a) { return a.hwnd == w.hwnd; });
        if (it == after.end())
            ADD_FAILURE() << "gone: " << w.Describe();
        else
            EXPECT_EQ(it->Describe(), w.Describe());
    }
    for (const WindowState& a : after)
        if (std::none_of(before.begin(), before.end(), [&](const WindowState& w) { return a.hwnd == w.hwnd; }))
            ADD_FAILURE() << "new: " << a.Describe();
    std::printf("opened by the flood's commands:\n%s", opener.Opened().c_str());
    PostMessage(main, WM_QUIT, 0, 0);
    EXPECT_EQ(notifier.WaitPumping(std::chrono::seconds(60)), 0);
}

} // namespace
