/*
 * Builds and sends the ping. StatisticsRequest forms the request text. SendStatisticsPing
 * connects, sends the request in one send, reads at most kPingReplyBytes of the reply and looks
 * for "200 OK" in it.
 */
#include "StatisticsPing.h"

#include "BandSettings.h"
#include "CTcpClientSocket.h"

#include <chrono>
#include <string_view>

namespace zunt {

std::string StatisticsRequest(const std::string& host, unsigned short port, int menu)
{
    // HTTP/1.0 lets the Host header go, but a server with several sites on one address cannot
    // tell them apart without it.
    std::string request = "GET /snabber/stat.vm?menu=" + std::to_string(menu) + " HTTP/1.0\r\nHost: " + host;
    // Port 8080, menu 2 and host "h" give "GET /snabber/stat.vm?menu=2 HTTP/1.0\r\nHost:
    // h:8080\r\n\r\n"; port 80 adds no port to the Host line.
    if (port != 80)
        request += ":" + std::to_string(port);
    return request + "\r\n\r\n";
}

bool SendStatisticsPing(const std::string& host, unsigned short port, int menu)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPingBudgetMs);
    CTcpClientSocket socket;
    bool pending = false, timed_out = false;
    // Goes on when the connect finished at once, or when it was under way and completed within 2
    // s.
    if (!socket.Connect(host, port, &pending) && !(pending && socket.WaitForConnection(kPingConnectTimeoutUs, &timed_out)))
        return false;
    const std::string request = StatisticsRequest(host, port, menu);
    // A send that takes only part of the request counts as failure; nothing is resent.
    if (socket.Send(request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
        return false;
    char reply[kPingReplyBytes];
    int received = 0;
    // Makes at most 100 waits of 20 ms each. The loop also stops at the 3 s deadline counted from
    // the start, when the buffer is full, or when a receive reports a closed or failed connection.
    for (int attempt = 0; attempt < kPingReplyAttempts && received < kPingReplyBytes && Clock::now() < deadline; ++attempt) {
        if (!socket.WaitForData(kPingReplyWaitUs))
            continue;
        const int n = socket.Receive(reply + received, kPingReplyBytes - received);
        if (n <= 0)
            break;
        received += n;
    }
    socket.Close();
    return std::string_view(reply, static_cast<size_t>(received)).find("200 OK") != std::string_view::npos;
}

bool SendStatisticsPing(int menu)
{
    const BandEndpoints endpoints = BandEndpoints::Load();
    return SendStatisticsPing(endpoints.statisticsHost, endpoints.statisticsPort, menu);
}

} // namespace zunt
