#pragma once

// The statistics ping: one HTTP/1.0 request for the command's menu number to the service's
// statistics page, synchronous, its answer only looked at for "200 OK". The whole ping is
// bounded (kPingBudgetMs) so that a slow server cannot hold the browser's thread longer.

#include <string>

namespace zunt {

inline constexpr long kPingConnectTimeoutUs = 2'000'000;
inline constexpr int kPingReplyAttempts = 100;
inline constexpr long kPingReplyWaitUs = 20'000;
inline constexpr int kPingReplyBytes = 256;
inline constexpr long kPingBudgetMs = 3'000;

enum StatisticsMenu : int {
    kStatContent = 1,
    kStatClickCapture = 2,
    kStatDragCapture = 3,
    kStatAddress = 4,
    kStatBlog = 5,
    kStatWrite = 6,
    kStatMyZunt = 17,
    kStatLogout = 18,
    kStatOptions = 19,
};

// The request as it goes on the wire.
std::string StatisticsRequest(const std::string& host, unsigned short port, int menu);
bool SendStatisticsPing(const std::string& host, unsigned short port, int menu);
// The same to the host of the band's settings.
bool SendStatisticsPing(int menu);

} // namespace zunt
