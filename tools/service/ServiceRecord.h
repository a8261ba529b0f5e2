#pragma once

// What the stand-in received, kept for the tests' questions. Every member may be called from any
// of the server's threads.

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

namespace service {

// Bytes as a JSON text that tells them back exactly: well-formed UTF-8 passes as it is, but a
// backslash is doubled and every byte outside a well-formed sequence is written as a backslash,
// "x" and two lower-case hexadecimal digits.
std::string JsonSafeText(const std::string& bytes);

class ServiceRecord {
public:
    // Appends one entry to the list of that kind: "web_logins", "logouts", "statistics",
    // "noti_logins", "packets", "connections". Its texts are received bytes, which need not be
    // UTF-8: each is kept as JsonSafeText gives it, so the record can always be written out.
    void Add(const std::string& kind, nlohmann::json entry);
    nlohmann::json Snapshot() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    nlohmann::json m_record = nlohmann::json::object();
};

} // namespace service
