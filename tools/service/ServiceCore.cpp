#include <tools/service/ServiceCore.h>

#include <chrono>

namespace service {

namespace {

int Bind(httplib::Server& server, const std::string& address, int port)
{
    // Short waits on idle connections keep the stop quick.
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(2);
    if (port == 0)
        return server.bind_to_any_port(address);
    return server.bind_to_port(address, port) ? port : -1;
}

} // namespace

ServiceCore::ServiceCore(ServiceOptions options) : m_options(std::move(options)), m_noti(m_options, m_record)
{
    RegisterWebRoutes(m_web, m_options, m_record);
    RegisterPostingRoutes(m_web, m_options, m_record);
    RegisterControlRoutes(m_control, m_noti, m_record);
}

ServiceCore::~ServiceCore() { Stop(); }

bool ServiceCore::Start(std::string* error)
{
    m_webPort = Bind(m_web, m_options.webAddress, m_options.webPort);
    m_controlPort = Bind(m_control, m_options.controlAddress, m_options.controlPort);
    if (m_webPort <= 0 || m_controlPort <= 0) {
        *error = "cannot bind the web or the control port";
        return false;
    }
    m_notiPorts = m_noti.Start();
    m_threads.emplace_back([this] { m_web.listen_after_bind(); });
    m_threads.emplace_back([this] { m_control.listen_after_bind(); });
    // A stop that comes before a server runs would not reach it, and its accept would hold the
    // stop for ever: the ready line waits until both run.
    while (!m_web.is_running() || !m_control.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void ServiceCore::Stop()
{
    m_web.stop();
    m_control.stop();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_noti.Stop();
}

nlohmann::json ServiceCore::ReadyLine() const
{
    return {{"web", m_webPort}, {"control", m_controlPort}, {"noti", m_notiPorts}};
}

} // namespace service
