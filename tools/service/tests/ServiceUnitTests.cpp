#include <tools/service/NotiServer.h>
#include <tools/service/ServiceCore.h>
#include <tools/service/ServiceOptions.h>
#include <tools/service/ServiceRecord.h>
#include <tools/service/WirePacket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using service::ServiceOptions;

bool Parse(std::vector<std::string> arguments, ServiceOptions* options, std::string* error)
{
    arguments.insert(arguments.begin(), "zunt-service");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    return service::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(ServiceOptions, CommandLineAndConfigFile)
{
    char folder[] = "/tmp/service-options-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string config = std::string(folder) + "/service.conf";
    std::ofstream(config) << "# accounts\naccount=kim:se:cret\nservice-number=77\nhome-name=kimshome\n";
    ServiceOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--web-port", "8080", "--noti-ports", "1863,80", "--config", config, "--account", "lee:pw"},
                      &options, &error))
        << error;
    std::filesystem::remove_all(folder);
    EXPECT_EQ(options.webPort, 8080);
    EXPECT_EQ(options.notiPorts, (std::vector<int>{1863, 80}));
    EXPECT_EQ(options.accounts.at("kim"), "se:cret");
    EXPECT_EQ(options.accounts.at("lee"), "pw");
    EXPECT_EQ(options.serviceNumber, 77);
    EXPECT_EQ(options.homeName, "kimshome");
}

TEST(ServiceOptions, WrongOptionsAreRefused)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--web-address", "0.0.0.0"}, // loopback only
        {"--noti-ports", "80,x"},
        {"--account", "nocolon"},
        {"--bogus", "1"},
        {"--web-port"},
        {"--config", "/nonexistent/file"},
    };
    for (const auto& arguments : cases) {
        ServiceOptions options;
        std::string error;
        EXPECT_FALSE(Parse(arguments, &options, &error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(WirePacket, ItemsEndEachWithALineFeed)
{
    EXPECT_EQ(service::JoinBody({"-", "2"}, {{"0", "p", "1"}, {"2", "", "4"}}), "-\n2\n0\x1Bp\x1B" "1\n2\x1B\x1B" "4\n");
    EXPECT_EQ(service::JoinBody({"a", "b"}, {}), "a\nb");
}

TEST(WirePacket, DecoderCutsPacketsFromAnyPiecesAndSkipsGarbage)
{
    const std::string stream = "xx" + service::EncodePacket(25, "42") + service::EncodePacket(1, "id\nHEX");
    service::WireDecoder decoder;
    std::vector<service::WirePacket> packets;
    for (char c : stream) {
        decoder.Feed(&c, 1);
        service::WirePacket packet;
        while (decoder.Next(&packet))
            packets.push_back(packet);
    }
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].type, 25);
    EXPECT_EQ(packets[0].body, "42");
    EXPECT_EQ(service::SplitLines(packets[1].body), (std::vector<std::string>{"id", "HEX"}));
}

TEST(WirePacket, OwnTextsGoOutInCp949)
{
    // "준트홈": three syllables, two CP949 bytes each.
    EXPECT_EQ(service::ToWireText("\xEC\xA4\x80\xED\x8A\xB8\xED\x99\x88"), "\xC1\xD8\xC6\xAE\xC8\xA8");
    EXPECT_EQ(service::ToWireText("home"), "home");
}

TEST(ServiceRecord, ReceivedBytesAreKeptAsTextsThatTellThemBack)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xEC\xA4\x80", "\xEC\xA4\x80"},                 // Korean in UTF-8 passes
        {"a\\b", "a\\\\b"},                               // a backslash is doubled
        {"\xFF\xFE", "\\xff\\xfe"},                       // bytes that are no UTF-8
        {"\xC1\xD8", "\\xc1\\xd8"},                       // CP949 is not UTF-8
        {"\xEC\xA4", "\\xec\\xa4"},                       // a sequence cut short
        {"\xC0\x80", "\\xc0\\x80"},                       // an overlong form
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},              // a surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)}, // JSON escapes control bytes itself
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(service::JsonSafeText(bytes), text) << bytes;

    // Every text of an entry, keys and nested ones too, so the record always writes out.
    service::ServiceRecord record;
    record.Add("noti_logins", {{"password", "\xFF"}, {"fields", {"ok", "\x80"}}, {"\xFE", 1}});
    std::string dumped;
    ASSERT_NO_THROW(dumped = record.Snapshot().dump());
    EXPECT_EQ(dumped, R"({"noti_logins":[{"\\xfe":1,"fields":["ok","\\x80"],"password":"\\xff"}]})");
}

// A loopback port free just now.
int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(s);
    return ok ? ntohs(address.sin_port) : 0;
}

int Connect(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Sockets of this machine's IPv4 table on the local port in CLOSE_WAIT: the peer closed, this
// end did not.
int HalfClosed(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const std::size_t colon = local.find(':');
        if (colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port && state == "08")
            ++count;
    }
    return count;
}

// A notification connection its client closed is closed by the server too: however many come and
// go, none is left half open, and none is counted as a connection.
TEST(NotiServer, ClosesTheConnectionsItsClientsClosed)
{
    ServiceOptions options;
    const int port = FreePort();
    ASSERT_GT(port, 0);
    options.notiPorts = {port};
    service::ServiceRecord record;
    service::NotiServer server(options, record);
    ASSERT_EQ(server.Start(), std::vector<int>{port});
    for (int i = 0; i < 100; ++i) {
        const int s = Connect(port);
        ASSERT_GE(s, 0);
        close(s);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((HalfClosed(port) > 0 || server.ConnectionCount() > 0) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(HalfClosed(port), 0);
    EXPECT_EQ(server.ConnectionCount(), 0);
    // One still open is served and closed by the server's own hand.
    const int open = Connect(port);
    ASSERT_GE(open, 0);
    while (server.ConnectionCount() < 1 && std::chrono::steady_clock::now() < limit + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.DisconnectAll(), 1);
    char byte = 0;
    EXPECT_EQ(recv(open, &byte, 1, 0), 0);
    close(open);
    server.Stop();
}

// The pages a member's browser is sent to, on a server of their own: each must be served, and a
// stored post must come up with what was stored, every text of it as text.
TEST(ServicePages, TheMembersPagesAndAStoredPostShowWhatTheyAreAbout)
{
    ServiceOptions options;
    options.homeName = "준트 데모";
    service::ServiceRecord record;
    httplib::Server server;
    service::RegisterWebRoutes(server, options, record);
    service::RegisterPostingRoutes(server, options, record);
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    httplib::Client client("127.0.0.1", port);

    const httplib::Params form = {{"form", "createForm"}, {"scrap", "url"}, {"boxID", "2"},
                                  {"title", "가을 <b>항구</b> 산책"}, {"address", "http://127.0.0.1/samples/article.html"},
                                  {"content", "http://127.0.0.1/samples/article.html"}, {"memo", "다시 가 볼 곳"}};
    const httplib::Result stored = client.Post("/boxitem/post.do?action=store", form);
    ASSERT_TRUE(stored);
    const std::string view = stored->get_header_value("Location");
    ASSERT_NE(view.find("postID="), std::string::npos) << view;
    const std::string id = view.substr(view.find("postID=") + 7);

    struct Case {
        std::string path;
        int status;
        std::vector<std::string> holds; // texts the page holds
        std::vector<std::string> lacks;
    };
    const Case cases[] = {
        // The badges of the day and the member's own page (the path with the home name).
        {"/%EC%A4%80%ED%8A%B8%20%EB%8D%B0%EB%AA%A8/today", 200, {"<title>준트 데모 - 오늘</title>", "오늘 새 글"}, {}},
        {"/%EC%A4%80%ED%8A%B8%20%EB%8D%B0%EB%AA%A8", 200, {"<title>준트 데모</title>", "방명록"}, {}},
        {"/someone/today", 404, {}, {}},
        // The post: its title as the window's, escaped; its fields for the page's script to show
        // as text, the box by its name.
        {"/boxitem/view.do?postID=" + id, 200,
         {"<title>가을 &lt;b&gt;항구&lt;/b&gt; 산책 - 내 준트</title>", "다시 가 볼 곳", "samples/article.html", "\\\"box\\\":\\\"여행 준트\\\""},
         {"<b>항구", "담은 글 " + id + "<"}},
        {"/boxitem/view.do?postID=999", 404, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const httplib::Result answer = client.Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        for (const std::string& text : c.holds)
            EXPECT_NE(answer->body.find(text), std::string::npos) << text << " in " << answer->body;
        for (const std::string& text : c.lacks)
            EXPECT_EQ(answer->body.find(text), std::string::npos) << text;
    }
    server.stop();
    serving.join();
}

} // namespace
