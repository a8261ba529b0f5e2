// The updater's run over a package of 50 files of 1 MB of which 5 changed since the installed
// version: the engine, driven as the updater drives it (its progress window, no pause between
// files), against curl fetching the same 5 files in one process from the same loopback update
// host. The engine must fetch only the 5 (the run fails otherwise) and stay within 1.2x of curl.
// Run by hand; BM_UpdaterBesideCurl runs the two in turns (CurlRatio) and prints the ratio of
// their times.

#include "CurlRatio.h"

#include <shared/installer/CWebInstaller.h>
#include <shared/installer/FileDigest.h>
#include <shared/installer/InstallRecord.h>
#include <shared/installer/ManifestSignature.h>
#include <shared/updatewnd/CUpdateProgressWnd.h>
#include <tools/service/update/PackageSigner.h>
#include <tools/service/update/UpdateRoutes.h>

#include <platform/framework/App.h>
#include <platform/kernel/Path.h>
#include <tests/support/FreshSession.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 50;
constexpr int kChanged = 5;
constexpr size_t kFileBytes = 1u << 20;
constexpr char kFolder[] = "C:\\Program Files\\Zunt";

std::string Name(int i)
{
    return "file" + std::to_string(i) + ".bin";
}

std::string Content(int i, int version)
{
    std::string bytes(kFileBytes, '\0');
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(k * 131 + i * 7 + version);
    return bytes;
}

struct Setup {
    fs::path package = fs::path(testsupport::SessionRoot()) / "package";
    fs::path installed = win::ToLinuxPath(kFolder).value();
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> file_requests{0};

    Setup()
    {
        fs::create_directories(package);
        fs::create_directories(installed);
        server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            // Only the engine's: curl's last request may be logged after curl has ended.
            if (request.path.find(".bin") != std::string::npos &&
                request.get_header_value("User-Agent").rfind("curl/", 0) != 0)
                ++file_requests;
        });
        AddUpdateRoutes(server, package);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        WritePackage();
    }
    ~Setup()
    {
        server.stop();
        thread.join();
    }
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(port); }
    bool Changed(int i) const { return i % (kFiles / kChanged) == 3; }

    // Version 2 on the host, signed; version 1 installed, so that the changed files differ.
    void WritePackage()
    {
        std::string manifest = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<ZuntUpdateFiles Name=\"Zunt\" "
                               "Version=\"2\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\">\n";
        for (int i = 0; i < kFiles; ++i) {
            std::string content = Content(i, Changed(i) ? 2 : 1);
            std::ofstream(package / Name(i), std::ios::binary) << content;
            manifest += "<File><Name>" + Name(i) + "</Name><TargetFolder>[PROGRAM FILES]\\Zunt</TargetFolder>"
                        "<SourceURL>" + Host() + "/zdownload/" + Name(i) + "</SourceURL><Type>0</Type><Size>" +
                        std::to_string(content.size()) + "</Size><Version>1.0.0." + std::to_string(Changed(i) ? 2 : 1) +
                        "</Version><SHA256>" +
                        Sha256OfFile(win::ToWindowsPath((package / Name(i)).string()).c_str()).value() +
                        "</SHA256></File>\n";
        }
        std::ofstream(package / "ZuntRestrictUpdate.xml", std::ios::binary) << manifest << "</ZuntUpdateFiles>\n";
        std::optional<SigningKey> key = GenerateSigningKey();
        SignPackageFolder(package, key->private_hex);
        WriteMachineText(kInstallKeyPath, kUpdateKeyValue, key->public_hex);
        WriteMachineText(kInstallKeyPath, kTivaroPathValue, kFolder);
    }

    // The installation as version 1 left it: every file, and the records that give its version.
    void InstallVersionOne()
    {
        for (int i = 0; i < kFiles; ++i) {
            fs::path file = installed / Name(i);
            if (!fs::exists(file) || Changed(i))
                std::ofstream(file, std::ios::binary) << Content(i, 1);
            InstallRecord record;
            record.version = "1.0.0.1";
            record.size = static_cast<win::DWORD>(kFileBytes);
            record.target_path = std::string(kFolder) + "\\";
            record.Write("Zunt", Name(i));
        }
    }
};

Setup* setup = nullptr;

// The engine as the updater drives it; false when the run failed.
bool RunEngine(CUpdateProgressWnd& progress)
{
    setup->file_requests = 0;
    CWebInstaller engine(InstallerVariant::Updater);
    engine.SetUpdateHost(setup->Host());
    engine.SetProgress(&progress);
    engine.SetPaceMilliseconds(0);
    engine.SetManifestUrl(kUpdaterManifestPath);
    return engine.Run() == 1;
}

// Whether the last run fetched the changed files and no other. The server logs a request after
// its answer has gone, so the last one may come a little later: this waits for it, untimed.
bool FetchedOnlyTheChanged()
{
    for (int i = 0; i < 200 && setup->file_requests < kChanged; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return setup->file_requests == kChanged;
}

std::string CurlCommand()
{
    std::string command = "curl -s";
    fs::path out = fs::path(testsupport::SessionRoot()) / "curl";
    fs::create_directories(out);
    for (int i = 0; i < kFiles; ++i)
        if (setup->Changed(i))
            command += " -o '" + (out / Name(i)).string() + "' '" + setup->Host() + "/zdownload/" + Name(i) + "'";
    return command;
}

void BM_UpdaterRun(benchmark::State& state)
{
    fw::App app;
    app.SetRegistryKey("ZuntUpdateBench");
    CUpdateProgressWnd progress(nullptr, "준트스내버 업데이트 중 ...", true);
    progress.SetSavePosition(false);
    for (auto _ : state) {
        state.PauseTiming();
        setup->InstallVersionOne();
        state.ResumeTiming();
        bool ran = RunEngine(progress);
        state.PauseTiming();
        if (!ran || !FetchedOnlyTheChanged())
            state.SkipWithError("the run failed or fetched more than the changed files");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChanged * kFileBytes));
}
BENCHMARK(BM_UpdaterRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_CurlChangedFiles(benchmark::State& state)
{
    std::string command = CurlCommand();
    for (auto _ : state)
        if (!RunCurl(command))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChanged * kFileBytes));
}
BENCHMARK(BM_CurlChangedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The two in turns (the reinstallation of version 1 before each round and the check of what the
// engine fetched are not timed).
void BM_UpdaterBesideCurl(benchmark::State& state)
{
    fw::App app;
    app.SetRegistryKey("ZuntUpdateBench");
    CUpdateProgressWnd progress(nullptr, "준트스내버 업데이트 중 ...", true);
    progress.SetSavePosition(false);
    CurlRatio ratio(CurlCommand());
    bool fetched_right = true;
    for (auto _ : state) {
        setup->InstallVersionOne();
        ratio.Round([&] { return RunEngine(progress); });
        fetched_right = FetchedOnlyTheChanged() && fetched_right;
    }
    ratio.Report(state, "engine");
    if (!fetched_right)
        state.SkipWithError("a run fetched more than the changed files");
}
BENCHMARK(BM_UpdaterBesideCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(8);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Setup s;
    setup = &s;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintLastCurlRatio();
    setup = nullptr;
}
