#pragma once

// The objects behind HINTERNET values and the table that vouches for them: a handle is only ever
// dereferenced after the table has found it, so a stale or foreign pointer fails cleanly.

#include <platform/net/HttpTransfer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace win {

enum class HandleKind { Session, Connection, Request, LocalFile };

struct InternetHandle {
    HandleKind kind = HandleKind::Session;
    std::mutex lock; // one call at a time on a handle
    // Closed by another thread while a call on it waits: the call's transfer ends, cancelled.
    // Read without the lock, which that call holds.
    std::atomic<bool> closed{false};
    TransferSettings settings;
    // Connection: where its requests go.
    std::string server;
    WORD port = 0;
    bool secure = false;
    // Request: what it sends, then the exchange itself.
    TransferRequest request;
    std::unique_ptr<HttpTransfer> transfer;
    // LocalFile: the contents of a file URL and how much was read.
    std::string file_data;
    std::size_t file_offset = 0;
};

class InternetHandleTable {
public:
    static void* Add(std::shared_ptr<InternetHandle> handle);
    // The handle, or null with ERROR_INVALID_HANDLE set.
    static std::shared_ptr<InternetHandle> Find(void* handle);
    static bool Remove(void* handle);
};

} // namespace win
