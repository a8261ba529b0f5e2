#include <tools/service/ServiceOptions.h>
#include <tools/service/ServiceRecord.h>
#include <tools/service/WirePacket.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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

} // namespace
