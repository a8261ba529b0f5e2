/*
 * Keeps a thread-shared JSON object that maps each kind to a list of entries, and makes received
 * bytes representable in it. Add runs MakeSafe over an entry before taking the lock, rewriting
 * every string and object key through JsonSafeText, whose output is always well-formed UTF-8, so
 * dumping the record cannot fail on raw bytes. Snapshot copies the object and Clear resets it
 * under the same lock.
 */
#include <tools/service/ServiceRecord.h>

#include <cstdio>

namespace service {

namespace {

// The length of the well-formed UTF-8 sequence at bytes[at], 0 when there is none: no overlong
// form, no surrogate, nothing above U+10FFFF.
std::size_t Utf8SequenceAt(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The lead byte narrows the second byte: E0 and F0 forbid overlong forms, ED excludes
    // surrogates, and F4 stops at U+10FFFF, while C0, C1 and F5 upward never start a sequence.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

void MakeSafe(nlohmann::json& value)
{
    if (value.is_string()) {
        value = JsonSafeText(value.get_ref<const std::string&>());
        return;
    }
    if (value.is_array()) {
        for (nlohmann::json& element : value)
            MakeSafe(element);
        return;
    }
    if (!value.is_object())
        return;
    // Keys cannot be renamed in place, so a fresh object is built; because the escaping can be
    // undone, distinct keys stay distinct.
    nlohmann::json safe = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        MakeSafe(it.value());
        safe[JsonSafeText(it.key())] = std::move(it.value());
    }
    value = std::move(safe);
}

} // namespace

std::string JsonSafeText(const std::string& bytes)
{
    std::string out;
    char escape[5];
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\\') {
            out += "\\\\";
            ++at;
        } else if (const std::size_t n = Utf8SequenceAt(bytes, at)) {
            out.append(bytes, at, n);
            at += n;
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(bytes[at]));
            out += escape;
            ++at;
        }
    }
    return out;
}

void ServiceRecord::Add(const std::string& kind, nlohmann::json entry)
{
    MakeSafe(entry);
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
