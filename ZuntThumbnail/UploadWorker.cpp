/*
 * Runs one multipart POST per Start on a worker thread, through a transport the factory makes, and
 * reports progress and completion to the page's thread through the poster. run parses the address,
 * makes the transport and registers it so that a stop can cancel it. send performs the request's
 * steps in order, with send_file and stream_file writing each file and read_response collecting
 * the answer, and finish then closes or aborts the handles. active_ is guarded by active_lock_,
 * while the progress record, its posted flag and the response share lock_ with Progress() and
 * Response().
 */
#include <ZuntThumbnail/UploadWorker.h>

#include <platform/kernel/Path.h>

#include <cstdio>
#include <memory>
#include <system_error>

namespace zunt {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool default_starter(std::function<void()> body, std::thread& thread)
{
    try {
        // A thread that cannot be created throws std::system_error; it is reported as false, so
        // Start returns false and nothing is posted.
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool write_text(IUploadTransport& t, const std::string& text) { return t.WriteData(text.data(), text.size()); }

// Counts above 0x7FFFFFFF are held at that value for the int fields of the progress record.
int clamp_count(size_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n); }

} // namespace

UploadWorker::UploadWorker(IUploadPoster& poster, TransportFactory transports, ThreadStarter starter)
    : poster_(poster), transports_(std::move(transports)), starter_(starter ? std::move(starter) : default_starter)
{
}

UploadWorker::~UploadWorker() { Stop(); }

void UploadWorker::Stop()
{
    // With no thread started, or one already joined, there is nothing to stop or wait for.
    if (!thread_.joinable())
        return;
    RequestStop();
    thread_.join();
}

void UploadWorker::RequestStop()
{
    // Holding active_lock_ keeps the transport from being replaced or cleared between the check
    // and Cancel.
    std::lock_guard guard(active_lock_);
    stop_ = true;
    if (active_)
        active_->Cancel();
}

void UploadWorker::set_active(IUploadTransport* transport)
{
    std::lock_guard guard(active_lock_);
    active_ = transport;
    // A stop that came before the transport existed still reaches it.
    if (transport && stop_)
        transport->Cancel();
}

bool UploadWorker::Start(UploadJob job)
{
    Stop();
    // The flag is reset only after the previous thread has been joined, so that thread cannot see
    // the new upload's cleared flag.
    stop_ = false;
    // The job is moved into the thread's function, so the worker has its copy before it runs.
    return starter_(
        [this, job = std::move(job)] {
            UploadCode code = run(job);
            // DONE is posted after run has returned, so the transport has already been released by
            // then.
            poster_.Post(WM_UPLOAD_DONE, code);
        },
        thread_);
}

UploadProgress UploadWorker::Progress() const
{
    std::lock_guard guard(lock_);
    // Clearing the flag here is what lets the next add_sent post again; the flag is mutable
    // because this getter is const.
    progress_posted_ = false;
    return progress_;
}

UploadResponse UploadWorker::Response() const
{
    std::lock_guard guard(lock_);
    return response_;
}

void UploadWorker::set_progress(const std::function<void(UploadProgress&)>& change)
{
    std::lock_guard guard(lock_);
    change(progress_);
}

// The flag changes under the record's lock, so that a chunk counted after a handler read the
// record always finds the flag clear and posts.
void UploadWorker::add_sent(std::int64_t bytes)
{
    bool post = false;
    {
        std::lock_guard guard(lock_);
        progress_.file_sent += bytes;
        post = !progress_posted_;
        progress_posted_ = true;
    }
    // The message is posted outside the lock, so the poster never runs while lock_ is held.
    if (post)
        poster_.Post(WM_UPLOAD_PROGRESS, 0);
}

UploadCode UploadWorker::run(const UploadJob& job)
{
    UploadTarget target;
    // An address that cannot be parsed fails before any transport is made.
    if (UploadCode code = ParseUploadAction(job.action, target); code != kUploadSucceeded)
        return code;
    std::unique_ptr<IUploadTransport> transport = transports_();
    if (!transport)
        return kUploadSessionFailed;
    set_active(transport.get());
    UploadCode code = finish(*transport, send(*transport, job, target));
    // The transport is unregistered before it is destroyed at the end of run, so a later stop
    // never cancels a freed object.
    set_active(nullptr);
    return code;
}

UploadCode UploadWorker::finish(IUploadTransport& t, UploadCode code)
{
    // Any failure, including the first close that fails, ends the sequence; Abort then drops
    // whatever is still open.
    if (code != kUploadSucceeded)
        return t.Abort(), code;
    if (!t.CloseRequest())
        return t.Abort(), kUploadCloseRequestFailed;
    if (!t.CloseConnection())
        return t.Abort(), kUploadCloseConnectionFailed;
    if (!t.CloseSession())
        return t.Abort(), kUploadCloseSessionFailed;
    return kUploadSucceeded;
}

UploadCode UploadWorker::send(IUploadTransport& t, const UploadJob& job, const UploadTarget& target)
{
    MultipartForm form(job.variables, job.files);
    // The new record clears the last upload's file, counts and sent bytes before any step runs.
    set_progress([&](UploadProgress& p) {
        p = UploadProgress{};
        p.total_size = form.TotalFileBytes();
        p.count = clamp_count(form.Files().size());
        // A message of an earlier upload that was never read does not hold this one's back.
        progress_posted_ = false;
    });
    // Each step runs only after the one before it succeeded, and each failure has its own code,
    // which finish returns after aborting.
    if (!t.OpenSession(kUploadAgent))
        return kUploadSessionFailed;
    if (!t.Connect(target))
        return kUploadConnectFailed;
    if (!t.OpenRequest("POST", target.object))
        return kUploadOpenRequestFailed;
    if (!t.AddHeaders(form.RequestHeaders(job.cookie_line)))
        return kUploadAddHeadersFailed;
    if (!t.SendRequest())
        return kUploadSendRequestFailed;
    if (!write_text(t, form.VariableParts()))
        return kUploadWriteFailed;
    for (size_t i = 0; i < form.Files().size(); ++i)
        if (UploadCode code = send_file(t, form, i); code != kUploadSucceeded)
            return code;
    if (!write_text(t, form.ClosingLine()))
        return kUploadWriteFailed;
    return read_response(t);
}

UploadCode UploadWorker::send_file(IUploadTransport& t, const MultipartForm& form, size_t index)
{
    // A stop is checked before each file's header, so no further part of the body is written once
    // it is seen.
    if (stop_)
        return kUploadWriteFailed;
    if (!write_text(t, form.FileHeader(index)))
        return kUploadWriteFailed;
    if (UploadCode code = stream_file(t, form, index); code != kUploadSucceeded)
        return code;
    return write_text(t, "\r\n") ? kUploadSucceeded : kUploadWriteFailed;
}

// Sends exactly the announced number of bytes: a file that is shorter now, or longer, ends
// the request rather than break its Content-Length.
UploadCode UploadWorker::stream_file(IUploadTransport& t, const MultipartForm& form, size_t index)
{
    const FormFile& file = form.Files()[index];
    auto linux_path = win::ToLinuxPath(file.item.text);
    // A negative size, or a path with no local equivalent, counts as a file that could not be
    // opened.
    File f(file.size >= 0 && linux_path ? std::fopen(linux_path->c_str(), "rb") : nullptr);
    if (!f)
        return kUploadFileOpenFailed;
    std::setvbuf(f.get(), nullptr, _IOFBF, kUploadReadAheadBytes);
    // One change, so that an event never names one file with another's index.
    set_progress([&](UploadProgress& p) {
        p.file_path = file.item.text;
        p.file_size = file.size;
        p.file_sent = 0;
        p.index = clamp_count(index + 1);
        p.count = clamp_count(form.Files().size());
    });
    char chunk[kUploadChunkBytes];
    std::int64_t left = file.size;
    // For an announced size of 10000 the loop reads 8192 bytes and then 1808; a read that returns
    // 0 means the file has shrunk.
    while (left > 0) {
        size_t want = left < static_cast<std::int64_t>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
        size_t got = std::fread(chunk, 1, want, f.get());
        if (got == 0 || stop_ || !t.WriteData(chunk, got))
            return kUploadWriteFailed;
        left -= static_cast<std::int64_t>(got);
        add_sent(static_cast<std::int64_t>(got));
    }
    // Any byte left after the announced size means the file has grown.
    return std::fgetc(f.get()) == EOF ? kUploadSucceeded : kUploadWriteFailed;
}

UploadCode UploadWorker::read_response(IUploadTransport& t)
{
    if (!t.ReceiveResponse())
        return kUploadNoResponse;
    std::string headers;
    if (!t.QueryHeaders(headers))
        return kUploadHeadersFailed;
    std::string body;
    size_t available = 0;
    if (!t.QueryDataAvailable(available))
        return kUploadFirstQueryFailed;
    std::vector<char> piece;
    size_t received = 0;
    while (available > 0) {
        // What is waiting is not read when it would take the body past its bound.
        if (available > kMaxUploadResponseBytes - received)
            return kUploadReadFailed;
        piece.resize(available);
        size_t read = 0;
        if (!t.ReadData(piece.data(), available, read))
            return kUploadReadFailed;
        // The body is kept as text: a piece ends at its first zero byte.
        received += read;
        std::string_view text(piece.data(), read);
        body.append(text.substr(0, text.find('\0')));
        if (!t.QueryDataAvailable(available))
            return kUploadLaterQueryFailed;
    }
    // Only a complete read replaces the stored response.
    std::lock_guard guard(lock_);
    response_ = {std::move(headers), std::move(body)};
    return kUploadSucceeded;
}

} // namespace zunt
