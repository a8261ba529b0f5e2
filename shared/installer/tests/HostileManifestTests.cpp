#include "InstallerTestFixture.h"

#include <shared/installer/CWebInstaller.h>

namespace installertest {
namespace {

// A manifest that must be refused whole: the run answers 0 and nothing is written.
struct HostileCase {
    const char* label;
    std::string manifest; // hosted as the manifest; empty: the address below is used as it is
    std::string address = "";
};

std::string OneFile(const std::string& name, const std::string& folder, const std::string& source = "PAYLOAD")
{
    return ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"",
                        {{name, folder, source, 1, 7, "1.0.0.1"}});
}

class HostileManifestTest : public InstallerTest {
protected:
    std::string WithPayload(std::string text) const
    {
        std::string payload = Url("/zdownload/payload.dll");
        for (std::size_t at = text.find("PAYLOAD"); at != std::string::npos; at = text.find("PAYLOAD", at))
            text.replace(at, 7, payload);
        return text;
    }
};

TEST_F(HostileManifestTest, RefusedWithoutWritingAnything)
{
    HostFile("payload.dll", "payload");
    server_.Get("/huge.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(0x100000010ull, "text/xml",
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    });
    Listen();
    std::vector<HostileCase> cases = {
        {"traversal in Name", OneFile("..\\..\\evil.dll", "[PROGRAM FILES]\\Zunt")},
        {"dot-dot Name", OneFile("..", "[PROGRAM FILES]\\Zunt")},
        {"separator in Name", OneFile("sub/evil.dll", "[PROGRAM FILES]\\Zunt")},
        {"drive in Name", OneFile("C:evil.dll", "[PROGRAM FILES]\\Zunt")},
        {"wildcard in Name", OneFile("*.dll", "[PROGRAM FILES]\\Zunt")},
        {"absolute folder", OneFile("evil.dll", "C:\\Evil")},
        {"Linux root folder", OneFile("evil.dll", "Z:\\tmp")},
        {"rooted folder", OneFile("evil.dll", "\\Evil")},
        {"traversal in folder", OneFile("evil.dll", "[PROGRAM FILES]\\..\\..\\Evil")},
        {"second token in folder", OneFile("evil.dll", "[PROGRAM FILES]\\x[WINDOWS]")},
        {"no folder", OneFile("evil.dll", "")},
        {"file address", OneFile("evil.dll", "[PROGRAM FILES]\\Zunt", "file:///etc/passwd")},
        {"host after a backslash", OneFile("evil.dll", "[PROGRAM FILES]\\Zunt", "http://127.0.0.1:1\\@127.0.0.2:2/a.dll")},
        {"engine's temporary name", OneFile("~zdl-0123456789abcdef.partial", "[PROGRAM FILES]\\Zunt")},
        {"negative Size",
         ManifestText("Name=\"Zunt\"", {{"a.dll", "[PROGRAM FILES]\\Zunt", "PAYLOAD", 0, -1, "1"}})},
        {"bad digest text",
         ManifestText("Name=\"Zunt\"", {{"a.dll", "[SYSTEM]", "PAYLOAD", 1, 7, "1", "<SHA256>xyz</SHA256>"}})},
        {"separator in package", ManifestText("Name=\"..\\..\\Run\"", {{"a.dll", "[SYSTEM]", "PAYLOAD", 0, 7, "1"}})},
        {"absolute DefaultFolder",
         ManifestText("Name=\"Zunt\" DefaultFolder=\"C:\\Evil\"", {{"a.dll", "[APPLICATION]", "PAYLOAD", 0, 7, "1"}})},
        {"application without DefaultFolder",
         ManifestText("Name=\"Zunt\"", {{"a.dll", "[APPLICATION]", "PAYLOAD", 0, 7, "1"}})},
        {"broken XML", "<ZuntUpdateFiles Name=\"Zunt\"><File><Name>a.dll</Name></Fil></ZuntUpdateFiles>"},
        {"no root", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n"},
        {"another root", "<UpdateFiles Name=\"Zunt\"/>"},
        {"empty body", ""},
        {"not found", "", "/zdownload/missing.xml"},
        {"huge Content-Length", "", "/huge.xml"},
    };
    const std::vector<std::string> before = PrefixFiles();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string address = cases[i].address;
        if (address.empty()) {
            address = "/zdownload/hostile" + std::to_string(i) + ".xml";
            HostFile("hostile" + std::to_string(i) + ".xml", WithPayload(cases[i].manifest));
        }
        CWebInstaller engine;
        engine.SetUpdateHost(Base());
        engine.SetManifestUrl(Url(address));
        EXPECT_EQ(engine.Run(), 0) << cases[i].label;
        EXPECT_EQ(engine.Records(), nullptr) << cases[i].label;
        EXPECT_EQ(PrefixFiles(), before) << cases[i].label;
        EXPECT_FALSE(MachineKeyExists("SOFTWARE\\Orvane\\Zunt\\WebInstaller")) << cases[i].label;
        EXPECT_FALSE(std::filesystem::exists(Local("C:\\Evil"))) << cases[i].label;
        EXPECT_FALSE(std::filesystem::exists("/tmp/evil.dll")) << cases[i].label;
    }
    EXPECT_EQ(Requests("/zdownload/payload.dll"), 0);
}

} // namespace
} // namespace installertest
