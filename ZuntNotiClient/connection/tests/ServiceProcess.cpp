#include "ServiceProcess.h"

#include <tests/support/EndWithParent.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace noticonn_test {

namespace {
constexpr int kStopTries = 1000;
constexpr useconds_t kStopPollMicroseconds = 10000;
} // namespace

bool ServiceProcess::Start(const std::vector<std::string>& arguments)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    std::vector<std::string> all = {ZUNT_SERVICE_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        testsupport::EndWithParent(parent);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return false;
    }
    // The ready line comes once everything is bound; a failed start closes the pipe instead.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    ready_ = nlohmann::json::parse(line, nullptr, false);
    if (ready_.is_discarded() || !ready_.is_object())
        return false;
    control_ = std::make_unique<httplib::Client>("127.0.0.1", ready_.value("control", 0));
    return true;
}

void ServiceProcess::Stop()
{
    control_.reset();
    if (pid_ <= 0)
        return;
    // A service that does not stop when asked is stopped hard, so the test never waits on it.
    kill(pid_, SIGTERM);
    int status = 0;
    for (int tries = 0; tries < kStopTries && waitpid(pid_, &status, WNOHANG) == 0; ++tries)
        usleep(kStopPollMicroseconds);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        ADD_FAILURE() << "the service did not stop when asked";
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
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
