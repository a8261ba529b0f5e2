// The HTML dialogs against the service stand-in and the web engine, in a network namespace of
// their own: the web sign-in through the hidden sign-in page and its cookie, a refused and a
// box-less sign-in, a scrap of each code delivered by another process and shown in its posting
// page, the post stored and its question answered through the desktop tool, and box names that
// try to run script.

#include <ZuntNotiClient/dialogs/CMyHtmlDialog.h>
#include <tests/support/PictureFolder.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/tests/ServiceProcess.h>
#include <platform/base/Tick.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>
#include <platform/gdiplus/ImageCodecs.h>
#include <platform/registry/Registry.h>
#include <platform/web/PageSession.h>
#include <shared/skin/CMyMessageDlg.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace win;
using noticonn_test::ServiceProcess;

namespace {

constexpr char kMember[] = "member";
constexpr char kPassword[] = "secret";
constexpr DWORD kPatienceMs = 30000;

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

bool Logged(const std::string& entry)
{
    const auto& log = StandInLog();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

void PointTheServiceAt(const std::string& base)
{
    for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
}

// Answers Yes to a question box as a member would: Enter, which the box takes as its Yes, typed
// through the desktop tool from a thread of its own while the box's loop runs on the test's.
// What happens, if anything, once the box shows and before it is answered, on the presser's
// thread.
using WhileAsked = std::function<void(HWND box)>;

class YesPresser {
public:
    explicit YesPresser(std::vector<HWND> html, WhileAsked meanwhile = nullptr)
        : m_html(std::move(html)), m_meanwhile(std::move(meanwhile)), m_thread([this] { Run(); })
    {
    }
    ~YesPresser() { Join(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> pressed{false};
    std::string note; // what the presser did, once joined

private:
    // A shown message box: a visible dialog that is not one of the HTML dialogs.
    static HWND FindBox(const std::vector<HWND>& html)
    {
        struct Search {
            const std::vector<HWND>* html;
            HWND found;
        } search{&html, nullptr};
        EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                char name[16] = {};
                GetClassName(hwnd, name, sizeof name);
                if (std::string(name) == "#32770" && IsWindowVisible(hwnd) &&
                    std::find(s->html->begin(), s->html->end(), hwnd) == s->html->end()) {
                    s->found = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    void Run()
    {
        HWND box = nullptr;
        const DWORD start = GetTickCount();
        while (!box && GetTickCount() - start < kPatienceMs) {
            box = FindBox(m_html);
            if (!box)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!box)
            return;
        if (m_meanwhile)
            m_meanwhile(box);
        // The box takes input once its loop runs; a key before that is repeated, as a member
        // would press it again.
        bool clicked = false;
        const std::string click = std::string(DESKTOP_TOOL) + " key Enter";
        for (int attempt = 0; attempt < 10 && IsWindow(box); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            clicked = std::system(click.c_str()) == 0;
            for (int i = 0; i < 100 && clicked && IsWindow(box); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Whether Yes was the answer the case tells by what the notifier did next.
        pressed = !IsWindow(box);
        note = click + (clicked ? " typed" : " failed") + (IsWindow(box) ? ", box still open" : "");
        if (IsWindow(box))
            PostMessage(box, WM_CLOSE, 0, 0);
    }

    std::vector<HWND> m_html;
    WhileAsked m_meanwhile;
    std::thread m_thread;
};

// Whether `upper` stands above `lower` among the top-level windows.
bool Above(HWND upper, HWND lower)
{
    struct Order {
        HWND upper, lower;
        int seen = 0;
        bool above = false;
    } order{upper, lower};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* o = reinterpret_cast<Order*>(param);
            if (hwnd == o->upper && !o->seen)
                o->above = true;
            o->seen += hwnd == o->upper || hwnd == o->lower;
            return o->seen < 2;
        },
        reinterpret_cast<LPARAM>(&order));
    return order.above && order.seen == 2;
}

// The member's browser, as the shell reaches it: an opener first in PATH that writes down each
// address it is given, one a line.
class MemberBrowser {
public:
    MemberBrowser()
    {
        const std::string folder = testsupport::SessionRoot() + "/member-browser";
        std::filesystem::create_directories(folder);
        m_record = folder + "/opened.txt";
        std::filesystem::remove(m_record);
        const std::string opener = folder + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_record << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        m_old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (folder + ":" + m_old_path).c_str(), 1);
    }
    ~MemberBrowser()
    {
        setenv("PATH", m_old_path.c_str(), 1);
        std::filesystem::remove_all(std::filesystem::path(m_record).parent_path());
    }
    std::string Opened() const
    {
        std::ifstream in(m_record);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_record;
    std::string m_old_path;
};

class HtmlDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        StandInLog().clear();
        PanelFactory().html = MakeHtmlDialog;
        std::vector<std::string> args = {"--web-port", "0", "--account", std::string(kMember) + ":" + kPassword};
        for (const std::string& extra : Extra())
            args.push_back(extra);
        ASSERT_TRUE(m_service.Start(args));
        PointTheServiceAt(m_service.WebBase());
        m_window = std::make_unique<CMyMainWindow>();
        ASSERT_TRUE(m_window->CreateMainWindow());
    }
    void TearDown() override
    {
        m_window->DestroyWindow();
        m_window.reset();
        PanelFactory().html = nullptr;
        m_service.Stop();
        PointTheServiceAt("http://127.0.0.1:9");
    }
    virtual std::vector<std::string> Extra() const { return {}; }

    CMyHtmlDialog& Dialog(HtmlKind kind) { return dynamic_cast<CMyHtmlDialog&>(m_window->HtmlDialog(kind)); }

    void SignIn()
    {
        SetStandInLoginEntries(kMember, kPassword);
        ASSERT_TRUE(PostMessage(*m_window, WMZ_LOGIN, 0, 0));
        ASSERT_TRUE(Pump([&] { return m_window->ConnectionState() == kSignedInToServer; }));
    }

    // A value of the dialog's top document ("" when it cannot be read now).
    static std::string Eval(CMyHtmlDialog& dialog, const std::string& code)
    {
        nlohmann::json value;
        if (!dialog.Browser() || FAILED(dialog.Browser()->ExecScript(code, &value)))
            return {};
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
    static bool PageShows(CMyHtmlDialog& dialog, const std::string& code, const std::string& expected)
    {
        return Pump([&] { return Eval(dialog, code) == expected; });
    }

    // From another process, as the band sends it; the sender waits in its SendMessage for this
    // thread, which runs the window meanwhile.
    void SendScrap(int code, const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        const std::string command = std::string(SCRAP_SENDER) + " " + std::to_string(code) + " even " + quoted + "'";
        std::atomic<int> status{-1};
        std::thread sender([&] { status = std::system(command.c_str()); });
        const bool done = Pump([&] { return status != -1; });
        sender.join();
        ASSERT_TRUE(done);
        ASSERT_EQ(status, 0) << command;
    }

    ServiceProcess m_service;
    std::unique_ptr<CMyMainWindow> m_window;
    MemberBrowser m_browser;
};

TEST_F(HtmlDialogTest, TheHiddenPageSignsInAndTheNumberComesFromItsOwnCookie)
{
    SignIn();
    // The stand-in also sets OLD_SYS_USER_ID=7, which a search for the name would have found.
    EXPECT_EQ(Dialog(HtmlKind::ScrapForm).StartPage(),
              m_service.WebBase() + "/boxitem/post.do?action=createZSScrapForm&_boxID=0&mode=zs&_zuntID=1001");
    EXPECT_TRUE(m_window->SignedIn());
    // The notifier's own sign-in, then the page's form post with the account.
    const nlohmann::json logins = m_service.Received()["web_logins"];
    ASSERT_EQ(logins.size(), 2u) << logins.dump();
    EXPECT_EQ(logins[1]["redirect"], m_service.WebBase() + "/user/zslogin_ok.vm");
    EXPECT_EQ(logins[1]["accepted"], true);
}

TEST_F(HtmlDialogTest, APageSignInThatIsRefusedSignsOutWithItsMessage)
{
    m_window->WebLogin(kMember, "wrong");
    ASSERT_TRUE(Pump([&] { return Logged("Login.ShowLoginError 500"); }));
    EXPECT_FALSE(m_window->SignedIn());
    EXPECT_FALSE(m_window->NotiConnected());
}

// A number starting with 0, and no SYS_USER_ID cookie at all (-1: the stand-in sets none).
class NoBoxTest : public HtmlDialogTest, public ::testing::WithParamInterface<const char*> {
    std::vector<std::string> Extra() const override { return {"--service-number", GetParam()}; }
};
INSTANTIATE_TEST_SUITE_P(NumberZeroOrNoCookie, NoBoxTest, ::testing::Values("0", "-1"));

TEST_P(NoBoxTest, AMemberWithoutABoxIsOfferedTheBoxFormAndNoServerConnection)
{
    m_window->WebLogin(kMember, kPassword);
    CMyHtmlDialog& form = Dialog(HtmlKind::CreateBox);
    ASSERT_TRUE(Pump([&] { return IsWindowVisible(form.Window()) && form.Browser() &&
                                  Eval(form, "document.getElementById('make') ? 'form' : ''") == "form"; }));
    EXPECT_FALSE(m_window->NotiConnected());
    EXPECT_FALSE(Logged("Login.ShowLoginError 500"));
    EXPECT_NE(form.StartPage().find("/myzunt/myzunt.do?action=joinform&snabber=true"), std::string::npos);
}

// A picture as the band leaves it in the member's temporary folder: its Windows path with
// forward slashes, as the scrap names it.
std::string BandPicture(const std::string& name, UINT width, UINT height)
{
    char temp[MAX_PATH] = {};
    std::string path = std::string(temp, GetTempPath(sizeof temp, temp)) + name;
    Gdiplus::codec::Picture picture;
    EXPECT_EQ(Gdiplus::codec::Allocate(picture, width, height), Gdiplus::Ok);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0xff2f6bb8u);
    std::vector<BYTE> jpeg;
    EXPECT_EQ(Gdiplus::codec::EncodeJpeg(picture, 90, jpeg), Gdiplus::Ok);
    std::filesystem::create_directories(std::filesystem::path(*ToLinuxPath(path)).parent_path());
    std::ofstream(*ToLinuxPath(path), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                               static_cast<std::streamsize>(jpeg.size()));
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

TEST_F(HtmlDialogTest, EachScrapCodeLandsInItsPostingPage)
{
    SignIn();
    const std::string photo = BandPicture("img00000000000000c3.jpg", 120, 80);
    const std::string shown = "document.getElementById('preview').shadowRoot.querySelector('img').naturalWidth";
    struct Case {
        int code;
        HtmlKind kind;
        std::string call;
        std::string field;    // what the page then shows, read from its document
        std::string expected;
    };
    const Case cases[] = {
        {1, HtmlKind::ScrapForm,
         "AddStyledContent( 'p{color:#2f6bb8}', '<p>준트에 <b>담은</b> 글</p>', 'http://example.test/a', '여행 이야기', "
         "'', 'text', '');",
         "document.getElementById('content').value + '|' + document.getElementById('title').value",
         "<p>준트에 <b>담은</b> 글</p>|여행 이야기"},
        // The picture itself, from the member's temporary folder.
        {1, HtmlKind::ScrapForm, "AddScrappedPhoto('" + photo + "', 'http://example.test/p', '사진 제목');",
         shown + " + '|' + document.getElementById('files').value", "120|" + photo},
        {1, HtmlKind::ScrapForm,
         "AddStyledContent( '', '<p>글과 그림</p><img src=\"file:///" + photo + "\">', 'http://example.test/s', "
         "'그림 글', '', 'text', 'file:///" + photo + "');",
         shown, "120"},
        {2, HtmlKind::Blog, "SetRssUrl( 'http://blog.example.test/rss');",
         "document.getElementById('rssUrl').value", "http://blog.example.test/rss"},
        {3, HtmlKind::NewPost, "AddScrappedUrl( 'http://example.test/b' , '주소 담기');",
         "document.getElementById('address').value + '|' + document.getElementById('title').value",
         "http://example.test/b|주소 담기"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SendScrap(c.code, c.call);
        CMyHtmlDialog& dialog = Dialog(c.kind);
        EXPECT_TRUE(IsWindowVisible(dialog.Window()));
        EXPECT_TRUE(PageShows(dialog, c.field, c.expected)) << Eval(dialog, c.field);
        EXPECT_TRUE(dialog.HasContent());
    }
    // The service hands out only the band's pictures of the member's temporary folder.
    httplib::Client web("127.0.0.1", m_service.WebPort());
    char temp[MAX_PATH] = {};
    const std::string folder(temp, GetTempPath(sizeof temp, temp));
    for (const std::string& asked : {folder + "..\\img00000000000000c3.jpg", folder + "notes.jpg",
                                     std::string("C:/registry.db"), folder.substr(0, folder.size() - 5) + "img1.jpg"}) {
        SCOPED_TRACE(asked);
        const auto answer = web.Get("/boxitem/clip.do", httplib::Params{{"file", asked}}, httplib::Headers{});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404);
    }
    const auto answer = web.Get("/boxitem/clip.do", httplib::Params{{"file", photo}}, httplib::Headers{});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    SendScrap(1, "AddScrappedPhoto('" + photo + "', 'http://example.test/p', '사진 제목');");
    // The picture alone, not the page's title in its place.
    EXPECT_TRUE(PageShows(Dialog(HtmlKind::ScrapForm),
                          shown + " + '|' + document.getElementById('preview').shadowRoot.querySelector('div').textContent",
                          "120|"));
    const std::string shot = std::string(DESKTOP_TOOL) + " screenshot " + testsupport::PictureFolder() +
                             "/notifier-scrap-form.png " +
                             std::to_string(reinterpret_cast<uintptr_t>(Dialog(HtmlKind::ScrapForm).Window()));
    EXPECT_EQ(std::system(shot.c_str()), 0);
}

TEST_F(HtmlDialogTest, AStoredPostArrivesAsItWasClippedAndItsQuestionOpensIt)
{
    SignIn();
    // The band's picture of this clip, and one of another clip that is still being posted.
    char temp[MAX_PATH] = {};
    std::string folder(temp, GetTempPath(sizeof temp, temp));
    const std::string picture = folder + "img00000000000000a1.jpg", other = folder + "img00000000000000b2.jpg";
    for (const std::string& path : {picture, other}) {
        std::filesystem::create_directories(std::filesystem::path(*ToLinuxPath(path)).parent_path());
        std::ofstream(*ToLinuxPath(path)) << "jpeg";
    }
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::string file = "file:///" + folder + "img00000000000000a1.jpg";
    // As the band escapes it: a backslash and an apostrophe inside.
    SendScrap(1, "AddStyledContent( '', '<p style=\"color:#2f6bb8\">가나다 &amp; \\\\ \\'끝\\'</p>', "
                 "'http://example.test/c', '제목', '', 'text', '" + file + "');");
    CMyHtmlDialog& dialog = Dialog(HtmlKind::ScrapForm);
    ASSERT_TRUE(PageShows(dialog, "document.getElementById('files').value", file));
    EXPECT_TRUE(std::filesystem::exists(*ToLinuxPath(picture)));
    {
        std::vector<HWND> html;
        for (int kind = 0; kind < 8; ++kind)
            html.push_back(m_window->HtmlDialog(HtmlKind(kind)).Window());
        YesPresser yes(html);
        dialog.Browser()->ExecScript("document.getElementById('store').click();");
        const bool answered = Pump([&] { return yes.pressed.load() && !dialog.OpenConfirmBox(); });
        yes.Join();
        ASSERT_TRUE(answered) << yes.note;
    }
    EXPECT_FALSE(IsWindowVisible(dialog.Window()));
    EXPECT_FALSE(dialog.HasContent());
    // The stored post took its picture; the other clip's stays for its own post.
    EXPECT_FALSE(std::filesystem::exists(*ToLinuxPath(picture)));
    EXPECT_TRUE(std::filesystem::exists(*ToLinuxPath(other)));
    const nlohmann::json posts = m_service.Received()["posts"];
    ASSERT_EQ(posts.size(), 1u) << posts.dump();
    EXPECT_EQ(posts[0]["content"], "<p style=\"color:#2f6bb8\">가나다 &amp; \\\\ '끝'</p>");
    EXPECT_EQ(posts[0]["address"], "http://example.test/c");
    EXPECT_EQ(posts[0]["title"], "제목");
    EXPECT_EQ(posts[0]["boxID"], "1");
    // Yes opens the post in the member's browser through the sign-in page, signed in.
    ASSERT_TRUE(Pump([&] {
        const nlohmann::json logins = m_service.Received()["web_logins"];
        return !logins.empty() && logins.back()["redirect"] == m_service.WebBase() + "/boxitem/view.do?postID=1";
    }));
    EXPECT_TRUE(Pump([&] { return m_browser.Opened() == m_service.WebBase() + "/boxitem/view.do?postID=1\n"; }))
        << m_browser.Opened();
}

// The blog form's window is 564 x 234 over all; its done page asks for a client area of
// 360 x 216, frame or no frame, and the dialog stays on the screen's middle through both.
TEST_F(HtmlDialogTest, TheBlogFormsDonePageHasAClientAreaOf360By216)
{
    SignIn();
    SendScrap(2, "SetRssUrl( 'http://blog.example.test/rss');");
    CMyHtmlDialog& dialog = Dialog(HtmlKind::Blog);
    ASSERT_TRUE(PageShows(dialog, "document.getElementById('rssUrl').value", "http://blog.example.test/rss"));
    struct Step {
        const char* page;
        bool client; // the size is the client area's, not the window's
        SIZE size;
    } steps[] = {{"//boxitem/rss.do", false, {564, 234}}, {"/boxitem/rss/RSSDone.vm", true, {360, 216}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.page);
        if (step.client) {
            dialog.Browser()->ExecScript("document.getElementById('store').click();");
        }
        ASSERT_TRUE(PageShows(dialog, "location.pathname", step.page));
        const auto measured = [&] {
            RECT r{};
            if (step.client)
                GetClientRect(dialog.Window(), &r);
            else
                GetWindowRect(dialog.Window(), &r);
            return SIZE{r.right - r.left, r.bottom - r.top};
        };
        testsupport::PumpUntil([&] { return measured().cx == step.size.cx && measured().cy == step.size.cy; }, 5000);
        EXPECT_EQ(measured().cx, step.size.cx);
        EXPECT_EQ(measured().cy, step.size.cy);
        RECT window{}, work{};
        GetWindowRect(dialog.Window(), &window);
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 1);
        EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 1);
    }
    EXPECT_EQ(m_service.Received()["blog_posts"].size(), 1u);
}

// The service's own pages may open the member's browser; a page of another site, a frame (the
// sign-in page's hidden one among them) and addresses that are not web pages open nothing.
TEST_F(HtmlDialogTest, OnlyTheServicesOwnPagesOpenTheMembersBrowser)
{
    SignIn();
    const std::string base = m_service.WebBase();
    // Once the sign-in page has come back to its form after the sign-in, as a member's later
    // request finds it.
    CMyHtmlDialog& signin = Dialog(HtmlKind::SignIn);
    ASSERT_TRUE(PageShows(signin, "location.pathname + document.readyState", "/user/zslogin.vmcomplete"));
    ASSERT_TRUE(Pump([&] { return signin.PageReady(); }));
    m_window->OpenWithLogin(CMisc::URLEncode("/boxitem/view.do?postID=5"));
    ASSERT_TRUE(Pump([&] { return m_browser.Opened() == base + "/boxitem/view.do?postID=5\n"; }))
        << m_browser.Opened();
    // The hidden frame the sign-in went in has landed on the post.
    std::string hidden;
    ASSERT_TRUE(Pump([&] {
        for (const auto& frame : signin.Browser()->Session().Frames())
            if (!frame.parent.empty() && frame.url == base + "/boxitem/view.do?postID=5")
                hidden = frame.id;
        nlohmann::json state;
        return !hidden.empty() && signin.Browser()->ExecScript("document.readyState", &state, hidden) == S_OK &&
               state == "complete";
    }));
    CMyHtmlDialog& selector = Dialog(HtmlKind::BoxSelector);
    const std::string other = "http://localhost:" + std::to_string(m_service.WebPort()) + "/boxitem/comment.do";
    struct Case {
        std::string page; // the selector's page, "" for the sign-in page's hidden frame
        std::string script;
    } cases[] = {
        {"", "String(window.open('/boxitem/view.do?postID=6'))"},
        {other, "String(window.open('/boxitem/view.do?postID=7'))"},
        {other, "String(window.open('" + base + "/boxitem/view.do?postID=8'))"},
        {base + "/myzunt/box.do", "String(window.open('file:///etc/passwd'))"},
        {base + "/myzunt/box.do", "String(window.open('mailto:member@example.test'))"},
    };
    for (const Case& c : cases) {
        nlohmann::json value;
        if (c.page.empty()) {
            ASSERT_EQ(signin.Browser()->ExecScript(c.script, &value, hidden), S_OK);
        } else {
            selector.Navigate(c.page);
            ASSERT_TRUE(PageShows(selector, "location.href + document.readyState", c.page + "complete"));
            ASSERT_EQ(selector.Browser()->ExecScript(c.script, &value), S_OK);
        }
        EXPECT_EQ(value, "null") << c.script;
    }
    // Only the last of these, a link of the service's page aimed at a new window, reaches the
    // member's browser: those before it came first and did not.
    selector.Navigate(base + "/myzunt/box.do");
    ASSERT_TRUE(PageShows(selector, "location.href + document.readyState", base + "/myzunt/box.do" + "complete"));
    selector.Browser()->ExecScript("document.body.insertAdjacentHTML('beforeend', "
                                   "'<a id=post target=_blank href=/boxitem/view.do?postID=9>post</a>');"
                                   "document.getElementById('post').click();");
    EXPECT_TRUE(Pump([&] {
        return m_browser.Opened() == base + "/boxitem/view.do?postID=5\n" + base + "/boxitem/view.do?postID=9\n";
    })) << m_browser.Opened();
}

// A clip that comes while the form asks whether to close waits for the answer: the question
// stays above the form, and closing throws away the form's earlier clip, not the one that came
// meanwhile, which the fresh form then shows.
TEST_F(HtmlDialogTest, AScrapArrivingWhileTheCloseQuestionIsOpenWaitsForTheAnswer)
{
    SignIn();
    const std::string address = "document.getElementById('address').value";
    SendScrap(1, "AddScrappedUrl( 'http://example.test/first' , 'first');");
    CMyHtmlDialog& form = Dialog(HtmlKind::ScrapForm);
    ASSERT_TRUE(PageShows(form, address, "http://example.test/first"));
    std::vector<HWND> html;
    for (int kind = 0; kind < 8; ++kind)
        html.push_back(m_window->HtmlDialog(HtmlKind(kind)).Window());
    const HWND form_window = form.Window();
    std::atomic<int> sent{-1};
    std::atomic<bool> above_before{false}, above_after{false};
    {
        YesPresser yes(html, [&](HWND box) {
            above_before = Above(box, form_window);
            sent = std::system((std::string(SCRAP_SENDER) +
                                " 1 even \"AddScrappedUrl( 'http://example.test/second' , 'second');\"")
                                   .c_str());
            above_after = Above(box, form_window);
        });
        PostMessage(form_window, WM_CLOSE, 0, 0);
        const bool answered = Pump([&] { return yes.pressed.load(); });
        yes.Join();
        ASSERT_TRUE(answered) << yes.note;
    }
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(above_before);
    EXPECT_TRUE(above_after);
    EXPECT_TRUE(PageShows(form, address, "http://example.test/second"));
    EXPECT_TRUE(IsWindowVisible(form_window));
}

class HostileBoxTest : public HtmlDialogTest {
    std::vector<std::string> Extra() const override
    {
        return {"--box", "x' ); window.hacked = 1; ( '", "--box", "</script><script>window.hacked = 2</script>",
                "--box", "a\\' \"b\"\nc"};
    }
};

TEST_F(HostileBoxTest, BoxNamesFromTheSelectorAndClippedMarkupRunNoScriptInThePostingPage)
{
    SignIn();
    SendScrap(1, "AddScrappedUrl( 'http://example.test/d' , 'd');");
    CMyHtmlDialog& form = Dialog(HtmlKind::ScrapForm);
    ASSERT_TRUE(PageShows(form, "document.getElementById('address').value", "http://example.test/d"));
    form.PageOpenPopupWindow("1001", "boxID");
    CMyHtmlDialog& selector = Dialog(HtmlKind::BoxSelector);
    ASSERT_TRUE(PageShows(selector, "String(document.querySelectorAll('.item').length)", "3"));
    // The new options go in after the page's own ones, with values of their own.
    form.Browser()->ExecScript("document.getElementById('boxID').innerHTML = '';");
    for (int i = 0; i < 3; ++i) {
        selector.Browser()->ExecScript("document.querySelectorAll('.item')[" + std::to_string(i) + "].click();");
        ASSERT_TRUE(PageShows(form, "String(document.getElementById('boxID').options.length)", std::to_string(i + 1)));
    }
    EXPECT_EQ(Eval(form, "Array.from(document.getElementById('boxID').options, o => o.textContent).join('|')"),
              "x' ); window.hacked = 1; ( '|</script><script>window.hacked = 2</script>|a\\' \"b\"\nc");
    EXPECT_EQ(Eval(form, "typeof window.hacked"), "undefined");

    // A clip's own script does not run in the preview either, and its styles stay there.
    SendScrap(1, "AddStyledContent( 'label{color:rgb(255, 0, 0)} p{color:rgb(0, 0, 255)}', "
                 "'<p>가<img src=x onerror=\"window.hacked=1\"><script>window.hacked=2</script>"
                 "<a href=\"javascript:window.hacked=3\">링크</a><iframe srcdoc=\"x\"></iframe></p>', "
                 "'http://example.test/h', '제목', '', 'text', '');");
    const std::string tree = "document.getElementById('preview').shadowRoot";
    ASSERT_TRUE(PageShows(form, tree + ".querySelector('p').textContent", "가링크"));
    EXPECT_EQ(Eval(form, tree + ".querySelectorAll('[onerror], script, iframe, a[href]').length"), "0");
    form.Browser()->ExecScript(tree + ".querySelector('a').click();");
    EXPECT_EQ(Eval(form, "getComputedStyle(" + tree + ".querySelector('p')).color"), "rgb(0, 0, 255)");
    EXPECT_NE(Eval(form, "getComputedStyle(document.querySelector('label')).color"), "rgb(255, 0, 0)");
    EXPECT_EQ(Eval(form, "typeof window.hacked"), "undefined");
    // The markup itself goes to the service as it was clipped.
    EXPECT_NE(Eval(form, "document.getElementById('content').value").find("<script>"), std::string::npos);
}

TEST(HtmlDialogQueue, ScrapsWaitingForAPageThatIsNotReadyStayWithinTheBound)
{
    // No window and no page: everything waits, as it does before the posting page calls Init.
    CMyHtmlDialog form(HtmlKind::ScrapForm, nullptr);
    const std::u16string scrap(5u << 20, u'x'); // 10 MB of text
    for (int i = 0; i < 6; ++i)
        form.ExecScript(scrap);
    EXPECT_EQ(form.QueuedScripts(), 3u);
    EXPECT_EQ(form.QueuedScriptBytes(), 3 * scrap.size() * sizeof(char16_t));
    // What still fits goes in behind them; the sign-out empties the queue for the next ones.
    form.ExecScript(u"SubmitForm();");
    EXPECT_EQ(form.QueuedScripts(), 4u);
    form.Reset();
    EXPECT_EQ(form.QueuedScriptBytes(), 0u);
    form.ExecScript(scrap);
    EXPECT_EQ(form.QueuedScripts(), 1u);
}

TEST_F(HtmlDialogTest, SigningOutClearsThePageStateSoTheNextShowingLoadsTheForm)
{
    SignIn();
    SendScrap(3, "AddScrappedUrl( 'http://example.test/e' , 'e');");
    CMyHtmlDialog& post = Dialog(HtmlKind::NewPost);
    ASSERT_TRUE(PageShows(post, "document.getElementById('address').value", "http://example.test/e"));
    ASSERT_TRUE(SendMessage(*m_window, WMZ_LOGOUT, 0, 0) || true);
    EXPECT_FALSE(post.HasContent());
    EXPECT_FALSE(post.PageReady());
    EXPECT_FALSE(post.ReloadPending());
    EXPECT_EQ(post.QueuedScripts(), 0u);
    SignIn();
    SendScrap(3, "AddScrappedUrl( 'http://example.test/f' , 'f');");
    EXPECT_TRUE(PageShows(post, "document.getElementById('address').value", "http://example.test/f"));
}

} // namespace
