// The options sheet driven as a member drives it: opened from the tray menu and by the band's
// WMZ_OPENOPTION, every control changed by injected clicks, OK, Cancel and restore-defaults, with
// the registry read back and the messages that windows of the band's class receive counted.

#include <ZuntNotiClient/NotiMessages.h>
#include <tests/support/PictureFolder.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/options/CMyPropertySheet.h>
#include <ZuntNotiClient/options/OptionSettings.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Sync.h>
#include <platform/registry/Registry.h>
#include <platform/user/Injection.h>
#include <platform/user/Menu.h>
#include <platform/user/User.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/installer/InstallRecord.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/Pump.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

constexpr const char* kInstallFolder = "C:\\Program Files\\Zunt";
constexpr const char* kProgram = "ZuntNotiClient.exe";
// What StartupCommand builds from the two install values SetUp stores: the quoted folder, a
// backslash, then the program.
constexpr const char* kStartupCommand = "\"C:\\Program Files\\Zunt\\ZuntNotiClient.exe\"";

// --- the registry

void SetDword(const char* key, const char* name, DWORD value)
{
    SHSetValue(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

// Answers -1 for a missing value, so Stored can tell a value never written from one written as 0.
int Dword(const char* key, const char* name)
{
    DWORD value = 0, type = 0, size = sizeof value;
    if (SHGetValue(HKEY_CURRENT_USER, key, name, &type, &value, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(value);
}

// nullopt marks a missing value, which is not the same as an empty one; the text keeps every byte
// SHGetValue reported.
std::optional<std::string> Text(HKEY root, const char* key, const char* name)
{
    char buffer[512] = {};
    DWORD type = 0, size = sizeof buffer;
    if (SHGetValue(root, key, name, &type, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(buffer, size);
}

void SetText(HKEY root, const char* key, const char* name, const std::string& text)
{
    SHSetValue(root, key, name, REG_SZ, text.data(), static_cast<DWORD>(text.size()));
}

constexpr const char* kProfile = CServiceEndpoints::kSettingsKey;
constexpr const char* kToolbar = OptionSettings::kToolbarKey;

// Deletes every value the sheet can write, plus RecentQuery and the machine-wide start value, so
// each case begins from a fresh profile.
void ForgetOptions()
{
    for (const char* name : {"AutoLogin", "MiniSnabberState", "BoardWindowState", "AlwaysOnTop"})
        SHDeleteValue(HKEY_CURRENT_USER, kProfile, name);
    for (const char* name : {"ButtonType", "ButtonFlag", "RecentQuery"})
        SHDeleteValue(HKEY_CURRENT_USER, kToolbar, name);
    SHDeleteValue(HKEY_LOCAL_MACHINE, OptionSettings::kRunKey, OptionSettings::kRunValue);
}

// Every value the sheet writes, as one text, for comparisons.
std::string Stored()
{
    // A fresh profile reads "AutoLogin=-1 ... ButtonFlag=-1 ZuntTV=-": -1 for each missing DWORD,
    // "-" for a missing start value.
    std::string all;
    for (const char* name : {"AutoLogin", "MiniSnabberState", "BoardWindowState", "AlwaysOnTop"})
        all += std::string(name) + "=" + std::to_string(Dword(kProfile, name)) + " ";
    for (const char* name : {"ButtonType", "ButtonFlag"})
        all += std::string(name) + "=" + std::to_string(Dword(kToolbar, name)) + " ";
    return all + "ZuntTV=" + Text(HKEY_LOCAL_MACHINE, OptionSettings::kRunKey, "ZuntTV").value_or("-");
}

// --- windows of the band's class, which count what reaches them

std::map<HWND, std::vector<UINT>>& Received()
{
    // Shared by every band window, and cleared by each Bands constructor so that counts cover one
    // case only.
    static std::map<HWND, std::vector<UINT>> received;
    return received;
}

LRESULT BandProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Only the two messages the tests count are recorded; everything still goes on to the default
    // procedure.
    if (message == WMZ_CHANGEOPTION || message == WMZ_REMOVESCHTEXT)
        Received()[hwnd].push_back(message);
    return DefWindowProc(hwnd, message, wparam, lparam);
}

int Count(HWND hwnd, UINT message)
{
    int n = 0;
    for (UINT m : Received()[hwnd])
        n += m == message;
    return n;
}

// Two browser frames with a band each, and a band below a window of another class.
struct Bands {
    HWND frames[2] = {};
    // bands[0] and bands[1] sit two levels below a browser-frame window; bands[2] sits below a
    // window of another class.
    HWND bands[3] = {};
    HWND other = nullptr;
    Bands()
    {
        // The static runs registration once per process, because registering the same classes
        // again would fail for the later Bands.
        static bool registered = [] {
            WNDCLASS band{};
            band.lpfnWndProc = BandProc;
            band.lpszClassName = zunt::kToolBarMsgWindowClass;
            WNDCLASS frame{};
            frame.lpfnWndProc = DefWindowProc;
            frame.lpszClassName = zunt::kBrowserFrameClass;
            WNDCLASS plain{};
            plain.lpfnWndProc = DefWindowProc;
            plain.lpszClassName = "SomeOtherFrame";
            return RegisterClass(&band) && RegisterClass(&frame) && RegisterClass(&plain);
        }();
        EXPECT_TRUE(registered);
        for (int i = 0; i < 2; ++i) {
            frames[i] = CreateWindowEx(0, zunt::kBrowserFrameClass, "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                       nullptr, nullptr);
            // The band's message window sits below the frame's own children.
            HWND holder = CreateWindowEx(0, "SomeOtherFrame", "", WS_CHILD, 0, 0, 10, 10, frames[i], nullptr, nullptr,
                                         nullptr);
            bands[i] = CreateWindowEx(0, zunt::kToolBarMsgWindowClass, "", WS_CHILD, 0, 0, 1, 1, holder, nullptr,
                                      nullptr, nullptr);
        }
        other = CreateWindowEx(0, "SomeOtherFrame", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        bands[2] = CreateWindowEx(0, zunt::kToolBarMsgWindowClass, "", WS_CHILD, 0, 0, 1, 1, other, nullptr, nullptr,
                                  nullptr);
        // Drops anything recorded for earlier windows, including ones whose handles may be reused.
        Received().clear();
    }
    ~Bands()
    {
        // Destroying each top-level window also destroys its holder and band children.
        for (HWND frame : frames)
            DestroyWindow(frame);
        DestroyWindow(other);
    }
};

// --- driving the sheet from a second thread

HWND SheetWindow()
{
    // Only a visible sheet counts, so a sheet that has not yet shown, or is going, reads as none.
    HWND sheet = FindWindow(WC_DIALOG, CMyPropertySheet::kCaption);
    return sheet && IsWindowVisible(sheet) ? sheet : nullptr;
}

HWND CurrentPage() { return reinterpret_cast<HWND>(SendMessage(SheetWindow(), PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Polls every 5 ms, so the default 4000 tries allow about 20 seconds; many callers ignore the
// answer and simply go on.
bool WaitFor(const std::function<bool()>& condition, int tries = 4000)
{
    for (int i = 0; i < tries; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

POINT Centre(RECT r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

HWND Control(int id)
{
    // The sheet's own buttons (OK, Cancel, restore-defaults) are children of the sheet; anything
    // else is looked up on the page currently shown.
    HWND control = GetDlgItem(SheetWindow(), id);
    return control ? control : GetDlgItem(CurrentPage(), id);
}

void Click(int id)
{
    RECT r{};
    GetWindowRect(Control(id), &r);
    // A real injected click at the control's screen centre, so the control must be on the shown
    // page and not covered.
    desktop::Click(Centre(r));
}

void ClickTab(int index)
{
    HWND tabs = reinterpret_cast<HWND>(SendMessage(SheetWindow(), PSM_GETTABCONTROL, 0, 0));
    RECT r{};
    // TCM_GETITEMRECT gives coordinates in the tab control's client area, hence the conversion to
    // the screen before clicking.
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p = Centre(r);
    ClientToScreen(tabs, &p);
    desktop::Click(p);
    // Waits for the selection to change so that the next step finds the new page's controls.
    WaitFor([&] { return static_cast<int>(SendMessage(tabs, TCM_GETCURSEL, 0, 0)) == index; });
}

bool IsChecked(int id) { return SendMessage(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The checked state of every control of the three pages, as a text ("1004:1 ..." per page).
std::string ShownValues()
{
    std::string all;
    // Ids repeat across pages (1004 is on all three), so each page must be selected before its
    // boxes are read through Control.
    const std::vector<std::vector<int>> pages = {{1004, 1005, 1145}, {1001, 1002, 1004, 1005, 1006, 1007, 1008, 1009},
                                                 {1004, 1005, 1006}};
    for (int page = 0; page < 3; ++page) {
        ClickTab(page);
        for (int id : pages[static_cast<size_t>(page)])
            all += std::to_string(id) + ":" + (IsChecked(id) ? "1" : "0") + " ";
        all += "| ";
    }
    return all;
}

std::string DesktopTool(const std::string& args)
{
    std::string text;
    // Runs the helper named by DESKTOP_TOOL with the arguments and collects its standard output;
    // if it cannot start, the answer is empty.
    if (FILE* pipe = popen((std::string(DESKTOP_TOOL) + " " + args).c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done, 20000); }

// Runs the steps on a thread of their own once the sheet shows, while this thread runs the
// sheet's modal loop in `run`, which may wait on *finished; answers what `run` returned. This
// thread keeps answering until the steps are done, as the injected input waits for it.
template <typename Run>
auto Driven(std::vector<std::function<void()>> steps, Run run)
{
    // started is set only once the sheet shows, so a sheet that never appears runs no steps and
    // fails the check below; finished is set either way, so every wait on it ends.
    std::atomic<bool> started{false}, finished{false};
    std::thread driver([&] {
        if (WaitFor([] { return SheetWindow() != nullptr; })) {
            started = true;
            for (auto& step : steps)
                step();
        }
        finished = true;
    });
    // run executes on this thread, which owns the sheet, so it keeps pumping while the driver's
    // injected input is delivered here.
    auto result = run(finished);
    // The pump continues after run returns, because the last step may still be waiting for this
    // thread's windows to react.
    EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
    driver.join();
    EXPECT_TRUE(started) << "the sheet never showed";
    return result;
}

// Presses a button of the sheet and waits until the sheet has gone.
std::function<void()> Finish(int id)
{
    // Waiting for the sheet to go keeps the next step or the next RunSheet from finding the
    // closing sheet.
    return [id] {
        Click(id);
        WaitFor([] { return SheetWindow() == nullptr; });
    };
}

class OptionsSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        // With both install values present, StartupCommand yields kStartupCommand.
        SetText(HKEY_LOCAL_MACHINE, kInstallKeyPath, "TivaroPath", kInstallFolder);
        SetText(HKEY_LOCAL_MACHINE, kInstallKeyPath, "TivaroFileName", kProgram);
        for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
            SetText(HKEY_CURRENT_USER, kProfile, name, "http://127.0.0.1:9");
        ForgetOptions();
        StandInLog().clear();
    }
    void TearDown() override
    {
        // Null puts the real writer back, so a refusing writer set by one case cannot reach the
        // next.
        OptionSettings::SetMachineWriter(nullptr);
        ForgetOptions();
    }

    INT_PTR RunSheet(std::vector<std::function<void()>> steps)
    {
        return Driven(std::move(steps), [](const std::atomic<bool>&) {
            // DoModal's own loop pumps until the sheet closes, so finished is not needed here.
            CMyPropertySheet sheet(CMyPropertySheet::kCaption, nullptr);
            return sheet.DoModal();
        });
    }
};

// Values unlike every default.
void StoreNonDefaults()
{
    // Each value differs from kDefaults: AlwaysOnTop 3 sets both on-top bits, and ButtonFlag 5
    // (bits 0 and 2) keeps two of the six buttons that kAllButtons 63 holds.
    SetDword(kProfile, "AutoLogin", 1);
    SetDword(kProfile, "MiniSnabberState", 0);
    SetDword(kProfile, "BoardWindowState", 0);
    SetDword(kProfile, "AlwaysOnTop", 3);
    SetDword(kToolbar, "ButtonType", 1);
    SetDword(kToolbar, "ButtonFlag", 5);
    SetText(HKEY_LOCAL_MACHINE, OptionSettings::kRunKey, "ZuntTV", kStartupCommand);
}

// What restore-defaults writes: not the fresh profile's values (automatic sign-in and starting
// with the session on, the billboard off).
constexpr char kRestoredRegistry[] = "AutoLogin=1 MiniSnabberState=1 BoardWindowState=0 AlwaysOnTop=0 ButtonType=0 "
                                     "ButtonFlag=63 ZuntTV=\"C:\\Program Files\\Zunt\\ZuntNotiClient.exe\"";

TEST_F(OptionsSheetTest, RestoreDefaultsWritesAtOnceAndACancelKeepsIt)
{
    std::string fresh;
    // A fresh profile closed with Cancel: the sheet shows the defaults and nothing is written.
    RunSheet({[&] { fresh = ShownValues(); }, Finish(IDCANCEL)});
    EXPECT_EQ(fresh, "1004:0 1005:0 1145:1 | 1001:1 1002:0 1004:1 1005:1 1006:1 1007:1 1008:1 1009:1 | "
                     "1004:0 1005:1 1006:0 | ");
    EXPECT_EQ(Stored(), "AutoLogin=-1 MiniSnabberState=-1 BoardWindowState=-1 AlwaysOnTop=-1 ButtonType=-1 "
                        "ButtonFlag=-1 ZuntTV=-");

    struct Case {
        const char* name;
        int finish;
        int band_messages; // the bands hear of the restored buttons only with OK
    } cases[] = {{"cancel", IDCANCEL, 0}, {"ok", IDOK, 1}};
    for (const Case& c : cases) {
        StoreNonDefaults();
        Bands bands;
        std::string shown, restored, written;
        RunSheet({[&] { shown = ShownValues(); },
                  [] { Click(CMyPropertySheet::kRestoreDefaults); },
                  [&] { written = Stored(); }, // before OK or Cancel
                  [&] { restored = ShownValues(); }, Finish(c.finish)});
        // ButtonFlag 5: "내용 담기" and "블로그 담기" only; small buttons.
        EXPECT_EQ(shown, "1004:1 1005:1 1145:0 | 1001:0 1002:1 1004:1 1005:0 1006:1 1007:0 1008:0 1009:0 | "
                         "1004:1 1005:0 1006:1 | ")
            << c.name;
        EXPECT_EQ(restored, "1004:1 1005:1 1145:1 | 1001:1 1002:0 1004:1 1005:1 1006:1 1007:1 1008:1 1009:1 | "
                            "1004:0 1005:0 1006:0 | ")
            << c.name;
        // written is read before OK or Cancel, so it shows that restore-defaults writes at once,
        // and the check after shows that Cancel does not undo it.
        EXPECT_EQ(written, kRestoredRegistry) << c.name;
        EXPECT_EQ(Stored(), kRestoredRegistry) << c.name;
        // Delivers whatever is still queued for this thread's windows before the counts are read.
        for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessage(&msg);
        // All three bands expect the same count, including bands[2] outside a browser frame, so
        // this message reaches every window of the band's class.
        for (HWND band : bands.bands)
            EXPECT_EQ(Count(band, WMZ_CHANGEOPTION), c.band_messages) << c.name;
    }
}

TEST_F(OptionsSheetTest, RestoreDefaultsReachesPagesNeverShown)
{
    StoreNonDefaults();
    Bands bands;
    // Only the first page is ever shown, yet every value, including those of pages two and three,
    // is restored.
    EXPECT_EQ(RunSheet({[] { Click(CMyPropertySheet::kRestoreDefaults); }, Finish(IDOK)}), IDOK);
    EXPECT_EQ(Stored(), kRestoredRegistry);
    for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessage(&msg);
    for (HWND band : bands.bands)
        EXPECT_EQ(Count(band, WMZ_CHANGEOPTION), 1);
}

// Each "always on top" box alone, both ways: the bit it shows and the bit OK writes for it.
TEST_F(OptionsSheetTest, EachAlwaysOnTopBoxHoldsItsOwnBit)
{
    struct Case {
        int box;
        int bit;
        const char* shown; // page 3 for AlwaysOnTop = bit
    } cases[] = {{COptionPage3::kOnTop, 1, "1004:1 1006:0"}, {COptionPage3::kBoardOnTop, 2, "1004:0 1006:1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ForgetOptions();
        // From a fresh profile (AlwaysOnTop unset, read as 0), one click and OK write just that
        // box's bit.
        RunSheet({[] { ClickTab(2); }, [&] { Click(c.box); }, Finish(IDOK)});
        EXPECT_EQ(Dword(kProfile, "AlwaysOnTop"), c.bit);
        std::string shown;
        RunSheet({[] { ClickTab(2); },
                  [&] {
                      shown = std::string("1004:") + (IsChecked(1004) ? "1" : "0") + " 1006:" + (IsChecked(1006) ? "1" : "0");
                  },
                  Finish(IDCANCEL)});
        EXPECT_EQ(shown, c.shown);
    }
}

// The main window opens the sheet for the band's message; every control is flipped by a click.
TEST_F(OptionsSheetTest, EveryControlChangedByClicksIsWrittenByOkAndReachesTheBandsAndTheMainWindow)
{
    // Lets the main window build the real sheet; it is reset to null at the end.
    PanelFactory().options = MakeOptionsSheet;
    const std::string nothing = "AutoLogin=-1 MiniSnabberState=-1 BoardWindowState=-1 AlwaysOnTop=-1 ButtonType=-1 "
                                "ButtonFlag=-1 ZuntTV=-";
    // From the defaults each click flips one setting: both on-top boxes give AlwaysOnTop 3,
    // clicking 1004 to 1009 clears ButtonFlag from 63 to 0, and 1002 selects ButtonType 1.
    const std::string flipped = std::string("AutoLogin=1 MiniSnabberState=0 BoardWindowState=0 AlwaysOnTop=3 "
                                            "ButtonType=1 ButtonFlag=0 ZuntTV=") + kStartupCommand;
    struct Case {
        const char* name;
        int finish;
        std::string stored;
        int change_messages;
    } cases[] = {{"cancel", IDCANCEL, nothing, 0}, {"ok", IDOK, flipped, 1}};
    for (const Case& c : cases) {
        ForgetOptions();
        CMyMainWindow window;
        ASSERT_TRUE(window.CreateMainWindow());
        Bands bands;
        const bool mini_before = window.MiniBar().IsVisible();
        Driven({[] { Click(1004); }, [] { Click(1005); }, [] { Click(1145); }, [] { ClickTab(1); },
                [] { Click(1002); },
                [] {
                    for (int id = 1004; id <= 1009; ++id)
                        Click(id);
                },
                [] { ClickTab(2); }, [] { Click(1004); }, [] { Click(1005); }, [] { Click(1006); }, Finish(c.finish)},
               [&](const std::atomic<bool>& finished) {
                   // The sheet opens from the main window's handling of the posted request, so its
                   // modal loop runs inside this pump.
                   PostMessage(window, WMZ_OPENOPTION, 0, 0);
                   return PumpUntil([&] { return finished.load(); });
               });
        for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessage(&msg);
        EXPECT_EQ(Stored(), c.stored) << c.name;
        for (HWND band : bands.bands) {
            EXPECT_EQ(Count(band, WMZ_CHANGEOPTION), c.change_messages) << c.name;
            EXPECT_EQ(Count(band, WMZ_REMOVESCHTEXT), 0) << c.name;
        }
        // OK hands the new values to the main window at once.
        EXPECT_EQ(window.AlwaysOnTop(), c.finish == IDOK) << c.name;
        EXPECT_EQ(window.MiniBar().IsVisible(), c.finish == IDOK ? false : mini_before) << c.name;
        window.DestroyWindow();
    }
    PanelFactory().options = nullptr;
}

int CountSheets()
{
    int count = 0;
    // Counts every visible top-level window with the sheet's caption, where SheetWindow would find
    // only one.
    EnumWindows(
        [](HWND hwnd, LPARAM p) {
            char title[64] = {};
            GetWindowText(hwnd, title, sizeof title);
            if (IsWindowVisible(hwnd) && std::string(title) == CMyPropertySheet::kCaption)
                ++*reinterpret_cast<int*>(p);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST_F(OptionsSheetTest, AnotherRequestWhileTheSheetIsOpenBringsThatSheetToTheFront)
{
    PanelFactory().options = MakeOptionsSheet;
    CMyMainWindow window;
    ASSERT_TRUE(window.CreateMainWindow());
    int sheets = 0;
    bool in_front = false;
    Driven({[&] {
                // The main window is brought to the front first, so in_front shows that the
                // request raised the sheet.
                SetForegroundWindow(window);
                WaitFor([&] { return GetForegroundWindow() == window.m_hWnd; });
                // The band's menu twice, the tray's once.
                PostMessage(window, WMZ_OPENOPTION, 0, 0);
                PostMessage(window, WMZ_OPENOPTION, 0, 0);
                PostMessage(window, WM_COMMAND, 32778, 0);
                in_front = WaitFor([] { return SheetWindow() && GetForegroundWindow() == SheetWindow(); });
                std::this_thread::sleep_for(std::chrono::milliseconds(300)); // for another sheet, were one to come
                sheets = CountSheets();
                // Every sheet that is open goes, so a failure here leaves none behind.
                for (int i = 0; i < 4 && SheetWindow(); ++i) {
                    const HWND top = SheetWindow();
                    Click(IDCANCEL);
                    WaitFor([&] { return SheetWindow() != top; });
                }
            }},
           [&](const std::atomic<bool>& finished) {
               // The first request comes from run; the three posted by the driver arrive while
               // that sheet is open.
               PostMessage(window, WMZ_OPENOPTION, 0, 0);
               return PumpUntil([&] { return finished.load(); });
           });
    // Only the first request opens a sheet; the other three bring it to the front.
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(in_front);
    EXPECT_EQ(CountSheets(), 0);
    window.DestroyWindow();
    PanelFactory().options = nullptr;
}

TEST_F(OptionsSheetTest, ClearingTheSearchWordsFromTheTrayMenuActsAtOnceOnTheBrowsersBands)
{
    PanelFactory().options = MakeOptionsSheet;
    // Two search words stored before the sheet opens, so clearing them can be seen.
    SetText(HKEY_CURRENT_USER, kToolbar, "RecentQuery", "검색어|another");
    CMyMainWindow window;
    ASSERT_TRUE(window.CreateMainWindow());
    Bands bands;
    std::optional<std::string> query_while_open;
    // The tray icon's window handle as decimal text, which the tool needs to find the icon.
    const std::string owner = std::to_string(reinterpret_cast<uintptr_t>(window.TrayIcon().m_hWnd));
    std::thread menu([] {
        // "환경설정": four items and three separators above it.
        HWND popup = nullptr;
        WaitFor([&] { return (popup = FindWindow(kPopupMenuClass, nullptr)) && IsWindowVisible(popup); });
        // A loaded machine may show the menu before it reaches its place: click where it stays.
        RECT r{}, before{};
        WaitFor([&] {
            before = r;
            GetWindowRect(popup, &r);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return r.right > r.left && EqualRect(&r, &before);
        });
        // Four items of 16 pixels and three separators of 8 put the fifth item at 88 pixels; 8
        // more reaches its middle, 96 below the menu's top.
        desktop::Click(POINT{r.left + 20, r.top + 4 * 16 + 3 * 8 + 8});
        // A click that missed would leave the menu's loop running for good: close it, so that
        // the case fails instead of hanging.
        if (!WaitFor([&] { return !IsWindow(popup) || !IsWindowVisible(popup); }))
            desktop::PressKey(VK_ESCAPE);
    });
    Driven({[] { Click(COptionPage1::kClearSearchWords); },
            [&] { query_while_open = Text(HKEY_CURRENT_USER, kToolbar, "RecentQuery"); }, Finish(IDCANCEL)},
           [&](const std::atomic<bool>& finished) {
               // The tool right-clicks the tray icon; WaitPumping keeps this thread answering so
               // the tray menu can open on it.
               testsupport::ChildProcess tool({DESKTOP_TOOL, "tray-click", owner, "right"});
               tool.WaitPumping();
               return PumpUntil([&] { return finished.load(); });
           });
    menu.join();
    for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessage(&msg);
    // The search words are already empty while the sheet is still open.
    EXPECT_EQ(query_while_open, std::string());
    EXPECT_EQ(Text(HKEY_CURRENT_USER, kToolbar, "RecentQuery"), std::string()); // Cancel keeps it cleared
    EXPECT_EQ(Count(bands.bands[0], WMZ_REMOVESCHTEXT), 1);
    EXPECT_EQ(Count(bands.bands[1], WMZ_REMOVESCHTEXT), 1);
    EXPECT_EQ(Count(bands.bands[2], WMZ_REMOVESCHTEXT), 0); // not in a browser frame
    window.DestroyWindow();
    PanelFactory().options = nullptr;
}

// Refuses every machine-wide write the way the registry refuses a member without the rights.
LONG Refuse(const char*, const char*, const std::string*) { return ERROR_ACCESS_DENIED; }

TEST_F(OptionsSheetTest, AStartUpValueTheMemberMayNotWriteIsReportedAndTheOtherSettingsAreKept)
{
    OptionSettings::SetMachineWriter(Refuse);
    std::string listing;
    // Clicking 1004 and 1005 on a fresh page one turns on two settings; OK then meets the refused
    // start value, and its message box appears while the sheet is still up.
    const INT_PTR result = RunSheet({[] { Click(1004); }, [] { Click(1005); }, [] { Click(IDOK); },
                                     [&] {
                                         HWND box = nullptr;
                                         WaitFor([&] {
                                             // The refusal box is the visible dialog that is not
                                             // the sheet itself.
                                             box = FindWindow(WC_DIALOG, nullptr);
                                             return box && box != SheetWindow() && IsWindowVisible(box);
                                         });
                                         listing = DesktopTool("dialogs");
                                         // Closes the box through the tool, so OK can finish and
                                         // the sheet return.
                                         DesktopTool("post " + std::to_string(reinterpret_cast<uintptr_t>(box)) +
                                                     " WM_CLOSE");
                                     }});
    // The refusal still ends the sheet with IDOK: AutoLogin is written, and only the start value
    // is missing.
    EXPECT_EQ(result, IDOK);
    EXPECT_NE(listing.find("설정할 권한이 없습니다."), std::string::npos) << listing;
    EXPECT_EQ(Dword(kProfile, "AutoLogin"), 1);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, OptionSettings::kRunKey, "ZuntTV"), std::nullopt);
}

// The value the sheet writes, with the blank in "Program Files", starts the notifier when the
// session starts; a value of the member's own key starts too, with its arguments.
TEST_F(OptionsSheetTest, TheStartUpValueStartsTheNotifierWhenTheSessionStarts)
{
    // The host folder behind drive C:, so the copied program sits where the start value points.
    const std::string folder = ToLinuxPath("C:\\").value_or("") + "Program Files/Zunt";
    std::filesystem::create_directories(folder);
    // The program with the platform's libraries beside it, as the setup installs it.
    const auto copy = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(NOTIFIER_PROGRAM, folder + "/" + kProgram, copy);
    // Copies every library beside the built program whose name begins with "libwin_".
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NOTIFIER_PROGRAM).parent_path()))
        if (entry.path().filename().string().rfind("libwin_", 0) == 0)
            std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string(), copy);
    const std::string marker = testsupport::SessionRoot() + "/member-value";
    // A shell script that writes its arguments to the marker file, used as the member's own start
    // program.
    std::ofstream(folder + "/marker.exe") << "#!/bin/sh\necho \"$@\" > '" << marker << "'\n";
    std::filesystem::permissions(folder + "/marker.exe", std::filesystem::perms::owner_all);
    // The member's value sits in the current user's Run key, while the sheet writes the machine's.
    SetText(HKEY_CURRENT_USER, OptionSettings::kRunKey, "Member", "\"C:\\Program Files\\Zunt\\marker.exe\" one two");

    EXPECT_EQ(RunSheet({[] { Click(COptionPage1::kStartWithSession); }, Finish(IDOK)}), IDOK);
    ASSERT_EQ(Text(HKEY_LOCAL_MACHINE, OptionSettings::kRunKey, "ZuntTV"), kStartupCommand);

    const std::string started = DesktopTool("start");
    // The tool starts both values, the machine's before the member's.
    EXPECT_EQ(started, "started ZuntTV\nstarted Member\n");
    EXPECT_TRUE(WaitFor([] { return FindWindow(zunt::kNotifierWindowClass, nullptr) != nullptr; }));
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(marker); }));
    std::ifstream in(marker);
    std::string args;
    std::getline(in, args);
    EXPECT_EQ(args, "one two");
    // Ends the started notifier by posting WM_QUIT to its window class, so no process outlives the
    // case.
    DesktopTool(std::string("post class:") + zunt::kNotifierWindowClass + " WM_QUIT");
    EXPECT_TRUE(WaitFor([] { return FindWindow(zunt::kNotifierWindowClass, nullptr) == nullptr; }));
    SHDeleteValue(HKEY_CURRENT_USER, OptionSettings::kRunKey, "Member");
}

TEST_F(OptionsSheetTest, EachPageIsPictured)
{
    // Two buttons and small buttons, so the pictures show values other than the defaults.
    SetDword(kToolbar, "ButtonFlag", 5);
    SetDword(kToolbar, "ButtonType", 0);
    std::vector<int> written;
    RunSheet({[&] {
                  for (int page = 0; page < 3; ++page) {
                      ClickTab(page);
                      const std::string out = testsupport::PictureFolder() + "/options-page" + std::to_string(page + 1) + ".png";
                      // The old picture is removed first, so a file found afterwards proves that
                      // this run wrote it.
                      std::remove(out.c_str());
                      DesktopTool("screenshot " + out + " " + std::to_string(reinterpret_cast<uintptr_t>(SheetWindow())));
                      if (FILE* f = std::fopen(out.c_str(), "rb")) {
                          written.push_back(page);
                          std::fclose(f);
                      }
                  }
              },
              Finish(IDCANCEL)});
    // A picture for each of the three pages.
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2}));
}

} // namespace
