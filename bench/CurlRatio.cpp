#include "CurlRatio.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

struct LastReport {
    std::string ours;
    double ratio = 0;
};

LastReport g_last;

} // namespace

bool RunCurl(const std::string& curl_command)
{
    return std::system(curl_command.c_str()) == 0;
}

double CurlRatio::Timed(const std::function<bool()>& work)
{
    auto start = std::chrono::steady_clock::now();
    ok_ = work() && ok_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CurlRatio::Round(const std::function<bool()>& ours)
{
    auto curl = [this] { return RunCurl(curl_command_); };
    if (rounds_++ % 2 == 0) {
        our_seconds_ += Timed(ours);
        curl_seconds_ += Timed(curl);
    } else {
        curl_seconds_ += Timed(curl);
        our_seconds_ += Timed(ours);
    }
}

void CurlRatio::Report(benchmark::State& state, const std::string& ours)
{
    if (!ok_)
        state.SkipWithError("a run failed");
    double rounds = rounds_ > 0 ? rounds_ : 1;
    state.counters[ours + "_ms"] = our_seconds_ * 1000 / rounds;
    state.counters["curl_ms"] = curl_seconds_ * 1000 / rounds;
    state.counters["ratio"] = Ratio();
    g_last = {ours, Ratio()};
}

void PrintLastCurlRatio()
{
    if (g_last.ratio > 0)
        std::printf("%s / curl, run in turns: %.2fx\n", g_last.ours.c_str(), g_last.ratio);
}
