/*
 * Runs the CWebInstaller engine end to end against local HTTP hosts and a prefixed file system and
 * registry, then checks what lands on disk, in the per-file install records and in the
 * registration count. Most tests host files and a manifest through the InstallerTest fixture and
 * call Listen before the engine runs. They then inspect files under Installed() and values under
 * RecordKey. InstallerRunTest loads both component builds in SetUp and wraps one notifier run in
 * RunNotifier; RegistrationTrustTest and SignedUpdateTest build on it for registration and
 * signature rules. Handlers that stream slowly watch the shared stopping_ flag, so they end once a
 * test sets it.
 */
#include "InstallerTestFixture.h"

#include <shared/installer/CWebInstaller.h>
#include <shared/installer/InstallRecord.h>
#include <shared/installer/ManifestRules.h>
#include <shared/installer/ManifestSignature.h>
#include <tools/service/update/PackageSigner.h>

#include <platform/base/Errors.h>
#include <platform/net/Internet.h>
#include <platform/registry/Registry.h>

#include <openssl/sha.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/SlowHost.h>
#include <tests/support/Slowdown.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace installertest {
namespace {

// Returns the SHA-256 of bytes as 64 lowercase hex digits. Tests use it to fill <SHA256> elements
// with either the served bytes' digest or, using v2_, a digest the served bytes do not have.
std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        // The high four bits come first, then the low four, so each digest byte yields exactly two
        // characters: 0xA7 gives "a" then "7".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// Fixture for one-run install scenarios. It holds both component builds, builds the install folder
// and record key paths, and owns the stopping_ flag read by streaming handlers that may still run
// when a test body returns.
class InstallerRunTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        // Both builds are read once per test, so each check compares installed bytes with exactly
        // what was hosted.
        v1_ = ReadBinary(COMPONENT_V1_PATH);
        v2_ = ReadBinary(COMPONENT_V2_PATH);
    }

    // Hosts manifest at the notifier path, then runs a default engine against Base(). In these
    // tests 1 means the install completed, 0 means a refusal that wrote nothing, and negative or
    // INET/E_ codes mean failure.
    int RunNotifier(const std::string& manifest)
    {
        HostManifest(manifest);
        CWebInstaller engine;
        engine.SetUpdateHost(Base());
        engine.SetManifestUrl(kNotifierManifestPath);
        return engine.Run();
    }

    // Matches [PROGRAM FILES]\Zunt, the DefaultFolder most manifests here name and the path
    // several tests store under kTivaroPathValue.
    std::string Installed() const { return ProgramFiles() + "\\Zunt"; }
    // Registry path of a file's install record: kWebInstallerKeyPath, then the product name, then
    // the file name. The tests read its Version and DownloadTime values.
    std::string RecordKey(const std::string& name) const { return kWebInstallerKeyPath + std::string("Zunt\\") + name; }

    std::string v1_;
    std::string v2_;
    // Set at the end of tests whose content providers sleep between bytes. Handlers still running
    // on server threads then return false and close their streams.
    std::atomic<bool> stopping_{false};
};

// Two files reach an empty prefix: both are written, one registration is counted, and each file
// gets a record carrying its manifest version.
TEST_F(InstallerRunTest, FirstInstallIntoAnEmptyPrefix)
{
    HostFile("files/ZuntComp.dll", v1_);
    HostFile("files/readme.txt", "hello");
    Listen();
    // The entry's values are name, target folder, source, type, size and version. The size must
    // equal the hosted length, here the whole v1_ build.
    FileEntry component{"ZuntComp.dll",   "[APPLICATION]", Url("/zdownload/files/ZuntComp.dll"), 1,
                        long(v1_.size()), "1.0.0.1"};
    // The readme's folder is written out in full rather than through [APPLICATION], so it lands in
    // a doc subfolder of Installed().
    FileEntry readme{"readme.txt", "[PROGRAM FILES]\\Zunt\\doc", Url("/zdownload/files/readme.txt"), 0, 5, "1"};
    EXPECT_EQ(RunNotifier(ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", {component, readme})),
              1);
    EXPECT_EQ(ReadLocal(Installed() + "\\ZuntComp.dll"), v1_);
    EXPECT_EQ(ReadLocal(Installed() + "\\doc\\readme.txt"), "hello");
    EXPECT_EQ(Registrations(), 1u);
    EXPECT_EQ(MachineValues(RecordKey("ZuntComp.dll"))["Version"], Text("1.0.0.1"));
    EXPECT_EQ(MachineValues(RecordKey("readme.txt"))["Version"], Text("1"));
}

TEST_F(InstallerRunTest, ALinkInAFilesPlaceIsNeitherWrittenThroughNorRegistered)
{
    // The library's place holds a link to a file elsewhere: the path resolves out of its folder.
    HostFile("files/ZuntComp.dll", v1_);
    Listen();
    // The link's target is created first, and the install folder is made before the link, because
    // create_symlink does not create parent folders.
    WriteLocal("C:\\victim\\lib.dll", "victim");
    std::filesystem::create_directories(Local(Installed()));
    std::filesystem::create_symlink(Local("C:\\victim\\lib.dll"), Local(Installed() + "\\ZuntComp.dll"));
    FileEntry component{"ZuntComp.dll",   "[APPLICATION]", Url("/zdownload/files/ZuntComp.dll"), 1,
                        long(v1_.size()), "1.0.0.1"};
    EXPECT_EQ(RunNotifier(ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", {component})),
              win::E_ACCESSDENIED);
    EXPECT_EQ(ReadLocal("C:\\victim\\lib.dll"), "victim");
    // The link itself stays in place: it is neither written through nor replaced by a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(Local(Installed() + "\\ZuntComp.dll")));
    EXPECT_EQ(Registrations(), 0u);
    EXPECT_FALSE(MachineKeyExists(RecordKey("ZuntComp.dll")));
}

// The same first install, from the service stand-in program serving the host folder.
TEST_F(InstallerRunTest, FirstInstallFromTheServiceProgram)
{
    HostFile("files/ZuntComp.dll", v1_);
    // Port 0 lets the service pick free ports. It reports them on its first output line, and the
    // web port is read from there.
    testsupport::ChildProcess service({ZUNT_SERVICE_PROGRAM, "--web-port", "0", "--noti-ports", "0",
                                       "--update-folder", host_folder_.string()});
    std::string ready = service.FirstLine();
    auto web = ready.find("\"web\":");
    ASSERT_NE(web, std::string::npos) << ready;
    // atoi reads the digits after the six characters of "web": and stops at the first non-digit,
    // so "web":51234, yields 51234. Setting port_ points the fixture's addresses at the service.
    port_ = std::atoi(ready.c_str() + web + 6);
    ASSERT_GT(port_, 0);
    FileEntry component{"ZuntComp.dll",   "[APPLICATION]", Url("/zdownload/files/ZuntComp.dll"), 1,
                        long(v1_.size()), "1.0.0.1"};
    EXPECT_EQ(RunNotifier(ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", {component})), 1);
    EXPECT_EQ(ReadLocal(Installed() + "\\ZuntComp.dll"), v1_);
    EXPECT_EQ(Registrations(), 1u);
    EXPECT_EQ(MachineValues(RecordKey("ZuntComp.dll"))["Version"], Text("1.0.0.1"));
}

TEST_F(InstallerRunTest, UpdateFetchesOnlyTheFilesThatChanged)
{
    // With equal sizes, size alone cannot tell the builds apart, so the single request for
    // ZuntComp.dll shows that the version is what differs.
    ASSERT_EQ(v1_.size(), v2_.size()) << "the two builds should differ by their version only";
    // With the install path value set, [APPLICATION] entries resolve to Installed().
    SetMachineText(kInstallKeyPath, kTivaroPathValue, Installed());
    WriteLocal(Installed() + "\\ZuntComp.dll", v1_);
    WriteLocal(Installed() + "\\same.txt", "same!");
    WriteLocal(Installed() + "\\grow.txt", "old");
    // A file without a version block is compared by its recorded version, trailing blanks cut.
    SetMachineText(RecordKey("same.txt"), "Version", "3 ");
    HostFile("ZuntComp.dll", v2_);
    HostFile("same.txt", "NEW!!");
    HostFile("grow.txt", "longer");
    Listen();
    // same.txt keeps 5 bytes, and its recorded "3 " matches "3" once trimmed, so it is skipped
    // even though the hosted body differs. grow.txt has no record and lacks the manifest's 6 bytes
    // locally, so it is fetched.
    std::vector<FileEntry> files{
        {"ZuntComp.dll", "[APPLICATION]", Url("/zdownload/ZuntComp.dll"), 1, long(v2_.size()), "2.0.0.3"},
        {"same.txt", "[APPLICATION]", Url("/zdownload/same.txt"), 0, 5, "3"},
        {"grow.txt", "[APPLICATION]", Url("/zdownload/grow.txt"), 0, 6, "1"},
    };
    EXPECT_EQ(RunNotifier(ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", files)), 1);
    EXPECT_EQ(Requests("/zdownload/ZuntComp.dll"), 1);
    EXPECT_EQ(Requests("/zdownload/same.txt"), 0);
    EXPECT_EQ(Requests("/zdownload/grow.txt"), 1);
    EXPECT_EQ(ReadLocal(Installed() + "\\ZuntComp.dll"), v2_);
    // The local "same!" survives, so the hosted "NEW!!" was never read into its place.
    EXPECT_EQ(ReadLocal(Installed() + "\\same.txt"), "same!");
    EXPECT_EQ(ReadLocal(Installed() + "\\grow.txt"), "longer");
    // The unchanged file is recorded again all the same.
    EXPECT_EQ(MachineValues(RecordKey("same.txt"))["Version"], Text("3"));
    EXPECT_EQ(MachineValues(RecordKey("same.txt")).count("DownloadTime"), 1u);
}

// A download that breaks partway keeps the files finished before it, leaves the broken file's old
// bytes and record as they were, and stops the run before later files.
TEST_F(InstallerRunTest, DownloadFailingMidwayLeavesEarlierFilesAndWritesNothingHalf)
{
    SetMachineText(kInstallKeyPath, kTivaroPathValue, Installed());
    WriteLocal(Installed() + "\\second.bin", "old-second");
    SetMachineText(RecordKey("second.bin"), "Version", "old");
    HostFile("first.bin", "first");
    HostFile("third.bin", "third");
    // The handler promises 1000 bytes but writes only 400 on its first call, so the client sees
    // the stream end short of its Content-Length.
    server_.Get("/cut/second.bin", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(1000, "application/octet-stream",
                                      [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          // Any call after the first ends the response; offset is
                                          // 400 by then.
                                          if (offset > 0)
                                              return false;
                                          sink.write(std::string(400, 'n').data(), 400);
                                          return true;
                                      });
    });
    Listen();
    // Files are handled in manifest order: first.bin completes, second.bin breaks, and third.bin
    // is never requested.
    std::vector<FileEntry> files{
        {"first.bin", "[APPLICATION]", Url("/zdownload/first.bin"), 0, 5, "1"},
        {"second.bin", "[APPLICATION]", Url("/cut/second.bin"), 0, 1000, "2", DigestElement(std::string(1000, 'n'))},
        {"third.bin", "[APPLICATION]", Url("/zdownload/third.bin"), 0, 5, "1"},
    };
    // Any negative result passes; the exact code is not checked.
    EXPECT_LT(RunNotifier(ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", files)), 0);
    EXPECT_EQ(ReadLocal(Installed() + "\\first.bin"), "first");
    EXPECT_EQ(ReadLocal(Installed() + "\\second.bin"), "old-second");
    EXPECT_EQ(MachineValues(RecordKey("first.bin"))["Version"], Text("1"));
    // The old record still holds exactly one value, Version "old": nothing was added for the
    // broken download.
    EXPECT_EQ(MachineValues(RecordKey("second.bin")), (std::map<std::string, RegValue>{{"Version", Text("old")}}));
    EXPECT_FALSE(MachineKeyExists(RecordKey("third.bin")));
    EXPECT_EQ(Requests("/zdownload/third.bin"), 0);
    // Listing the whole folder catches a leftover partial download under any name; only the two
    // real files may remain.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Local(Installed())))
        names.push_back(entry.path().filename());
    // directory_iterator order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first.bin", "second.bin"}));
}

// Each answer would once have been installed and recorded as a good download.
TEST_F(InstallerRunTest, OnlyAWhole200BodyOfTheManifestSizeIsInstalled)
{
    // Counts the bytes the flood handler hands to the sink, to show the client stops reading
    // early.
    std::atomic<std::size_t> flood_sent{0};
    // A chunked body with no length: three bytes and done, against a manifest size of 7.
    server_.Get("/bad/short", [](const httplib::Request&, httplib::Response& response) {
        // No Content-Length: the body ends early and says nothing of it.
        response.set_chunked_content_provider("application/octet-stream",
                                              [](std::size_t, httplib::DataSink& sink) {
                                                  sink.write("abc", 3);
                                                  sink.done();
                                                  return true;
                                              });
    });
    server_.Get("/bad/moved", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302; // without Location, so nothing is followed
        response.set_content("<html/>", "text/html");
    });
    // A 204 has no body. With manifest size 0 the digest below is of the empty string, which that
    // empty body matches, so only the status can refuse it.
    server_.Get("/bad/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    server_.Get("/bad/length", [](const httplib::Request&, httplib::Response& response) {
        // A proper 200 with Content-Length 8, where the manifest expects 7.
        response.set_content("abcdefgh", "application/octet-stream");
    });
    server_.Get("/bad/flood", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
            // Each call sends 64 KiB, and the stream would stop only at 64 MiB, far more than any
            // size named here.
            static const std::string piece(64 * 1024, 'f');
            if (offset >= 64u * 1024 * 1024)
                return false;
            flood_sent += piece.size();
            return sink.write(piece.data(), piece.size());
        });
    });
    Listen();
    struct Case {
        const char* path;
        long size;
    } cases[] = {{"/bad/short", 7}, {"/bad/moved", 7}, {"/bad/empty", 0}, {"/bad/length", 7}, {"/bad/flood", 7}};
    for (const Case& c : cases) {
        FileEntry file{"file.bin", "[PROGRAM FILES]\\Zunt", Url(c.path), 0, c.size, "1",
                       DigestElement(std::string(c.size, 'a'))};
        // Each answer ends the run with INET_E_DOWNLOAD_FAILURE and leaves neither the file nor
        // its record.
        EXPECT_EQ(RunNotifier(ManifestText("Name=\"Zunt\"", {file})), win::INET_E_DOWNLOAD_FAILURE) << c.path;
        EXPECT_FALSE(std::filesystem::exists(Local(Installed() + "\\file.bin"))) << c.path;
        EXPECT_FALSE(MachineKeyExists(RecordKey("file.bin"))) << c.path;
    }
    // 16 MiB is a quarter of the full flood. Reaching it would mean the body was read far past the
    // 7 bytes expected.
    EXPECT_LT(flood_sent.load(), 16u * 1024 * 1024) << "the flood is cut off, not read to its end";
    // Without a Size the same short body is whole, as far as anything can tell.
    FileEntry unsized{"file.bin", "[PROGRAM FILES]\\Zunt", Url("/bad/short"), 0, 0, "1", DigestElement("abc")};
    std::string manifest = ManifestText("Name=\"Zunt\"", {unsized});
    // Cutting the 14 characters of <Size>0</Size> leaves the entry with no size, so the three-byte
    // chunked body with its matching digest is accepted.
    manifest.replace(manifest.find("<Size>0</Size>"), 14, "");
    EXPECT_EQ(RunNotifier(manifest), 1);
    EXPECT_EQ(ReadLocal(Installed() + "\\file.bin"), "abc");
    // The flood handler captures flood_sent by reference, so the server is stopped while this
    // body's locals still exist.
    StopServer();
}

// A byte now and then never lets the silence time-out fire; the deadline ends the request all the
// same, so the notifier's window is not held for as long as the host likes.
TEST_F(InstallerRunTest, DeadlineEndsADrippingHost)
{
    // A 300 ms per-request deadline. The drip sends one byte per 100 ms, so the 20-byte file alone
    // would need about 2 s.
    SetMachineValue(kInstallKeyPath, kRequestDeadlineValue, 300);
    // The manifest names the server's port, so it is written once the server runs: under a lock,
    // of which each request takes a copy of its own to drip. Shared with the handlers, which may
    // outlive this body until the server stops.
    struct Text {
        std::mutex lock;
        std::string text;
    };
    auto manifest = std::make_shared<Text>();
    auto data = std::make_shared<Text>();
    data->text.assign(20, 'd');
    // Builds a handler that serves a snapshot of shared one byte at a time. Copying under the lock
    // lets the manifest text be set after registration while requests may be reading it.
    auto drip = [this](std::shared_ptr<Text> shared) {
        return [this, shared](const httplib::Request&, httplib::Response& response) {
            // The snapshot is held by shared_ptr because the content provider runs after the
            // handler returns and must still own its bytes.
            auto text = std::make_shared<std::string>();
            {
                std::lock_guard guard(shared->lock);
                *text = shared->text;
            }
            response.set_content_provider(text->size(), "application/octet-stream",
                                          [this, text](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // stopping_ lets streams still open when the test
                                              // ends finish at once instead of sleeping on.
                                              if (offset >= text->size() || stopping_)
                                                  return false;
                                              std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                              return sink.write(text->data() + offset, 1);
                                          });
        };
    };
    // The dripped manifest is one case. In the other, the manifest is served whole from
    // kNotifierManifestPath and only the file drips.
    server_.Get("/drip/manifest.xml", drip(manifest));
    server_.Get("/drip/file.bin", drip(data));
    Listen();
    FileEntry file{"file.bin", "[PROGRAM FILES]\\Zunt", Url("/drip/file.bin"), 0, 20, "1", DigestElement(data->text)};
    // The manifest names Url() with the listening port, so it can only be built after Listen.
    const std::string manifest_text = ManifestText("Name=\"Zunt\"", {file});
    {
        std::lock_guard guard(manifest->lock);
        manifest->text = manifest_text;
    }
    HostManifest(manifest_text);
    struct Case {
        const char* address;
        int result;
    } cases[] = {{"/drip/manifest.xml", 0}, {kNotifierManifestPath, win::INET_E_DOWNLOAD_FAILURE}};
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        CWebInstaller engine;
        engine.SetUpdateHost(Base());
        engine.SetManifestUrl(c.address);
        EXPECT_EQ(engine.Run(), c.result) << c.address;
        // Both runs must end under 2 s, while the file's drip alone would take 20 × 100 ms = 2 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.address;
    }
    // Only the second case reached the file; the first never got a manifest to follow.
    EXPECT_EQ(Requests("/drip/file.bin"), 1);
    EXPECT_FALSE(std::filesystem::exists(Local(Installed() + "\\file.bin")));
    // The manifest is asked for once a run.
    EXPECT_EQ(Requests("/drip/manifest.xml"), 1);
    EXPECT_EQ(Requests(kNotifierManifestPath), 1);
    // Lets dripping handlers still on server threads return at their next byte.
    stopping_ = true;
}

// Makes the client's silence time-outs of the sessions opened meanwhile this short, as a
// stand-in for its defaults, which are far longer than a test; the defaults come back after.
class ShortSilenceTimeouts {
public:
    // Saves each of the three timeouts and sets it to timeout_ms. The null handle sets
    // process-wide options, which sessions opened afterwards take up.
    explicit ShortSilenceTimeouts(win::DWORD timeout_ms)
    {
        for (Saved& saved : saved_) {
            // size is reset for each option because InternetQueryOption both reads and writes it.
            win::DWORD size = sizeof saved.value;
            EXPECT_TRUE(win::InternetQueryOption(nullptr, saved.option, &saved.value, &size));
            EXPECT_TRUE(win::InternetSetOption(nullptr, saved.option, &timeout_ms, sizeof timeout_ms));
        }
    }
    // Puts the saved values back, so later tests get the defaults again.
    ~ShortSilenceTimeouts()
    {
        for (Saved& saved : saved_)
            win::InternetSetOption(nullptr, saved.option, &saved.value, sizeof saved.value);
    }
    // A copy would restore the same saved values a second time.
    ShortSilenceTimeouts(const ShortSilenceTimeouts&) = delete;
    ShortSilenceTimeouts& operator=(const ShortSilenceTimeouts&) = delete;

private:
    struct Saved {
        win::DWORD option;
        win::DWORD value;
    };
    // The connect, send and receive timeouts. The zeros are overwritten by the constructor's
    // queries.
    Saved saved_[3] = {{win::INTERNET_OPTION_CONNECT_TIMEOUT, 0},
                       {win::INTERNET_OPTION_SEND_TIMEOUT, 0},
                       {win::INTERNET_OPTION_RECEIVE_TIMEOUT, 0}};
};

// A host that takes the connection and never answers holds the request until the deadline, and
// no shorter silence time-out of the client ends it before: the setting is what bounds each
// request, for the manifest and for a file alike.
TEST_F(InstallerRunTest, SilentHostIsWaitedForUntilTheDeadline)
{
    // A 1.5 s deadline against 100 ms silence timeouts: if the short timeouts ended requests, a
    // run would finish well under kDeadlineMs.
    constexpr win::DWORD kDeadlineMs = 1500;
    SetMachineValue(kInstallKeyPath, kRequestDeadlineValue, kDeadlineMs);
    // Accepts connections and never answers; Connections() counts them.
    testsupport::SlowHost silent(testsupport::SlowHost::Kind::Silent);
    const std::string data = "abc";
    // The file's source is on the silent host, so the second case reaches that host only after
    // reading the manifest from Base().
    HostManifest(ManifestText("Name=\"Zunt\"", {{"file.bin", "[PROGRAM FILES]\\Zunt", silent.Base() + "/file.bin", 0,
                                                 3, "1", DigestElement(data)}}));
    Listen();
    ShortSilenceTimeouts timeouts(100);
    struct Case {
        std::string host;
        const char* address;
        int result;
    } cases[] = {{silent.Base(), "/zdownload/silent.xml", 0},
                 {Base(), kNotifierManifestPath, win::INET_E_DOWNLOAD_FAILURE}};
    for (const Case& c : cases) {
        const int connections = silent.Connections();
        auto start = std::chrono::steady_clock::now();
        CWebInstaller engine;
        engine.SetUpdateHost(c.host);
        engine.SetManifestUrl(c.address);
        EXPECT_EQ(engine.Run(), c.result) << c.address;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(kDeadlineMs)) << c.address;
        // The upper bound is the deadline plus 3 s, scaled by kSlowdown to leave room on slow
        // machines.
        EXPECT_LT(took, std::chrono::milliseconds(kDeadlineMs) + std::chrono::seconds(3) * testsupport::kSlowdown)
            << c.address;
        // Exactly one new connection per run, so the request is not retried after the deadline.
        EXPECT_EQ(silent.Connections(), connections + 1) << c.address;
    }
    EXPECT_FALSE(std::filesystem::exists(Local(Installed() + "\\file.bin")));
}

// A run killed during a download leaves its one partial file, named as the engine's own; the next
// run removes it, and the folder holds the installed files alone.
TEST_F(InstallerRunTest, KilledRunLeavesOnePartialFileThatTheNextRunRemoves)
{
    // slow selects the byte-at-a-time stream for the child that is killed. Once cleared, the whole
    // body is served at once for the second run.
    std::atomic<bool> slow{true};
    // Set when the first byte is handed over, which means the child has begun its download.
    std::atomic<bool> sending{false};
    const std::string data(20, 'k');
    server_.Get("/kill/file.bin", [&](const httplib::Request&, httplib::Response& response) {
        if (!slow) {
            response.set_content(data, "application/octet-stream");
            return;
        }
        response.set_content_provider(data.size(), "application/octet-stream",
                                      [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (stopping_ || offset >= data.size())
                                              return false;
                                          // The first byte goes out at once so the child starts
                                          // writing. Later bytes wait 50 ms each, so the 20 bytes
                                          // would take about 950 ms.
                                          if (offset > 0)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                          sending = true;
                                          return sink.write(data.data() + offset, 1);
                                      });
    });
    SetMachineText(kInstallKeyPath, kTivaroPathValue, Installed());
    Listen();
    FileEntry file{"file.bin", "[APPLICATION]", Url("/kill/file.bin"), 0, 20, "1", DigestElement(data)};
    std::string manifest = ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", {file});
    HostManifest(manifest);
    auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Local(Installed())))
            found.push_back(entry.path().filename());
        return found;
    };
    win::RegCloseDatabaseForTests();
    {
        // The test program itself runs the engine (the disabled case below), and is killed.
        testsupport::ChildProcess child({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                         "--gtest_filter=InstallerChild.DISABLED_RunsTheNotifierEngine"},
                                        {"INSTALLER_CHILD_HOST=" + Base(), "INSTALLER_CHILD_PREFIX=" + std::string(std::getenv("ZUNT_PREFIX"))});
        // Waits up to 10 s for the child to reach the download, so the kill lands mid-stream.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!sending && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        child.Kill();
    }
    // If no byte had been sent, the kill could have come before any download began, and the
    // leftover check would prove nothing.
    ASSERT_TRUE(sending);
    std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 1u);
    // The one leftover carries the engine's partial-file naming, not the final file.bin.
    EXPECT_TRUE(IsPartialFileName(left[0])) << left[0];
    // From here on the handler answers with the full body at once.
    slow = false;
    EXPECT_EQ(RunNotifier(manifest), 1);
    // The second run removed the partial file, and only file.bin remains.
    EXPECT_EQ(names(), (std::vector<std::string>{"file.bin"}));
    EXPECT_EQ(ReadLocal(Installed() + "\\file.bin"), data);
    stopping_ = true;
    StopServer();
}

// The child of the test above: one notifier run in the prefix and on the host it is given. A test
// program starts in a session of its own, so the parent's prefix is named to it.
TEST(InstallerChild, DISABLED_RunsTheNotifierEngine)
{
    const char* host = std::getenv("INSTALLER_CHILD_HOST");
    const char* prefix = std::getenv("INSTALLER_CHILD_PREFIX");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(prefix, nullptr);
    // Overwriting this process's ZUNT_PREFIX makes the engine work in the parent's prefix, which
    // the parent then lists.
    setenv("ZUNT_PREFIX", prefix, 1);
    CWebInstaller engine;
    engine.SetUpdateHost(host);
    engine.SetManifestUrl(kNotifierManifestPath);
    // The result is not checked, because the parent kills this process during the download.
    engine.Run();
}

TEST_F(InstallerRunTest, InstallationFolderTakesFilesUnlessTypeAsksForTheirOwn)
{
    SetMachineText(kInstallKeyPath, kTivaroPathValue, "C:\\Inst");
    HostFile("plain.txt", "plain");
    HostFile("own.txt", "own");
    Listen();
    // plain.txt is type 0 and goes to the install path C:\Inst despite its folder; own.txt is type
    // 4 and keeps [PROGRAM FILES]\Other.
    std::vector<FileEntry> files{
        {"plain.txt", "[PROGRAM FILES]\\Other", Url("/zdownload/plain.txt"), 0, 5, "1"},
        {"own.txt", "[PROGRAM FILES]\\Other", Url("/zdownload/own.txt"), 4, 3, "1"},
    };
    EXPECT_EQ(RunNotifier(ManifestText("Name=\"Zunt\"", files)), 1);
    EXPECT_EQ(ReadLocal("C:\\Inst\\plain.txt"), "plain");
    EXPECT_EQ(ReadLocal(ProgramFiles() + "\\Other\\own.txt"), "own");
    EXPECT_FALSE(std::filesystem::exists(Local(ProgramFiles() + "\\Other\\plain.txt")));
    // A second run finds both where it put them and fetches nothing.
    EXPECT_EQ(RunNotifier(ManifestText("Name=\"Zunt\"", files)), 1);
    // One request per file across both runs, so the second run found each file at its resolved
    // place.
    EXPECT_EQ(Requests("/zdownload/plain.txt"), 1);
    EXPECT_EQ(Requests("/zdownload/own.txt"), 1);
}

TEST_F(InstallerRunTest, FileThatCannotBeReplacedKeepsItsOldRecord)
{
    SetMachineText(kInstallKeyPath, kTivaroPathValue, Installed());
    WriteLocal(Installed() + "\\locked.bin", "old");
    // Removing owner write makes replacing the file fail, and the run returns a negative result.
    std::filesystem::permissions(Local(Installed() + "\\locked.bin"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    SetMachineText(RecordKey("locked.bin"), "Version", "old");
    HostFile("locked.bin", "newer");
    Listen();
    FileEntry locked{"locked.bin", "[APPLICATION]", Url("/zdownload/locked.bin"), 0, 5, "2"};
    EXPECT_LT(RunNotifier(ManifestText("Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", {locked})), 0);
    EXPECT_EQ(ReadLocal(Installed() + "\\locked.bin"), "old");
    // The record is unchanged: Version is still "old" and no other values were added.
    EXPECT_EQ(MachineValues(RecordKey("locked.bin")), (std::map<std::string, RegValue>{{"Version", Text("old")}}));
}

// Registering runs the library's code; these decide whether a downloaded library may.
class RegistrationTrustTest : public InstallerRunTest {
protected:
    // Installs one type-1 library of v1_'s size from source, with extra appended to the entry.
    // name is a parameter so each case can write its own file.
    int Install(const std::string& source, const std::string& extra, const std::string& name = "ZuntComp.dll")
    {
        FileEntry component{name, "[PROGRAM FILES]\\Zunt", source, 1, long(v1_.size()), "1.0.0.1", extra};
        return RunNotifier(ManifestText("Name=\"Zunt\"", {component}));
    }
};

TEST_F(RegistrationTrustTest, OnlyTheUpdateHostsOwnLibraryRuns)
{
    HostFile("ZuntComp.dll", v1_);
    Listen();
    // A matching digest is installed and registered. A wrong digest gives kBadDigest and writes
    // nothing. The same bytes fetched through localhost instead of the update host's address are
    // installed but not registered.
    struct Case {
        const char* name; // each its own file, so that the cases do not meet
        std::string source;
        std::string extra;
        int result;
        bool installed;
        win::DWORD registrations;
    } cases[] = {
        {"matching.dll", Url("/zdownload/ZuntComp.dll"), "<SHA256>" + Sha256Hex(v1_) + "</SHA256>", 1, true, 1},
        {"mismatch.dll", Url("/zdownload/ZuntComp.dll"), "<SHA256>" + Sha256Hex(v2_) + "</SHA256>", kBadDigest,
         false, 0},
        // The same server under another name is another origin: installed, not run.
        {"other-host.dll", "http://localhost:" + std::to_string(port_) + "/zdownload/ZuntComp.dll", "", 1, true, 0},
    };
    for (const Case& c : cases) {
        win::DWORD before = Registrations();
        EXPECT_EQ(Install(c.source, c.extra, c.name), c.result) << c.name;
        EXPECT_EQ(std::filesystem::exists(Local(Installed() + "\\" + c.name)), c.installed) << c.name;
        EXPECT_EQ(MachineKeyExists(RecordKey(c.name)), c.installed) << c.name;
        // Registrations are compared as a difference, since earlier cases in the loop add to the
        // count.
        EXPECT_EQ(Registrations() - before, c.registrations) << c.name;
    }
}

TEST_F(RegistrationTrustTest, AddressWhoseHostFollowsABackslashIsRefused)
{
    // A second host on loopback; libcurl would fetch from it, since it reads "127.0.0.1:P\\" as
    // user information.
    httplib::Server other;
    int hits = 0;
    other.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.set_content(v1_, "application/octet-stream");
    });
    ServingThread serving;
    int other_port = 0;
    ASSERT_TRUE(serving.Start(other, "127.0.0.2", &other_port));
    Listen();
    // Base(), then a backslash, an @ and the second host: the engine returns 0 and never contacts
    // that host.
    std::string source = Base() + "\\@127.0.0.2:" + std::to_string(other_port) + "/ZuntComp.dll";
    EXPECT_EQ(Install(source, ""), 0);
    serving.Stop();
    // No request reached the second host, and nothing was written or registered.
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(Registrations(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Local(Installed() + "\\ZuntComp.dll")));
}

// With the UpdateKey setting, only a manifest signed by its key is read, and then only with a digest
// for every file: whoever answers as the update host no longer chooses what runs.
class SignedUpdateTest : public InstallerRunTest {
protected:
    // Each test starts with SignUpdates applied, both payloads hosted and the server listening.
    void SetUp() override
    {
        InstallerRunTest::SetUp();
        SignUpdates();
        HostFile("ZuntComp.dll", v1_);
        HostFile("run.exe", "payload");
        Listen();
    }

    // A manifest with one type-1 library and the SHA-256 of v1_; the cases below change or re-sign
    // this well-formed input.
    std::string Component() const
    {
        FileEntry component{"ZuntComp.dll", "[PROGRAM FILES]\\Zunt", Url("/zdownload/ZuntComp.dll"),
                            1,              long(v1_.size()),        "1.0.0.1",
                            "<SHA256>" + Sha256Hex(v1_) + "</SHA256>"};
        return ManifestText("Name=\"Zunt\"", {component});
    }

    // Hosts text as the manifest with signature beside it, instead of the signer's.
    void HostWithSignature(const std::string& text, const std::string& signature)
    {
        HostFile("ZuntAutoUpdate.xml", text);
        HostFile("ZuntAutoUpdate.xml.sig", signature);
    }

    // Runs without hosting anything, so the engine reads the manifest and signature files a case
    // has put in place.
    int Run()
    {
        CWebInstaller engine;
        engine.SetUpdateHost(Base());
        engine.SetManifestUrl(kNotifierManifestPath);
        return engine.Run();
    }
};

TEST_F(SignedUpdateTest, SignedManifestWithDigestsInstallsAndRegisters)
{
    EXPECT_EQ(RunNotifier(Component()), 1);
    // The request counts show the signature file was fetched alongside the manifest, once each.
    EXPECT_EQ(Requests("/zdownload/ZuntAutoUpdate.xml"), 1);
    EXPECT_EQ(Requests("/zdownload/ZuntAutoUpdate.xml.sig"), 1);
    EXPECT_EQ(ReadLocal(Installed() + "\\ZuntComp.dll"), v1_);
    EXPECT_EQ(Registrations(), 1u);
}

TEST_F(SignedUpdateTest, AnythingButTheKeysSignatureWritesNothing)
{
    // The host's own choice: a program of its own into the Startup folder.
    FileEntry startup{"run.exe", "[START]\\Programs\\Startup", Url("/zdownload/run.exe"), 4, 7, "1",
                      "<SHA256>" + Sha256Hex("payload") + "</SHA256>"};
    std::string hostile = ManifestText("Name=\"Zunt\"", {startup});
    // A second, unrelated key; its signatures must not be accepted.
    std::optional<SigningKey> other = GenerateSigningKey();
    ASSERT_TRUE(other);
    std::string good = Component();
    std::string good_signature = SignBytes(good, SigningPrivateKey()).value();
    FileEntry undigested{"ZuntComp.dll", "[PROGRAM FILES]\\Zunt", Url("/zdownload/ZuntComp.dll"), 1, long(v1_.size()),
                         "1.0.0.1"};
    std::string no_digest = ManifestText("Name=\"Zunt\"", {undigested});
    std::string changed = good;
    // Raising the version after signing changes the manifest's bytes but not good_signature.
    changed.replace(changed.find("1.0.0.1"), 7, "1.0.0.2");
    // Five ways to offer a manifest without a valid signature by the configured key over exactly
    // its bytes, and one properly signed manifest with a file that has no digest. Each must return
    // 0.
    struct Case {
        const char* label;
        std::string manifest;
        std::optional<std::string> signature; // nothing: no signature is served
    } cases[] = {
        {"unsigned", hostile, std::nullopt},
        {"signed by another key", hostile, SignBytes(hostile, other->private_hex).value()},
        {"changed after signing", changed, good_signature},
        {"signature cut short", good, good_signature.substr(0, 63)},
        {"signature of another manifest", hostile, good_signature},
        {"a file without digest", no_digest, SignBytes(no_digest, SigningPrivateKey()).value()},
    };
    // A snapshot of every file under the prefix; no case may change it.
    std::vector<std::string> before = PrefixFiles();
    for (const Case& c : cases) {
        // Removing the .sig first keeps the previous case's signature from being served in the
        // unsigned case.
        std::filesystem::remove(host_folder_ / "ZuntAutoUpdate.xml.sig");
        if (c.signature)
            HostWithSignature(c.manifest, *c.signature);
        else
            HostFile("ZuntAutoUpdate.xml", c.manifest);
        EXPECT_EQ(Run(), 0) << c.label;
        EXPECT_EQ(PrefixFiles(), before) << c.label;
        EXPECT_FALSE(MachineKeyExists(kWebInstallerKeyPath + std::string("Zunt"))) << c.label;
    }
    // Neither payload was ever requested, so each refusal came before any file download.
    EXPECT_EQ(Requests("/zdownload/run.exe"), 0);
    EXPECT_EQ(Requests("/zdownload/ZuntComp.dll"), 0);
    EXPECT_EQ(Registrations(), 0u);
    // A key that does not read refuses even the good manifest.
    SetMachineText(kInstallKeyPath, kUpdateKeyValue, "not a key");
    HostWithSignature(good, good_signature);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(PrefixFiles(), before);
}

// Without a key nothing can vouch for a manifest, so none is asked for: the host's own choice, a
// program into the Startup folder over plain http, is never written, and the run says why.
TEST_F(SignedUpdateTest, WithoutAKeyNoUpdateIsTaken)
{
    FileEntry startup{"run.exe", "[START]\\Programs\\Startup", Url("/zdownload/run.exe"), 4, 7, "1"};
    const std::string hostile = ManifestText("Name=\"Zunt\"", {startup});
    const std::vector<std::string> before = PrefixFiles();
    // An absent UpdateKey value and an empty one must both refuse.
    struct Case {
        const char* label;
        std::optional<std::string> key; // nothing: no UpdateKey value at all
    } cases[] = {{"no value", std::nullopt}, {"an empty value", std::string()}};
    for (const Case& c : cases) {
        // Clears the UpdateKey value SetUp configured, so the no-value case really has none.
        win::SHDeleteValue(win::HKEY_LOCAL_MACHINE, kInstallKeyPath, kUpdateKeyValue);
        if (c.key)
            SetMachineText(kInstallKeyPath, kUpdateKeyValue, *c.key);
        HostFile("ZuntAutoUpdate.xml", hostile);
        // The notifier and updater variants must both refuse with NoUpdateKey and have a refusal
        // text.
        for (InstallerVariant variant : {InstallerVariant::Notifier, InstallerVariant::Updater}) {
            CWebInstaller engine(variant);
            engine.SetUpdateHost(Base());
            engine.SetManifestUrl(kNotifierManifestPath);
            EXPECT_EQ(engine.Run(), 0) << c.label;
            EXPECT_EQ(engine.Refusal(), UpdateRefusal::NoUpdateKey) << c.label;
            EXPECT_NE(UpdateRefusalText(engine.Refusal()), nullptr);
        }
        EXPECT_EQ(PrefixFiles(), before) << c.label;
    }
    // The manifest was never requested, in any case or variant.
    EXPECT_EQ(Requests(kNotifierManifestPath), 0);
    EXPECT_EQ(Requests("/zdownload/run.exe"), 0);
    EXPECT_FALSE(MachineKeyExists(kWebInstallerKeyPath + std::string("Zunt")));
}

// An old signed manifest served again cannot take the installation back: a package number below
// the installed one is refused; the same number (a repair) and a newer one install.
TEST_F(SignedUpdateTest, AnOlderPackageIsRefused)
{
    SetMachineValue(kInstallKeyPath, kPackageVersionValue, 12);
    // The comparison is numeric: "3" is below 12 even though it sorts after "12" as text.
    struct Case {
        const char* version;
        int result;
        UpdateRefusal refusal;
    } cases[] = {
        {"11", 0, UpdateRefusal::OlderVersion},
        {"3", 0, UpdateRefusal::OlderVersion},
        {"12", 1, UpdateRefusal::None},
        {"13", 1, UpdateRefusal::None},
    };
    FileEntry component{"ZuntComp.dll", "[PROGRAM FILES]\\Zunt", Url("/zdownload/ZuntComp.dll"), 0, long(v1_.size()),
                        "1.0.0.1", DigestElement(v1_)};
    for (const Case& c : cases) {
        // Removing the file before each case lets the exists check show what this case's runs
        // wrote.
        std::filesystem::remove(Local(Installed() + "\\ZuntComp.dll"));
        HostManifest(ManifestText(std::string("Name=\"Zunt\" Version=\"") + c.version + "\"", {component}));
        for (InstallerVariant variant : {InstallerVariant::Notifier, InstallerVariant::Updater}) {
            CWebInstaller engine(variant);
            engine.SetUpdateHost(Base());
            engine.SetManifestUrl(kNotifierManifestPath);
            EXPECT_EQ(engine.Run(), c.result) << c.version;
            EXPECT_EQ(engine.Refusal(), c.refusal) << c.version;
            EXPECT_EQ(std::filesystem::exists(Local(Installed() + "\\ZuntComp.dll")), c.result == 1) << c.version;
        }
    }
}

// An https update host stays https: a manifest from it may not send the files over plain http.
TEST_F(InstallerRunTest, HttpsUpdateHostTakesHttpsSourcesOnly)
{
    // Parses a one-file manifest for an https update host without installing anything.
    // ParseManifest returns 1 to accept and 0 to refuse.
    auto parse = [](const std::string& source) {
        FileEntry file{"a.txt", "[PROGRAM FILES]\\Zunt", source, 0, 1, "1", DigestElement("a")};
        CWebInstaller engine;
        engine.SetUpdateHost("https://update.example");
        CWebInstaller::RecordList list;
        return engine.ParseManifest(list, ManifestText("Name=\"Zunt\"", {file}));
    };
    EXPECT_EQ(parse("https://update.example/zdownload/a.txt"), 1);
    // Another https host is accepted; only plain http is refused, even on the update host's own
    // name.
    EXPECT_EQ(parse("https://mirror.example/a.txt"), 1);
    EXPECT_EQ(parse("http://update.example/zdownload/a.txt"), 0);
}

} // namespace
} // namespace installertest
