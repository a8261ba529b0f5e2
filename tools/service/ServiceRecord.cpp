#include <tools/service/ServiceRecord.h>

namespace service {

void ServiceRecord::Add(const std::string& kind, nlohmann::json entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_record[kind].push_back(std::move(entry));
}

nlohmann::json ServiceRecord::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_record;
}

void ServiceRecord::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_record = nlohmann::json::object();
}

} // namespace service
