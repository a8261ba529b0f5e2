#pragma once

// A loopback HTTP server in the test process, and a fresh prefix for each test.

#include <platform/net/Internet.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

namespace nettest {

class NetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server once the test's routes are in place.
    void Listen();
    std::string Url(const std::string& path) const;
    // A session that ignores any proxy of the environment.
    win::HINTERNET Session();
    // The whole body, read in pieces of at most piece bytes; false when a read fails.
    static bool ReadAll(win::HINTERNET file, std::string* body, win::DWORD piece = 7);
    static win::DWORD Status(win::HINTERNET request);
    static std::string Header(win::HINTERNET request, win::DWORD level);

    httplib::Server server_;
    int port_ = 0;
    std::string root_;
    // Set before the server stops, so that a handler that holds a reply back lets go.
    std::atomic<bool> release_{false};

private:
    std::thread thread_;
    std::vector<win::HINTERNET> sessions_;
};

} // namespace nettest
