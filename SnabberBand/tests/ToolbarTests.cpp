// The band's toolbar on the common control: the buttons the member's options show and how they
// are labelled, the search box's room, the tooltips that follow the capture type, the search
// history in the search box's list, and the search kinds chosen from the menu.

#include <SnabberBand/band/BandMenus.h>
#include <SnabberBand/band/BandMessages.h>
#include <SnabberBand/band/CSnabberToolBarCtrl.h>
#include <SnabberBand/band/CSnabberToolBarMsgWnd.h>
#include <SnabberBand/band/SnabberBandIds.h>

#include <platform/base/Tick.h>
#include <platform/kernel/Sync.h>
#include <platform/registry/Registry.h>
#include <platform/resources/Resource.h>
#include <platform/user/ComboBoxEx.h>
#include <platform/user/Controls.h>
#include <platform/user/Toolbar.h>
#include <platform/user/Tooltip.h>
#include <shared/channels/ZuntChannels.h>

#include <platform/user/Injection.h>

#include <tests/support/FreshSession.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/Pump.h>

#include "RecordingBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <atomic>
#include <thread>

using namespace win;
using namespace zunt;
using zunt::bandtest::BrowserSite;
using zunt::bandtest::RecordingBrowser;

namespace {

void SetDword(const char* name, DWORD value)
{
    ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, kToolbarSettingsKey, name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
}

void SetText(const char* key, const char* name, const std::string& text)
{
    ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

// Reads into a 64 KB buffer and returns "<missing>" when the read fails, so an absent value and an
// empty one differ.
std::string Text(const char* name)
{
    std::string data(64 * 1024, '\0');
    DWORD size = static_cast<DWORD>(data.size()), type = 0;
    if (SHGetValue(HKEY_CURRENT_USER, kToolbarSettingsKey, name, &type, data.data(), &size) != ERROR_SUCCESS)
        return "<missing>";
    data.resize(size);
    return data;
}

// A band as the browser holds it: the message window in a site window, the toolbar inside it.
class Toolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        RegisterBandMessages();
        SetText(kTivaroSettingsKey, "StatisticsBase", "http://name.invalid");
        SetText(kTivaroSettingsKey, "SearchBase", "http://search.test");
        // Deleting the toolbar key starts every test from the band's default options and an empty
        // history.
        RegDeleteTree(HKEY_CURRENT_USER, kToolbarSettingsKey);
        site_window_ = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 800, 30, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(site_window_);
    }
    void TearDown() override
    {
        // Close runs first so the band's windows go before the window that holds them.
        Close();
        DestroyWindow(site_window_);
    }

    // The order matters. The message window is made inside the site, then the toolbar owned by it,
    // and each is told of the other. Next comes the site that answers SID_SWebBrowserApp with the
    // recording browser. The size comes last, and the search box's width follows from it.
    void Open(int width = 800)
    {
        messages_ = std::make_unique<CSnabberToolBarMsgWnd>();
        toolbar_ = std::make_unique<CSnabberToolBarCtrl>();
        ASSERT_TRUE(messages_->Create(site_window_));
        ASSERT_TRUE(toolbar_->CreateToolbar(messages_.get()));
        messages_->SetToolbar(toolbar_.get());
        toolbar_->SetSite(&site_, nullptr);
        MoveWindow(*toolbar_, 0, 0, width, kToolbarHeight, TRUE);
    }
    void Close()
    {
        // The toolbar window goes before both objects are released; closing the band is also what
        // writes the search history, as the history test shows.
        if (toolbar_)
            toolbar_->DestroyWindow();
        toolbar_.reset();
        messages_.reset();
    }

    bool Shown(int id) const { return SendMessage(*toolbar_, TB_ISBUTTONHIDDEN, static_cast<WPARAM>(id), 0) == FALSE; }
    std::string Label(int id) const
    {
        char text[64] = {};
        SendMessage(*toolbar_, TB_GETBUTTONTEXT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The box's own WS_VISIBLE flag is read because the site window stays hidden in most tests,
    // and a check through the parents would always say no.
    bool BoxShown() const { return GetWindowLong(toolbar_->SearchBox(), GWL_STYLE) & WS_VISIBLE; }
    int BoxWidth() const
    {
        RECT box{};
        GetWindowRect(toolbar_->SearchBox(), &box);
        return box.right - box.left;
    }
    std::vector<std::string> List() const
    {
        std::vector<std::string> entries;
        const int count = static_cast<int>(SendMessage(toolbar_->SearchBox(), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // Each buffer is the entry's length plus one for the NUL, and c_str trims it back to
            // the text.
            std::string text(static_cast<size_t>(SendMessage(toolbar_->SearchBox(), CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, '\0');
            SendMessage(toolbar_->SearchBox(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            entries.emplace_back(text.c_str());
        }
        return entries;
    }
    // Asks for a tip as the tooltip control would, with a TTN_GETDISPINFO notification for the
    // button id. The toolbar may answer through the pointer or the inline buffer, so both are
    // read.
    std::string Tooltip(int id) const
    {
        NMTTDISPINFO info{};
        info.hdr = {nullptr, static_cast<UINT_PTR>(id), TTN_GETDISPINFO};
        SendMessage(*toolbar_, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? info.lpszText : info.szText;
    }
    void SetBoxText(const std::string& text)
    {
        SendMessage(toolbar_->SearchBox(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }

    HWND site_window_ = nullptr;
    RecordingBrowser browser_;
    BrowserSite site_{&browser_};
    std::unique_ptr<CSnabberToolBarMsgWnd> messages_;
    std::unique_ptr<CSnabberToolBarCtrl> toolbar_;
};

// Type 0 shows labelled buttons, the write separator and no tooltips. A nonzero type drops the
// labels and that separator and turns tooltips on. The flags pick the buttons, the logo always
// shows, and the search box shows only with the search flag.
TEST_F(Toolbar, ShowsAndLabelsTheButtonsByTheMembersOptions)
{
    struct Case {
        DWORD type, flag;
        std::set<int> shown;
        bool tooltips;
    } cases[] = {
        {0, 0, {kButtonLogo}, false},
        {0, kDefaultButtonFlag,
         {kButtonLogo, kButtonContent, kButtonPicture, kButtonBlog, kButtonAddress, kSeparatorWrite, kButtonWrite,
          kSeparatorSearch, kSeparatorSearchBox, kButtonSearch},
         false},
        {1, kDefaultButtonFlag,
         {kButtonLogo, kButtonContent, kButtonPicture, kButtonBlog, kButtonAddress, kButtonWrite, kSeparatorSearch,
          kSeparatorSearchBox, kButtonSearch},
         true},
        {0, kFlagContent | kFlagWrite, {kButtonLogo, kButtonContent, kSeparatorWrite, kButtonWrite}, false},
        {2, kFlagPicture | kFlagSearch, {kButtonLogo, kButtonPicture, kSeparatorSearch, kSeparatorSearchBox, kButtonSearch}, true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flag " << c.flag);
        SetDword("ButtonType", c.type);
        SetDword("ButtonFlag", c.flag);
        // The options are read again from the registry in the open band, so one toolbar serves
        // every case.
        toolbar_->ApplyOptions();
        for (int id = kButtonLogo; id <= kButtonSearch; ++id)
            EXPECT_EQ(Shown(id), c.shown.count(id) == 1) << id;
        EXPECT_EQ(BoxShown(), (c.flag & kFlagSearch) != 0);
        EXPECT_EQ((SendMessage(*toolbar_, TB_GETSTYLE, 0, 0) & TBSTYLE_TOOLTIPS) != 0, c.tooltips);
        EXPECT_EQ(Label(kButtonBlog), c.type ? "" : "블로그");
        EXPECT_EQ(Label(kButtonWrite), c.type ? "" : "글쓰기");
    }
}

TEST_F(Toolbar, ItsMessagesFromAnotherProcessWithAnyParametersLeaveItWorking)
{
    Open();
    const std::string window = std::to_string(reinterpret_cast<uintptr_t>(static_cast<HWND>(*messages_)));
    EXPECT_EQ(testsupport::DeliverFromDesktopTool(DESKTOP_TOOL, window,
                                                  {{kWmzChangeOption, true},
                                                   {kWmzChangeOption, false},
                                                   {kWmzRemoveSchText, true},
                                                   {kWmzRemoveSchText, false}},
                                                  2),
              "");
    MSG msg;
    // Whatever the band posted in reply to those messages runs here, before the check that it
    // still works.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_TRUE(Shown(kButtonLogo));
}

TEST_F(Toolbar, GivesTheSearchBoxWhatTheButtonsLeaveWithinItsBounds)
{
    // At 2000 wide there is more room than the box may take, so it stops at its maximum. At 100
    // wide there is less than its minimum, which it still keeps.
    for (const auto& [width, expected] : {std::pair{2000, kSearchBoxMax}, std::pair{100, kSearchBoxMin}}) {
        SCOPED_TRACE(width);
        Open(width);
        const RECT slot = ButtonRect(*toolbar_, kSeparatorSearchBox);
        EXPECT_EQ(slot.right - slot.left, expected);
        EXPECT_EQ(BoxWidth(), expected);
        RECT box{};
        GetWindowRect(toolbar_->SearchBox(), &box);
        // The slot is in the toolbar's client coordinates and the box in screen coordinates, so
        // the corner is converted before comparing.
        POINT corner{slot.left, slot.top};
        ClientToScreen(*toolbar_, &corner);
        EXPECT_EQ(box.left, corner.x);
        // The edit inside takes the box's width, less the drop-down arrow.
        RECT edit{};
        GetWindowRect(toolbar_->SearchEdit(), &edit);
        EXPECT_GT(edit.right - edit.left, expected - 30);
        // The search button follows the box.
        EXPECT_EQ(ButtonRect(*toolbar_, kButtonSearch).left, slot.right);
        Close();
    }
}

TEST_F(Toolbar, TooltipsNameTheButtonsAndThePicturesCaptureType)
{
    // A nonzero button type turns tooltips on. The picture button's tip follows CaptureType as
    // read at each request, with no ApplyOptions between.
    SetDword("ButtonType", 1);
    Open();
    struct Case {
        int id;
        DWORD capture;
        const char* tip;
    } cases[] = {
        {kButtonContent, 0, "내용"}, {kButtonPicture, 0, "찍어서 캡쳐"}, {kButtonPicture, 1, "긁어서 캡쳐"},
        {kButtonBlog, 1, "블로그"}, {kButtonAddress, 0, "주소"},       {kButtonWrite, 0, "글쓰기"},
    };
    for (const Case& c : cases) {
        SetDword("CaptureType", c.capture);
        EXPECT_EQ(Tooltip(c.id), c.tip) << c.id << " " << c.capture;
    }
}

TEST_F(Toolbar, KeepsTheHistoryNewestFirstInTheListAndOldestFirstInTheRegistry)
{
    // Entries are separated by the 0x1B character. The empty entry between the two is dropped, and
    // the list shows the stored order reversed.
    SetText(kToolbarSettingsKey, "RecentQuery", "a\x1b\x1b" "b");
    Open();
    EXPECT_EQ(List(), (std::vector<std::string>{"b", "a"}));

    std::vector<std::string> queries;
    for (int i = 0; i < 11; ++i)
        queries.push_back("q" + std::to_string(i));
    for (const std::string& q : queries)
        toolbar_->Search(true, &q);
    const std::string again = "q10";
    // Searching q10 again moves it to the front instead of adding it. The cap of ten has already
    // dropped q0 along with the stored a and b.
    toolbar_->Search(true, &again);
    EXPECT_EQ(browser_.address, "http://search.test/search.asp?query=q10");
    const std::vector<std::string> list = List();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "q10");
    EXPECT_EQ(list.back(), "q1");
    std::string stored;
    for (int i = 1; i <= 10; ++i)
        stored += (i > 1 ? "\x1b" : "") + queries[i];
    // Already written before the band closes, oldest first: q1 through q10 joined by 0x1B.
    EXPECT_EQ(Text("RecentQuery"), stored);

    // A history entry chosen from the list is searched whole, and not added again.
    const std::string long_query(1500, 'k');
    toolbar_->Search(true, &long_query);
    SendMessage(toolbar_->SearchBox(), CB_SETCURSEL, 0, 0);
    // CBN_SELENDOK from the box picks the first entry, the 1500-character query. It is searched
    // whole, not cut, and not added again.
    SendMessage(*toolbar_, WM_COMMAND, MAKEWPARAM(3001, CBN_SELENDOK), reinterpret_cast<LPARAM>(toolbar_->SearchBox()));
    EXPECT_EQ(browser_.address, "http://search.test/search.asp?query=" + long_query);
    EXPECT_EQ(List().size(), 10u);

    // Emptied by the notifier, written when the band goes.
    SendMessage(*messages_, Wmz().removeSchText, 0, 0);
    EXPECT_TRUE(List().empty());
    // removeSchText empties the list but not the registry. The long query pushed q1 out, so the
    // stored history now starts at q2. Close then writes it empty.
    EXPECT_EQ(Text("RecentQuery").substr(0, 2), "q2");
    Close();
    EXPECT_EQ(Text("RecentQuery"), "");
}

TEST_F(Toolbar, AQueryTooShortIsSelectedNotSearched)
{
    Open();
    // A single one-byte character is too short and is selected instead of searched. A single
    // Hangul syllable is searched, sent as two escaped bytes, and '-' and '.' are escaped too.
    struct Case {
        const char* query;
        const char* address; // null: not searched
    } cases[] = {
        {"a", nullptr},
        {"가", "http://search.test/search.asp?query=%b0%a1"},
        {"a-b.c", "http://search.test/search.asp?query=a%2db%2ec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        browser_.address.clear();
        SetBoxText(c.query);
        toolbar_->Search(true);
        EXPECT_EQ(browser_.address, c.address ? c.address : "");
        if (!c.address) {
            DWORD start = 0, end = 0;
            // The selection runs 0 to 1, the whole one-character query.
            SendMessage(toolbar_->SearchEdit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, 1u);
        }
    }
}

TEST_F(Toolbar, AChosenSearchKindIsKeptLabelsTheButtonAndSearchesAtOnce)
{
    Open();
    const int before = static_cast<int>(ButtonRect(*toolbar_, kButtonSearch).right - ButtonRect(*toolbar_, kButtonSearch).left);
    SetBoxText("a b");
    // 32817 is a search kind's menu item id. Choosing it relabels the search button, which widens
    // to fit, and searches the box's text at once, with the space sent as '+'.
    toolbar_->ChooseSearchKind(32817);
    EXPECT_EQ(Label(kButtonSearch), "영어사전");
    EXPECT_GT(ButtonRect(*toolbar_, kButtonSearch).right - ButtonRect(*toolbar_, kButtonSearch).left, before);
    EXPECT_EQ(browser_.address, "http://search.test/eng/DicEng01.asp?SearchField=702&query=a+b");
    Close();

    // The next band starts with the member's kind.
    Open();
    // The chosen kind outlives the band, so a new band opens with it and its label.
    EXPECT_EQ(toolbar_->CurrentKind(), 32817);
    EXPECT_EQ(Label(kButtonSearch), "영어사전");
}

} // namespace

namespace {

// Posted work of the page, noting whether the search had navigated yet when it ran.
RecordingBrowser* g_watched_browser = nullptr;
// One entry per WM_APP handled. An entry is true when the watched browser had no address yet, that
// is, when the work ran before the search navigated.
std::vector<bool> g_ran_before_search;

LRESULT PageWork(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_APP) {
        g_ran_before_search.push_back(g_watched_browser->address.empty());
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Checks, without removing anything, whether the first key message queued is the typed Z going
// down.
bool KeyQueued()
{
    MSG key{};
    return PeekMessage(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) && key.message == WM_KEYDOWN &&
           key.wParam == 'Z';
}

} // namespace

// Enter in the box first runs what the thread has queued, then searches; a key typed after it
// stays queued, so that it goes through the browser's key routing like any other.
TEST_F(Toolbar, EnterRunsQueuedWorkFirstAndLeavesTypedKeysToTheBrowser)
{
    Open();
    // The site is shown and brought to the foreground and the edit focused, so the injected key
    // lands in this thread's queue.
    ShowWindow(site_window_, SW_SHOW);
    SetForegroundWindow(site_window_);
    SetFocus(toolbar_->SearchEdit());
    SetBoxText("zunt");
    WNDCLASS wc{};
    wc.lpfnWndProc = &PageWork;
    wc.lpszClassName = "PageWorkForTest";
    RegisterClass(&wc);
    HWND work = CreateWindowEx(0, "PageWorkForTest", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(work);
    g_watched_browser = &browser_;
    g_ran_before_search.clear();

    // The key is typed from another thread; its injection waits until this thread takes it.
    std::atomic<bool> typed{false};
    std::thread typist([&] { desktop::Key('Z', true), typed = true; });
    // Waits up to 500 rounds of 10 ms for the key to arrive before the page work is posted.
    for (int i = 0; i < 500 && !KeyQueued(); ++i)
        Sleep(10);
    ASSERT_TRUE(KeyQueued());
    PostMessage(work, WM_APP, 0, 0);

    MSG enter{toolbar_->SearchEdit(), WM_KEYDOWN, VK_RETURN, 0, GetTickCount(), {}};
    EXPECT_EQ(toolbar_->TranslateAccelerator(&enter), S_OK);
    // The posted work ran once, before the navigation, and the search followed. The Z is still
    // queued afterwards, not eaten by the Enter handling.
    EXPECT_EQ(g_ran_before_search, std::vector<bool>{true});
    EXPECT_EQ(browser_.address, "http://search.test/search.asp?query=zunt");
    EXPECT_TRUE(KeyQueued());

    MSG key{};
    // The key is taken and the queue pumped until the typist returns, since its injection waits
    // for this thread and the join would otherwise not return.
    PeekMessage(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
    testsupport::PumpUntil([&] { return typed.load(); });
    typist.join();
    DestroyWindow(work);
}

// Every drop-down menu of the band is a popup of the library's one menu resource; the search
// kinds' labels are read from it.
TEST(BandMenus, AllComeFromTheLibrarysOneMenuResource)
{
    // The resource is loaded from the module holding SearchKindLabel, so it is the library's own;
    // its top level has three items.
    HMENU whole = LoadMenu(ModuleOfAddress(reinterpret_cast<const void*>(&SearchKindLabel)),
                           MAKEINTRESOURCE(kBandMenuResource));
    ASSERT_TRUE(whole);
    EXPECT_EQ(GetMenuItemCount(whole), 3);
    DestroyMenu(whole);
    // The item ids of each popup, in order; the zeros are separators.
    const std::pair<BandMenu, std::vector<UINT>> menus[] = {
        {BandMenu::Logo, {32790, 32791, 32836, 32792, 32795}},
        {BandMenu::CaptureType, {32828, 32829}},
        {BandMenu::SearchKind, {32822, 32823, 0, 32821, 0, 32820, 32819, 32818, 32817, 32814, 32815, 32816}},
    };
    for (const auto& [which, ids] : menus) {
        LoadedBandMenu menu(which);
        ASSERT_TRUE(menu.Get());
        std::vector<UINT> got;
        for (int i = 0; i < GetMenuItemCount(menu.Get()); ++i)
            got.push_back(GetMenuItemID(menu.Get(), i));
        EXPECT_EQ(got, ids) << static_cast<int>(which);
    }
    EXPECT_EQ(SearchKindLabel(32817), "영어사전");
    EXPECT_EQ(SearchKindLabel(32822), "준트 검색");
    // An id outside the search kinds, here a logo menu item, has no label.
    EXPECT_EQ(SearchKindLabel(32790), "");
}
