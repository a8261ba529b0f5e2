// Uploading one 200 MB file over loopback: the control's worker against curl -F, both posting to
// the service's upload receiver in its discarding mode. Run by hand; the two times should stay
// within 1.2x of each other.

#include <ZuntThumbnail/UploadWorker.h>

#include <tools/service/upload/UploadRoutes.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

constexpr size_t kFileBytes = 200u << 20;

struct Setup {
    std::string prefix;
    std::string linux_file;
    std::string windows_file = "C:\\upload-bench.bin";
    zunt::service::UploadLog log{"/upload", false};
    httplib::Server server;
    std::thread thread;
    int port = 0;

    Setup()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zunt-upload-bench-XXXXXX").string();
        prefix = mkdtemp(pattern.data()) ? pattern : std::string();
        setenv("ZUNT_PREFIX", prefix.c_str(), 1);
        std::filesystem::create_directories(prefix + "/drive_c");
        linux_file = prefix + "/drive_c/upload-bench.bin";
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131);
        std::ofstream out(linux_file, std::ios::binary);
        for (size_t i = 0; i < kFileBytes / block.size(); ++i)
            out << block;
        zunt::service::AddUploadRoutes(server, log);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Setup()
    {
        server.stop();
        thread.join();
        std::error_code ignored;
        std::filesystem::remove_all(prefix, ignored);
        unsetenv("ZUNT_PREFIX");
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/upload"; }
};

Setup* setup = nullptr;

class DoneWaiter final : public zunt::IUploadPoster {
public:
    win::BOOL Post(win::UINT message, win::WPARAM wparam) override
    {
        if (message == zunt::WM_UPLOAD_DONE) {
            std::lock_guard guard(lock_);
            code_ = static_cast<long>(wparam);
            done_.notify_all();
        }
        return win::TRUE;
    }
    long Wait()
    {
        std::unique_lock guard(lock_);
        done_.wait(guard, [&] { return code_ >= 0; });
        long code = code_;
        code_ = -1;
        return code;
    }

private:
    std::mutex lock_;
    std::condition_variable done_;
    long code_ = -1;
};

void BM_ControlUpload(benchmark::State& state)
{
    DoneWaiter waiter;
    zunt::UploadWorker worker(waiter, [] { return zunt::CreateCurlTransport(); });
    for (auto _ : state) {
        zunt::UploadJob job;
        job.action = setup->Url();
        job.files = {{"file", setup->windows_file}};
        worker.Start(job);
        if (waiter.Wait() != zunt::kUploadSucceeded)
            state.SkipWithError("the upload failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_ControlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CurlForm(benchmark::State& state)
{
    std::string command = "curl -s -o /dev/null -F 'file=@" + setup->linux_file + "' '" + setup->Url() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_CurlForm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Setup s;
    setup = &s;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup = nullptr;
}
