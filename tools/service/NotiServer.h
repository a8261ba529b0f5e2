#pragma once

// The notification server: listens on each of its ports that it can bind, answers a sign-in
// after checking the member's ID and protected password, records every packet it receives, and
// sends what the control interface asks for to every connection.

#include <tools/service/ServiceOptions.h>
#include <tools/service/ServiceRecord.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace service {

class NotiServer {
public:
    NotiServer(const ServiceOptions& options, ServiceRecord& record);
    ~NotiServer();

    NotiServer(const NotiServer&) = delete;
    NotiServer& operator=(const NotiServer&) = delete;

    // Binds what it can and starts accepting; the ports bound, possibly none.
    std::vector<int> Start();
    void Stop();

    // Sends bytes to every connection, all at once or one byte per send; the count reached.
    int SendToAll(const std::string& bytes, bool bytewise);
    // Closes every connection from the server's side; the count closed.
    int DisconnectAll();
    int ConnectionCount();

    // The password text a notifier sends for a plain password under the key text.
    static std::string ProtectedPassword(const std::string& password, const std::string& keyText);

private:
    struct Connection;

    void AcceptLoop();
    void Accept(int listener, int port);
    void Serve(Connection* connection);
    void Handle(Connection* connection, std::int32_t type, const std::string& body);
    void AnswerSignIn(Connection* connection, const std::vector<std::string>& fields);
    // With the member's data: the box tree and the linked boxes, and the unread boxes.
    void AnswerBoxTree(Connection* connection);
    void AnswerUnread(Connection* connection);
    void Send(Connection* connection, std::int32_t type, const std::string& body);

    const ServiceOptions& m_options;
    ServiceRecord& m_record;
    std::vector<std::pair<int, int>> m_listeners; // socket, port
    int m_wake[2] = {-1, -1};
    std::thread m_acceptThread;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace service
