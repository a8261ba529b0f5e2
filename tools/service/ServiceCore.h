#pragma once

// The service stand-in as a library: the web pages on one server, the control interface on
// another, the notification server. Further route sets plug into WebServer() before Start.

#include <tools/service/NotiServer.h>
#include <tools/service/ServiceOptions.h>
#include <tools/service/ServiceRecord.h>

#include <httplib.h>

#include <thread>
#include <vector>

namespace service {

// The sign-in servlet, the sign-in, sign-out and statistics pages.
void RegisterWebRoutes(httplib::Server& server, const ServiceOptions& options, ServiceRecord& record);
// The pages of the HTML dialogs: posting and blog forms, box selector and box creation, comment
// list, notice board and the pages that confirm a stored post.
void RegisterPostingRoutes(httplib::Server& server, const ServiceOptions& options, ServiceRecord& record);
// POST /control/send?type=N[&bytewise=1] with {"fields": [...], "items": [[...], ...]};
// POST /control/raw[?bytewise=1] with the bytes to send as they are; POST /control/disconnect;
// GET /control/received; POST /control/clear; GET /control/connections.
void RegisterControlRoutes(httplib::Server& server, NotiServer& noti, ServiceRecord& record);

class ServiceCore {
public:
    explicit ServiceCore(ServiceOptions options);
    ~ServiceCore();

    ServiceCore(const ServiceCore&) = delete;
    ServiceCore& operator=(const ServiceCore&) = delete;

    httplib::Server& WebServer() { return m_web; }

    // Binds and starts everything; false when the web or control port cannot be bound.
    bool Start(std::string* error);
    void Stop();

    // {"web": port, "control": port, "noti": [ports bound]}
    nlohmann::json ReadyLine() const;

private:
    ServiceOptions m_options;
    ServiceRecord m_record;
    NotiServer m_noti;
    httplib::Server m_web;
    httplib::Server m_control;
    int m_webPort = 0;
    int m_controlPort = 0;
    std::vector<int> m_notiPorts;
    std::vector<std::thread> m_threads;
};

} // namespace service
