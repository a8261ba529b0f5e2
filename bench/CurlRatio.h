#pragma once

// Our own work beside curl doing the same, in one benchmark: the two run in turns, the order
// swapped every round, each timed on its own, so that both meet the same load; the ratio of
// their summed times is what the benchmark is judged by.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

class CurlRatio {
public:
    // curl_command runs through the shell and must exit 0.
    explicit CurlRatio(std::string curl_command) : curl_command_(std::move(curl_command)) {}

    // One round: ours and curl once each, curl first every other round. Anything to be done
    // before the round and not timed is done by the caller before it.
    void Round(const std::function<bool()>& ours);

    // Counters "<ours>_ms" and "curl_ms" (per round) and "ratio" on state, an error when a run
    // failed; the ratio is kept for PrintLastCurlRatio.
    void Report(benchmark::State& state, const std::string& ours);

    double Ratio() const { return curl_seconds_ > 0 ? our_seconds_ / curl_seconds_ : 0; }

private:
    double Timed(const std::function<bool()>& work);

    std::string curl_command_;
    double our_seconds_ = 0;
    double curl_seconds_ = 0;
    int rounds_ = 0;
    bool ok_ = true;
};

// Runs curl_command once; false when it did not exit 0.
bool RunCurl(const std::string& curl_command);

// After the benchmarks: "<ours> / curl, run in turns: 1.05x" for the last Report, if any.
void PrintLastCurlRatio();
