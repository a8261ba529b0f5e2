#pragma once

// The upload worker: one thread per upload that sends the form as one multipart POST and posts
// WM_UPLOAD_PROGRESS after each chunk and WM_UPLOAD_DONE once, with its completion code.
//
// The worker works on its own copy of the job. The progress record and the last response are
// shared with the page's thread under one lock; the message handlers read them with Progress()
// and Response().
//
// One WM_UPLOAD_PROGRESS waits at a time: a chunk sent while the last one is still unread posts
// none, since its handler reads the record as it stands and so reports that chunk too. A page
// thread that keeps up hears of every chunk; one that is busy, or a machine that is, is not
// woken once per 8 KiB for counts it would never see.
//
// Where it departs from the control's first form, on purpose: a stop request, or a file whose
// size no longer matches the size announced, ends the request at once (the connection is
// dropped, so the server sees a short body and stops waiting) with kUploadWriteFailed, instead
// of sending a closing line after a body shorter than its Content-Length. A stop reaches the
// transport in every phase, the wait for the answer included (it then fails with that step's
// code), so Stop() waits only for the worker to notice; the answer itself is bounded by the
// transport's response time-out.

#include <ZuntThumbnail/IUploadPoster.h>
#include <ZuntThumbnail/IUploadTransport.h>
#include <ZuntThumbnail/MultipartForm.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zunt {

inline constexpr size_t kUploadChunkBytes = 8192;
// The file is read ahead this much at a time, so that the chunks come from memory rather than
// from a system call each; memory stays bounded all the same.
inline constexpr size_t kUploadReadAheadBytes = 64 * 1024;
// The most of an answer's body a page is given. A server that sends more, or never stops, ends
// the upload with kUploadReadFailed once the body passes it, so that the control never holds more.
inline constexpr size_t kMaxUploadResponseBytes = 1 << 20;
inline constexpr char kUploadAgent[] = "WinHTTP ZuntFileUploader/1.0";

struct UploadJob {
    std::string action;
    std::string cookie_line;
    std::vector<FormItem> variables;
    std::vector<FormItem> files;
};

struct UploadProgress {
    std::string file_path;
    std::int64_t file_size = 0;
    std::int64_t file_sent = 0;
    std::uint64_t total_size = 0;
    int index = 0;
    int count = 0;
};

struct UploadResponse {
    std::string headers;
    std::string body;
};

class UploadWorker {
public:
    using TransportFactory = std::function<std::unique_ptr<IUploadTransport>()>;
    // Starts the thread running the function; false when no thread could be made.
    using ThreadStarter = std::function<bool(std::function<void()>, std::thread&)>;

    UploadWorker(IUploadPoster& poster, TransportFactory transports, ThreadStarter starter = {});
    // A running upload is stopped and waited for.
    ~UploadWorker();
    UploadWorker(const UploadWorker&) = delete;
    UploadWorker& operator=(const UploadWorker&) = delete;

    // Stops and waits for a previous upload, then starts this one and returns once the worker
    // has taken its copy. False when the worker could not start; nothing is posted then.
    bool Start(UploadJob job);
    // Stops a running upload at once, whatever it is waiting for, and waits for its thread.
    void Stop();
    // Asks without waiting: what the stop message does when it reaches the worker.
    void RequestStop();

    // The record as it stands; the next chunk posts WM_UPLOAD_PROGRESS again.
    UploadProgress Progress() const;
    UploadResponse Response() const;

private:
    UploadCode run(const UploadJob& job);
    UploadCode send(IUploadTransport& transport, const UploadJob& job, const UploadTarget& target);
    UploadCode send_file(IUploadTransport& transport, const MultipartForm& form, size_t index);
    UploadCode stream_file(IUploadTransport& transport, const MultipartForm& form, size_t index);
    // Makes the transport the one a stop cancels, or none.
    void set_active(IUploadTransport* transport);
    UploadCode read_response(IUploadTransport& transport);
    // Closes the handles after a successful send, or drops them after a failed one.
    UploadCode finish(IUploadTransport& transport, UploadCode code);
    void set_progress(const std::function<void(UploadProgress&)>& change);
    // Counts bytes sent of the current file and posts WM_UPLOAD_PROGRESS unless one waits unread.
    void add_sent(std::int64_t bytes);

    IUploadPoster& poster_;
    TransportFactory transports_;
    ThreadStarter starter_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex active_lock_;
    IUploadTransport* active_ = nullptr;
    mutable std::mutex lock_;
    UploadProgress progress_;
    // A WM_UPLOAD_PROGRESS is posted and its handler has not read the record yet.
    mutable bool progress_posted_ = false;
    UploadResponse response_;
};

} // namespace zunt
