// The connections against the service stand-in as a separate process. Run in a network
// namespace of its own (see CMakeLists.txt), so that the notification server's fixed ports are
// free; the web side listens on any free port.

#include "PacketBytes.h"
#include "PacketQueue.h"
#include "ServiceProcess.h"

#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/CNotiConnection.h>
#include <ZuntNotiClient/connection/CPosixTransport.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <platform/base/Errors.h>
#include <platform/registry/Registry.h>
#include <shared/crypto/CSeedHexText.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using noticonn_test::PacketQueue;
using noticonn_test::ServiceProcess;
using json = nlohmann::json;

namespace {

constexpr char kMember[] = "member";
// A blank and a Korean syllable, so that both encodings are exercised on the way.
constexpr char kPassword[] = "pass word\xEA\xB0\x80";

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/noticonn-service-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        setenv("ZUNT_PREFIX", root_.c_str(), 1);
        setenv("no_proxy", "127.0.0.1", 1);
        win::RegCloseDatabaseForTests();
        UsageCounters::Reset();
    }
    void TearDown() override
    {
        connection_.reset();
        service_.Stop();
        UsageCounters::Reset();
        win::RegCloseDatabaseForTests();
        testsupport::ReturnToSessionPrefix();
        std::filesystem::remove_all(root_);
    }

    void StartService(std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--web-port", "0", "--account", std::string(kMember) + ":" + kPassword};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ASSERT_TRUE(service_.Start(arguments));
        endpoints_.signInServer = endpoints_.serviceBase = endpoints_.statisticsBase = service_.WebBase();
        endpoints_.notiServer = "127.0.0.1";
    }

    // The notification server needs its fixed ports; without them (outside a namespace of its
    // own) the test cannot say anything.
    bool NotiPortsBound(std::size_t wanted = 3) { return service_.NotiPorts().size() == wanted; }

    void MakeConnection()
    {
        connection_ = std::make_unique<CNotiConnection>(std::make_unique<CPosixTransport>(), queue_.Poster(),
                                                        [this](win::DWORD error) { OnClosed(error); });
    }

    // Pumps the connection as the window's socket notifications would, until n packets arrived.
    bool PumpUntil(std::size_t n)
    {
        const auto deadline = std::chrono::steady_clock::now() + PacketQueue::kPatience;
        while (queue_.Size() < n && std::chrono::steady_clock::now() < deadline)
            connection_->Pump(50);
        return queue_.Size() >= n;
    }

    // The service's record of one kind, once it holds at least n entries.
    json RecordOf(const std::string& kind, std::size_t n = 1)
    {
        const auto deadline = std::chrono::steady_clock::now() + PacketQueue::kPatience;
        for (;;) {
            json record = service_.Received();
            if (record.contains(kind) && record[kind].size() >= n)
                return record[kind];
            if (std::chrono::steady_clock::now() > deadline)
                return json::array();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    virtual void OnClosed(win::DWORD) { ++closes_; }

    std::string root_;
    ServiceProcess service_;
    CServiceEndpoints endpoints_;
    PacketQueue queue_;
    std::unique_ptr<CNotiConnection> connection_;
    int closes_ = 0;
};

TEST_F(ServiceTest, WebSignInAcceptedAndRefused)
{
    StartService();
    EXPECT_EQ(CMisc::WebLogin(endpoints_, kMember, kPassword), 1);
    EXPECT_EQ(CMisc::WebLogin(endpoints_, kMember, "wrong"), 0);
    EXPECT_EQ(CMisc::WebLogin(endpoints_, "nobody", kPassword), 0);
    const json logins = RecordOf("web_logins", 3);
    ASSERT_EQ(logins.size(), 3u);
    EXPECT_TRUE(logins[0]["accepted"]);
    EXPECT_FALSE(logins[1]["accepted"]);
    EXPECT_EQ(logins[0]["body"], "ID=member&PASSWD=pass+word%b0%a1&redirect=" +
                                     CMisc::URLEncode(endpoints_.LoginProcessUrl()) +
                                     "&errorPage=" + CMisc::URLEncode(endpoints_.LoginFailUrl()));
    EXPECT_EQ(logins[0]["redirect"], endpoints_.LoginProcessUrl());
}

TEST_F(ServiceTest, ARedirectFromTheServletIsNotFollowed)
{
    // A servlet that redirects straight to the process page, without a page of its own: the
    // sign-in must not follow it, and sees no address.
    httplib::Server servlet;
    bool processPageCalled = false;
    servlet.Post("/servlets/LoginServlet", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/user/loginProcess.do?mode=zs");
    });
    servlet.Get("/user/loginProcess.do", [&](const httplib::Request&, httplib::Response& res) {
        processPageCalled = true;
        res.set_content("\"http://127.0.0.1/user/loginProcess.do?mode=zs\"", "text/html");
    });
    const int port = servlet.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { servlet.listen_after_bind(); });
    while (!servlet.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CServiceEndpoints redirecting;
    redirecting.signInServer = redirecting.serviceBase = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(CMisc::WebLogin(redirecting, kMember, kPassword), 0);
    servlet.stop();
    serving.join();
    EXPECT_FALSE(processPageCalled);
}

TEST_F(ServiceTest, SignInAddressWithAHiddenHostIsNotPostedTo)
{
    // libcurl reads "127.0.0.1:1\" as user information and would post the password to 127.0.0.2.
    httplib::Server other;
    int posts = 0;
    other.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.set_content("\"http://127.0.0.2/user/loginProcess.do\"", "text/html");
    });
    const int port = other.bind_to_any_port("127.0.0.2");
    ASSERT_GT(port, 0);
    std::thread serving([&] { other.listen_after_bind(); });
    while (!other.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CServiceEndpoints hidden;
    hidden.signInServer = hidden.serviceBase = "http://127.0.0.1:1\\@127.0.0.2:" + std::to_string(port);
    EXPECT_EQ(CMisc::WebLogin(hidden, kMember, kPassword), 0);
    other.stop();
    serving.join();
    EXPECT_EQ(posts, 0);
}

TEST_F(ServiceTest, WebSignInWithoutAServerIsRefused)
{
    StartService();
    CServiceEndpoints gone = endpoints_;
    service_.Stop();
    EXPECT_EQ(CMisc::WebLogin(gone, kMember, kPassword), 0);
    EXPECT_EQ(CMisc::WebLogout(gone), 1);
}

TEST_F(ServiceTest, SignOutCallsThePage)
{
    StartService();
    EXPECT_EQ(CMisc::WebLogout(endpoints_), 1);
    EXPECT_EQ(RecordOf("logouts").size(), 1u);
}

TEST_F(ServiceTest, UsageUploadSendsTheExactQueryAndResets)
{
    StartService();
    EXPECT_FALSE(UsageCounters::Upload(endpoints_)); // nothing counted: no request
    UsageCounters::Count(33);
    UsageCounters::Count(33);
    UsageCounters::Count(59);
    const std::string list = UsageCounters::Format();
    ASSERT_TRUE(UsageCounters::Upload(endpoints_));
    EXPECT_FALSE(UsageCounters::AnyUsed());
    const json statistics = RecordOf("statistics");
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_EQ(statistics[0]["query"], "menulist=" + list);
    EXPECT_EQ(list, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");
}

TEST_F(ServiceTest, AFailedUploadKeepsTheCountsForTheNext)
{
    StartService();
    CServiceEndpoints gone = endpoints_;
    gone.statisticsBase = "http://127.0.0.1:1";
    UsageCounters::Count(30);
    EXPECT_FALSE(UsageCounters::Upload(gone));
    UsageCounters::Count(30);
    ASSERT_TRUE(UsageCounters::Upload(endpoints_));
    EXPECT_EQ(RecordOf("statistics")[0]["query"], "menulist=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                                  "0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

TEST_F(ServiceTest, NotificationSignInCarriesTheProtectedPassword)
{
    StartService({"--home-name", "준트홈"});
    if (!NotiPortsBound())
        GTEST_SKIP() << "the fixed ports are taken; run in a network namespace of its own";
    MakeConnection();
    ASSERT_TRUE(connection_->Connect(endpoints_.notiServer, kMember, kPassword));
    ASSERT_TRUE(PumpUntil(1));
    auto answer = queue_.Take(0);
    EXPECT_EQ(answer->Type(), noti::NP_LOGIN);
    EXPECT_EQ(answer->Field(0), "0");
    EXPECT_EQ(answer->Field(1), "1001;준트홈");
    EXPECT_EQ(answer->Items(), (std::vector<CRecvPacket::Item>{{"0", "3"}, {"1", "0"}}));
    const json logins = RecordOf("noti_logins");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0]["accepted"]);
    // "pass+word%b0%a1" is one block: 32 hexadecimal digits, nothing of the plain text.
    EXPECT_EQ(logins[0]["password"].get<std::string>().size(), 32u);
    EXPECT_EQ(logins[0]["password"].get<std::string>().find("pass"), std::string::npos);
    EXPECT_EQ(RecordOf("connections")[0]["port"], 10288);
}

TEST_F(ServiceTest, NotificationSignInWithAWrongPasswordIsRefused)
{
    StartService();
    if (!NotiPortsBound())
        GTEST_SKIP() << "the fixed ports are taken";
    MakeConnection();
    ASSERT_TRUE(connection_->Connect(endpoints_.notiServer, kMember, "wrong"));
    ASSERT_TRUE(PumpUntil(1));
    auto answer = queue_.Take(0);
    EXPECT_EQ(answer->Field(0), "2");
    EXPECT_FALSE(RecordOf("noti_logins")[0]["accepted"]);
}

TEST_F(ServiceTest, AServerOnlyOnPort80IsReachedAtTheThirdAttempt)
{
    StartService({"--noti-ports", "80"});
    if (!NotiPortsBound(1))
        GTEST_SKIP() << "port 80 is taken";
    MakeConnection();
    ASSERT_TRUE(connection_->Connect(endpoints_.notiServer, kMember, kPassword));
    EXPECT_EQ(RecordOf("connections")[0]["port"], 80);
    EXPECT_EQ(RecordOf("connections").size(), 1u);
}

TEST_F(ServiceTest, NoServerListeningFailsEveryPort)
{
    StartService({"--noti-ports", "9"});
    MakeConnection();
    EXPECT_FALSE(connection_->Connect(endpoints_.notiServer, kMember, kPassword));
    EXPECT_EQ(win::GetLastError(), noti::WSAECONNREFUSED);
    EXPECT_FALSE(connection_->IsConnected());
}

// The connection signed in, the answer taken, ready for what the test sends.
class SignedInTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        StartService();
        if (!NotiPortsBound())
            GTEST_SKIP() << "the fixed ports are taken";
        MakeConnection();
        ASSERT_TRUE(connection_->Connect(endpoints_.notiServer, kMember, kPassword));
        ASSERT_TRUE(PumpUntil(1));
    }

    // One packet of each type the notifier reads, asked of the service in turn.
    void SendEveryType(bool bytewise)
    {
        for (const auto& [type, body] : noticonn_test::kEveryType) {
            const std::string wire = noticonn_test::Packet(type, body);
            ASSERT_EQ(service_.Control(std::string("/control/raw") + (bytewise ? "?bytewise=1" : ""), wire)["reached"],
                      1);
        }
    }
};

TEST_F(SignedInTest, EveryTypeInOrderOneByteAtATime)
{
    SendEveryType(true);
    const std::size_t n = std::size(noticonn_test::kEveryType);
    ASSERT_TRUE(PumpUntil(1 + n));
    std::vector<win::LONG> expected = {noti::NP_LOGIN};
    for (const auto& entry : noticonn_test::kEveryType)
        expected.push_back(entry.first);
    EXPECT_EQ(queue_.Types(), expected);
}

TEST_F(SignedInTest, ManyPacketsInOneSegmentWithGarbageBetween)
{
    std::string segment;
    for (const auto& [type, body] : noticonn_test::kEveryType)
        segment += "junk" + noticonn_test::Packet(type, body);
    ASSERT_EQ(service_.Control("/control/raw", segment)["reached"], 1);
    ASSERT_TRUE(PumpUntil(1 + std::size(noticonn_test::kEveryType)));
    EXPECT_EQ(queue_.Size(), 1 + std::size(noticonn_test::kEveryType));
}

TEST_F(SignedInTest, PacketsTheServiceBuildsArriveAsFields)
{
    const json post = {{"fields", {"7", "본문", "20", "제목", "3", "a", "b", "c"}}};
    ASSERT_EQ(service_.Control("/control/send?type=5", post.dump())["reached"], 1);
    const json counters = {{"fields", {"-", "2"}}, {"items", {{"0", "p", "1"}, {"2", "m", "4"}}}};
    ASSERT_EQ(service_.Control("/control/send?type=4", counters.dump())["reached"], 1);
    ASSERT_TRUE(PumpUntil(3));
    auto newPost = queue_.Take(1);
    EXPECT_EQ(newPost->Field(1), "본문");
    EXPECT_EQ(newPost->Field(3), "제목");
    EXPECT_EQ(queue_.Take(2)->Items(), (std::vector<CRecvPacket::Item>{{"0", "p", "1"}, {"2", "m", "4"}}));
}

TEST_F(SignedInTest, EveryTypeTheServiceBuildsCarriesKoreanTexts)
{
    // Every field before the item list, and every subfield of two items, a Korean text, but the
    // numbers the reading depends on: the sign-in's result and the item count.
    struct Sent {
        std::vector<std::string> fields;
        std::vector<CRecvPacket::Item> items;
    };
    std::vector<Sent> sent;
    for (const auto& entry : noticonn_test::kEveryType) {
        const auto shape = CRecvPacket::ForType(entry.first);
        const std::size_t n = shape->Fields().size(), k = shape->SubfieldCount();
        Sent one;
        for (std::size_t f = 0; f < (k ? n - 1 : n); ++f)
            one.fields.push_back(k && f == n - 2 ? "2" : "필드" + std::to_string(f));
        if (entry.first == noti::NP_LOGIN)
            one.fields[0] = "0";
        for (std::size_t i = 0; k && i < 2; ++i) {
            one.items.emplace_back();
            for (std::size_t sub = 0; sub < k; ++sub)
                one.items.back().push_back("항목" + std::to_string(i) + std::to_string(sub));
        }
        const json spec = {{"fields", one.fields}, {"items", one.items}};
        ASSERT_EQ(service_.Control("/control/send?type=" + std::to_string(entry.first), spec.dump())["reached"], 1);
        sent.push_back(std::move(one));
    }
    ASSERT_TRUE(PumpUntil(1 + sent.size()));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto packet = queue_.Take(1 + i);
        ASSERT_EQ(packet->Type(), noticonn_test::kEveryType[i].first);
        for (std::size_t f = 0; f < sent[i].fields.size(); ++f)
            EXPECT_EQ(packet->Field(f), sent[i].fields[f]) << "type " << packet->Type() << ", field " << f;
        EXPECT_EQ(packet->Items(), sent[i].items) << "type " << packet->Type();
    }
}

TEST_F(SignedInTest, APasswordThatDecodesToNoUtf8IsRecordedEscaped)
{
    CSendPacket signIn(noti::NP_LOGIN);
    signIn.AddString(kMember);
    signIn.AddString("%ff%fe\\");
    ASSERT_TRUE(connection_->Send(signIn));
    ASSERT_TRUE(PumpUntil(2)); // the refusal
    const json logins = RecordOf("noti_logins", 2);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1]["password"], "\\xff\\xfe\\\\");
    EXPECT_FALSE(logins[1]["accepted"]);
}

TEST_F(SignedInTest, TheServiceRecordsWhatTheNotifierSends)
{
    CSendPacket keepAlive(noti::NP_KEEPALIVE);
    keepAlive.AddNumber(1001);
    ASSERT_TRUE(connection_->Send(keepAlive));
    CSendPacket read(noti::NP_BOX_POST);
    read.AddNumber(1001);
    read.AddNumber(20);
    read.AddString("n");
    ASSERT_TRUE(connection_->Send(read));
    const json packets = RecordOf("packets", 3);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[1]["type"], noti::NP_KEEPALIVE);
    EXPECT_EQ(packets[1]["fields"], json({"1001"}));
    EXPECT_EQ(packets[2]["fields"], json({"1001", "20", "n"}));
}

// A close from the server reaches the owner, whose answer here is to connect again.
class ReconnectTest : public SignedInTest {
protected:
    void OnClosed(win::DWORD) override
    {
        ++closes_;
        if (closes_ == 1)
            reconnected_ = connection_->Connect(endpoints_.notiServer, kMember, kPassword);
    }
    win::BOOL reconnected_ = win::FALSE;
};

TEST_F(ReconnectTest, AServerCloseIsSeenAndTheReconnectSignsInAgain)
{
    const std::string notice = noticonn_test::Packet(noti::NP_DISCONNECT, "-\n1");
    ASSERT_EQ(service_.Control("/control/raw", notice)["reached"], 1);
    ASSERT_EQ(service_.Control("/control/disconnect")["reached"], 1);
    // The notice, then the new sign-in's answer.
    ASSERT_TRUE(PumpUntil(3));
    EXPECT_EQ(closes_, 1);
    EXPECT_TRUE(reconnected_);
    EXPECT_EQ(queue_.Types(), (std::vector<win::LONG>{noti::NP_LOGIN, noti::NP_DISCONNECT, noti::NP_LOGIN}));
    EXPECT_EQ(RecordOf("noti_logins", 2).size(), 2u);
}

} // namespace

// The member's data: asked for after the sign-in as the main window asks, it fills the box tree
// (a group heading, then the member's boxes in the posting pages' numbering), the linked boxes,
// the unread list and every badge.
TEST_F(ServiceTest, TheMembersDataAnswersTheBoxTreeAndUnreadRequests)
{
    StartService({"--member-data", "1"});
    if (!NotiPortsBound())
        GTEST_SKIP() << "the fixed ports are taken";
    MakeConnection();
    ASSERT_TRUE(connection_->Connect(endpoints_.notiServer, kMember, kPassword));
    ASSERT_TRUE(PumpUntil(1));
    for (noti::PacketType type : {noti::NP_BOX_TREE, noti::NP_UNREAD_LIST}) {
        CSendPacket request(type);
        request.AddNumber(1001);
        ASSERT_TRUE(connection_->Send(request));
    }
    ASSERT_TRUE(PumpUntil(4));
    EXPECT_EQ(queue_.Types(), (std::vector<win::LONG>{noti::NP_LOGIN, noti::NP_BOX_TREE, noti::NP_BOX_LIST,
                                                      noti::NP_UNREAD_LIST}));
    EXPECT_EQ(queue_.Take(0)->Items().size(), 6u); // counters of kinds 0 to 4 and 6
    EXPECT_EQ(queue_.Take(1)->Items(), (std::vector<CRecvPacket::Item>{
                                           {"G1", "내 준트"}, {"1", "기본 준트"}, {"2", "여행 준트"}, {"3", "요리 준트"}}));
    const auto linked = queue_.Take(2)->Items();
    ASSERT_EQ(linked.size(), 3u);
    EXPECT_EQ(linked[0], (CRecvPacket::Item{"1", "2002", "501", "친구의 제주도 여행기", "1"}));
    EXPECT_EQ(queue_.Take(3)->Items(), (std::vector<CRecvPacket::Item>{{"501", "2002", "친구의 제주도 여행기"}}));
}
