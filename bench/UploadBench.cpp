// Uploading one 200 MB file over loopback: the control's worker against curl -F, both posting to
// the service's upload receiver in its discarding mode. The worker's messages go to a page thread
// that handles them as the control's window does (each progress message reads the record). Run by
// hand; BM_ControlBesideCurl runs the two in turns (CurlRatio) and prints the ratio of their
// times, which should stay at 1.2 or below at any load.

#include "CurlRatio.h"

#include <ZuntThumbnail/UploadWorker.h>

#include <tools/service/upload/UploadRoutes.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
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

// The page's thread: takes the worker's messages in order, reading the progress record for each
// progress message as the control's handler does, until the upload is done.
class PageThread final : public zunt::IUploadPoster {
public:
    PageThread() : thread_([this] { run(); }) {}
    ~PageThread()
    {
        {
            std::lock_guard guard(lock_);
            ending_ = true;
        }
        arrived_.notify_all();
        thread_.join();
    }
    void Serve(zunt::UploadWorker* worker)
    {
        std::lock_guard guard(lock_);
        worker_ = worker;
    }
    win::BOOL Post(win::UINT message, win::WPARAM wparam) override
    {
        {
            std::lock_guard guard(lock_);
            queue_.emplace_back(message, wparam);
        }
        arrived_.notify_all();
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
    long Progressed() const { return progressed_; }

private:
    void run()
    {
        std::unique_lock guard(lock_);
        for (;;) {
            arrived_.wait(guard, [&] { return ending_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            auto [message, wparam] = queue_.front();
            queue_.pop_front();
            if (message == zunt::WM_UPLOAD_PROGRESS && worker_) {
                guard.unlock();
                worker_->Progress();
                ++progressed_;
                guard.lock();
            } else if (message == zunt::WM_UPLOAD_DONE) {
                code_ = static_cast<long>(wparam);
                done_.notify_all();
            }
        }
    }

    std::mutex lock_;
    std::condition_variable arrived_, done_;
    std::deque<std::pair<win::UINT, win::WPARAM>> queue_;
    zunt::UploadWorker* worker_ = nullptr;
    bool ending_ = false;
    long code_ = -1;
    std::atomic<long> progressed_{0};
    std::thread thread_;
};

struct ControlUploader {
    PageThread page;
    zunt::UploadWorker worker{page, [] { return zunt::CreateCurlTransport(); }};
    ControlUploader() { page.Serve(&worker); }
    bool Upload()
    {
        zunt::UploadJob job;
        job.action = setup->Url();
        job.files = {{"file", setup->windows_file}};
        return worker.Start(job) && page.Wait() == zunt::kUploadSucceeded;
    }
};

std::string CurlCommand()
{
    return "curl -s -o /dev/null -F 'file=@" + setup->linux_file + "' '" + setup->Url() + "'";
}

void BM_ControlUpload(benchmark::State& state)
{
    ControlUploader control;
    for (auto _ : state)
        if (!control.Upload())
            state.SkipWithError("the upload failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
    state.counters["progress_handled"] =
        benchmark::Counter(static_cast<double>(control.page.Progressed()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ControlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CurlForm(benchmark::State& state)
{
    std::string command = CurlCommand();
    for (auto _ : state)
        if (!RunCurl(command))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_CurlForm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ControlBesideCurl(benchmark::State& state)
{
    ControlUploader control;
    CurlRatio ratio(CurlCommand());
    for (auto _ : state)
        ratio.Round([&] { return control.Upload(); });
    ratio.Report(state, "control");
}
BENCHMARK(BM_ControlBesideCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(12);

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
