#pragma once

// The service stand-in as a child process of a test: started with the test's options, asked
// for the ports it bound, driven through its control interface, stopped at the end.

#include <tests/support/ChildProcess.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace noticonn_test {

class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess() { Stop(); }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the program and waits for its ready line; false when it did not come.
    bool Start(const std::vector<std::string>& arguments);
    void Stop();

    int WebPort() const { return ready_.value("web", 0); }
    std::vector<int> NotiPorts() const { return ready_.value("noti", std::vector<int>{}); }
    std::string WebBase() const { return "http://127.0.0.1:" + std::to_string(WebPort()); }

    nlohmann::json Received();
    // The notification connections open at the service now (-1 when it does not answer).
    int OpenConnections();
    // POST to a control path; the reply's body as JSON (null when the request failed).
    nlohmann::json Control(const std::string& pathAndQuery, const std::string& body = "");

private:
    std::unique_ptr<testsupport::ChildProcess> child_;
    nlohmann::json ready_;
    std::unique_ptr<httplib::Client> control_;
};

} // namespace noticonn_test
