#pragma once

// What the service's upload receiver was sent: per request its path, the headers that the
// control sets, and the multipart parts in the order they arrived. In discarding mode a part's
// bytes are counted and hashed, not kept, so that a large upload costs no memory.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zunt::service {

struct UploadPart {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
    std::uint64_t size = 0;
    // FNV-1a over the part's bytes, kept in both modes.
    std::uint64_t hash = 0;
};

struct UploadRecord {
    std::string path;
    std::string user_agent;
    std::string cookie;
    std::string content_type;
    std::uint64_t content_length = 0;
    std::vector<UploadPart> parts;
    bool complete = false;
};

class UploadLog {
public:
    explicit UploadLog(std::string path = "/upload", bool keep_contents = true);

    const std::string& Path() const { return path_; }
    bool KeepsContents() const { return keep_contents_; }
    void Add(UploadRecord record);
    std::vector<UploadRecord> Records() const;
    size_t Count() const;

private:
    std::string path_;
    bool keep_contents_;
    mutable std::mutex lock_;
    std::vector<UploadRecord> records_;
};

std::uint64_t Fnv1a(std::uint64_t hash, const char* data, size_t size);
inline constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;

} // namespace zunt::service
