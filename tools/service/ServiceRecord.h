#pragma once

// What the stand-in received, kept for the tests' questions. Every member may be called from any
// of the server's threads.

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

namespace service {

class ServiceRecord {
public:
    // Appends one entry to the list of that kind: "web_logins", "logouts", "statistics",
    // "noti_logins", "packets", "connections".
    void Add(const std::string& kind, nlohmann::json entry);
    nlohmann::json Snapshot() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    nlohmann::json m_record = nlohmann::json::object();
};

} // namespace service
