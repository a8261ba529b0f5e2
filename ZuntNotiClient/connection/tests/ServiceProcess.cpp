#include "ServiceProcess.h"

#include <gtest/gtest.h>

#include <csignal>

namespace noticonn_test {

namespace {
// A service asked to stop has this long before it is stopped hard, so the test never waits on it.
constexpr auto kStopBound = std::chrono::seconds(10);
} // namespace

bool ServiceProcess::Start(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = {ZUNT_SERVICE_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    child_ = std::make_unique<testsupport::ChildProcess>(all);
    // The ready line comes once everything is bound; a failed start closes the pipe instead.
    ready_ = nlohmann::json::parse(child_->FirstLine(), nullptr, false);
    if (ready_.is_discarded() || !ready_.is_object())
        return false;
    control_ = std::make_unique<httplib::Client>("127.0.0.1", ready_.value("control", 0));
    return true;
}

void ServiceProcess::Stop()
{
    control_.reset();
    if (!child_)
        return;
    if (child_->pid() > 0 && kill(child_->pid(), SIGTERM) == 0 && child_->WaitPumping(kStopBound) == -2)
        ADD_FAILURE() << "the service did not stop when asked";
    child_.reset();
}

nlohmann::json ServiceProcess::Received()
{
    auto reply = control_->Get("/control/received");
    return reply && reply->status == 200 ? nlohmann::json::parse(reply->body) : nlohmann::json();
}

int ServiceProcess::OpenConnections()
{
    auto reply = control_->Get("/control/connections");
    if (!reply || reply->status != 200)
        return -1;
    const nlohmann::json count = nlohmann::json::parse(reply->body, nullptr, false);
    return count.contains("connections") ? count["connections"].get<int>() : -1;
}

nlohmann::json ServiceProcess::Control(const std::string& pathAndQuery, const std::string& body)
{
    auto reply = control_->Post(pathAndQuery.c_str(), body, "application/octet-stream");
    return reply && reply->status == 200 ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
}

} // namespace noticonn_test
