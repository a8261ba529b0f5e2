/*
 * Stores the receiver's records behind one mutex, so handler threads may add while others read
 * copies.
 */
#include <tools/service/upload/UploadLog.h>

namespace zunt::service {

UploadLog::UploadLog(std::string path, bool keep_contents) : path_(std::move(path)), keep_contents_(keep_contents) {}

void UploadLog::Add(UploadRecord record)
{
    std::lock_guard guard(lock_);
    records_.push_back(std::move(record));
}

std::vector<UploadRecord> UploadLog::Records() const
{
    std::lock_guard guard(lock_);
    return records_;
}

size_t UploadLog::Count() const
{
    std::lock_guard guard(lock_);
    return records_.size();
}

std::uint64_t Fnv1a(std::uint64_t hash, const char* data, size_t size)
{
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(data[i])) * kPrime;
    return hash;
}

} // namespace zunt::service
