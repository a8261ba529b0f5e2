/*
 * Implements WinInet-style calls over handles kept in InternetHandleTable. A session copies the
 * process defaults; a connection or request copies its parent's settings under the parent's lock
 * and ORs in its own flags, so later changes to a parent reach only handles opened afterwards. A
 * request is sent once, through SendPrepared, which gives it an HttpTransfer; from then on headers
 * are fixed, and reads and header queries go through that transfer. A file URL is read whole into
 * a LocalFile handle and served from memory. Failures set the thread's last error and return FALSE
 * or null.
 */
#include <platform/net/Internet.h>

#include <platform/base/Errors.h>
#include <platform/kernel/Path.h>
#include <platform/net/InternetHandle.h>
#include <platform/net/UrlParts.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace win {
namespace {

// The largest local file a file URL may hand out; it is read whole.
constexpr std::size_t kMaxLocalFileBytes = 64 * 1024 * 1024;
// A length of all ones means the text runs to its terminating NUL; any other length is taken
// exactly, embedded NULs included.
constexpr DWORD kTerminated = 0xFFFFFFFF;

std::string Text(LPCSTR text, DWORD length)
{
    if (!text)
        return {};
    return length == kTerminated ? std::string(text) : std::string(text, length);
}

// Splits on '\n', strips one trailing '\r' and drops empty lines, so "A: 1\r\n\r\nB: 2" gives two
// lines, the last one read even without a newline.
std::vector<std::string> HeaderLines(const std::string& block)
{
    std::vector<std::string> lines;
    std::istringstream stream(block);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The text before the first ':' (the whole line when there is none), lowercased in ASCII only and
// not trimmed: "Content-Type: x" gives "content-type", but "Accept :x" gives "accept " with its
// space.
std::string FieldName(const std::string& line)
{
    std::string name = line.substr(0, line.find(':'));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return name;
}

// A handle of another kind sets ERROR_INTERNET_INCORRECT_HANDLE_TYPE; a handle missing from the
// table returns null without setting an error here.
std::shared_ptr<InternetHandle> FindKind(HINTERNET handle, HandleKind kind)
{
    std::shared_ptr<InternetHandle> found = InternetHandleTable::Find(handle);
    if (found && found->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return found;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The handle is not tied to any session and ignores its settings and flags; reads come from
// file_data at file_offset.
HINTERNET OpenLocalFile(const UrlParts& url)
{
    std::optional<std::string> path = ToLinuxPath(url.local_path);
    if (!path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto handle = std::make_shared<InternetHandle>();
    handle->kind = HandleKind::LocalFile;
    std::ostringstream contents;
    contents << in.rdbuf();
    handle->file_data = contents.str();
    // The whole file is read before the size is checked; a larger one fails with
    // ERROR_NOT_ENOUGH_MEMORY and its handle is dropped before it reaches the table.
    if (handle->file_data.size() > kMaxLocalFileBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return InternetHandleTable::Add(std::move(handle));
}

// A transfer on the request marks it as sent, so a second send fails; on failure the transfer is
// reset, leaving the handle unsent, so a later send may try again. Start blocks until the final
// response headers are in or the exchange ends.
BOOL SendPrepared(InternetHandle& request)
{
    if (request.transfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    request.transfer = std::make_unique<HttpTransfer>();
    TransferSettings settings = request.settings;
    // The request handle owns both the flag and the transfer, so the flag lives as long as the
    // transfer that reads it.
    settings.closed = &request.closed;
    DWORD error = request.transfer->Start(request.request, settings);
    if (error != ERROR_SUCCESS) {
        request.transfer.reset();
        return Fail(error);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Copies a text answer with its terminator, or says how much room it needs.
BOOL CopyText(const std::string& text, LPVOID buffer, DWORD* length)
{
    // The needed size counts the terminator and the size written on success does not: "200" needs
    // 4 bytes, and 3 comes back.
    if (!buffer || *length < text.size() + 1) {
        *length = static_cast<DWORD>(text.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return TRUE;
}

// Only decimal digits are accepted, and empty text gives 0. Before each digit the value must be at
// most (2^64 - 10) / 10, so the next multiply and add cannot wrap. The DWORD form keeps the low 32
// bits of the value.
BOOL CopyNumber(const std::string& text, DWORD modifiers, LPVOID buffer, DWORD* length)
{
    ULONGLONG value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > (~0ull - 9) / 10)
            return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
        value = value * 10 + ULONGLONG(c - '0');
    }
    if (modifiers & HTTP_QUERY_FLAG_NUMBER64) {
        // The comma expression stores the needed size and then fails.
        if (!buffer || *length < sizeof(ULONGLONG))
            return *length = sizeof(ULONGLONG), Fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(buffer, &value, sizeof value);
        *length = sizeof(ULONGLONG);
        return TRUE;
    }
    if (!buffer || *length < sizeof(DWORD))
        return *length = sizeof(DWORD), Fail(ERROR_INSUFFICIENT_BUFFER);
    DWORD small = static_cast<DWORD>(value);
    std::memcpy(buffer, &small, sizeof small);
    *length = sizeof(DWORD);
    return TRUE;
}

// Null for levels not listed here and for headers the response lacks; the caller reports either as
// ERROR_HTTP_HEADER_NOT_FOUND.
std::optional<std::string> QueryText(const ResponseHeaders& headers, DWORD level)
{
    switch (level) {
    case HTTP_QUERY_STATUS_CODE: return std::to_string(headers.Status());
    case HTTP_QUERY_STATUS_TEXT: return headers.StatusText();
    case HTTP_QUERY_RAW_HEADERS_CRLF: return headers.Raw();
    case HTTP_QUERY_CONTENT_TYPE: return headers.Find("Content-Type");
    case HTTP_QUERY_LOCATION: return headers.Find("Location");
    case HTTP_QUERY_CONTENT_LENGTH: {
        std::optional<ULONGLONG> length = headers.ContentLength();
        return length ? std::optional<std::string>(std::to_string(*length)) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

// Every option reached through here is a DWORD in TransferSettings, same_address_kind included, so
// set and query share one path.
DWORD* TimeoutSlot(TransferSettings& settings, DWORD option)
{
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return &settings.connect_timeout_ms;
    case INTERNET_OPTION_SEND_TIMEOUT: return &settings.send_timeout_ms;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: return &settings.receive_timeout_ms;
    case INTERNET_OPTION_REQUEST_DEADLINE: return &settings.deadline_ms;
    case INTERNET_OPTION_SAME_ADDRESS_KIND: return &settings.same_address_kind;
    default: return nullptr;
    }
}

// The cancel event is a handle, not a number, and belongs to the sessions and connections that
// make requests, never to the defaults of every later session.
BOOL SetCancelEvent(HINTERNET handle, LPVOID buffer, DWORD length)
{
    // A null handle is refused, so the event never reaches ProcessDefaults, and request handles
    // are refused too; only requests opened after the call copy it.
    if (length != sizeof(HANDLE))
        return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    if (!handle)
        return Fail(ERROR_INTERNET_INVALID_OPTION);
    std::shared_ptr<InternetHandle> target = InternetHandleTable::Find(handle);
    // A missing handle fails without setting an error here.
    if (!target)
        return FALSE;
    if (target->kind == HandleKind::Request)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    HANDLE event = nullptr;
    std::memcpy(&event, buffer, sizeof event);
    std::lock_guard guard(target->lock);
    target->settings.cancel_event = event;
    return TRUE;
}

// The settings that a null handle reaches: the defaults of sessions opened later.
TransferSettings& ProcessDefaults()
{
    // Aggregate order: agent, access type, proxy, bypass, then the connect, send and receive
    // time-outs, then flags.
    static TransferSettings defaults{{}, 0, {}, {}, kDefaultConnectTimeoutMs, kDefaultSendTimeoutMs,
                                     kDefaultReceiveTimeoutMs, 0};
    return defaults;
}
// Guards ProcessDefaults in InternetOpen, InternetSetOption and InternetQueryOption.
std::mutex g_defaults_lock;

} // namespace

HINTERNET InternetOpen(LPCSTR agent, DWORD access_type, LPCSTR proxy, LPCSTR proxy_bypass, DWORD flags)
{
    if (access_type != INTERNET_OPEN_TYPE_PRECONFIG && access_type != INTERNET_OPEN_TYPE_DIRECT &&
        access_type != INTERNET_OPEN_TYPE_PROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto session = std::make_shared<InternetHandle>();
    {
        std::lock_guard guard(g_defaults_lock);
        // A snapshot: later changes to the defaults leave this session alone.
        session->settings = ProcessDefaults();
    }
    session->settings.agent = agent ? agent : "";
    session->settings.access_type = access_type;
    session->settings.proxy = proxy ? proxy : "";
    session->settings.proxy_bypass = proxy_bypass ? proxy_bypass : "";
    session->settings.flags = flags;
    return InternetHandleTable::Add(std::move(session));
}

HINTERNET InternetOpenUrl(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headers_length, DWORD flags,
                          DWORD_PTR)
{
    std::shared_ptr<InternetHandle> parent = FindKind(session, HandleKind::Session);
    if (!parent)
        return nullptr;
    std::optional<UrlParts> parts = UrlParts::Parse(url ? url : "");
    if (!parts) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    // File URLs skip the scheme check below and use none of the session's settings or the headers
    // given.
    if (parts->scheme == "file")
        return OpenLocalFile(*parts);
    if (parts->scheme != "http" && parts->scheme != "https") {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return nullptr;
    }
    auto request = std::make_shared<InternetHandle>();
    request->kind = HandleKind::Request;
    {
        std::lock_guard guard(parent->lock);
        request->settings = parent->settings;
    }
    // Flags only add to the session's; a request cannot clear a flag its session set.
    request->settings.flags |= flags;
    request->request.url = url;
    request->request.headers = HeaderLines(Text(headers, headers_length));
    // The send happens before the handle enters the table, so a failed send returns no handle at
    // all and a closed flag is not yet reachable through the table.
    if (!SendPrepared(*request))
        return nullptr;
    return InternetHandleTable::Add(std::move(request));
}

HINTERNET InternetConnect(HINTERNET session, LPCSTR server, INTERNET_PORT port, LPCSTR, LPCSTR, DWORD service,
                          DWORD flags, DWORD_PTR)
{
    std::shared_ptr<InternetHandle> parent = FindKind(session, HandleKind::Session);
    if (!parent)
        return nullptr;
    // Only the HTTP service is served; the user name and password arguments are ignored.
    if (!server || !*server || service != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connection = std::make_shared<InternetHandle>();
    connection->kind = HandleKind::Connection;
    {
        std::lock_guard guard(parent->lock);
        connection->settings = parent->settings;
    }
    connection->settings.flags |= flags;
    connection->server = server;
    connection->port = port;
    return InternetHandleTable::Add(std::move(connection));
}

HINTERNET HttpOpenRequest(HINTERNET connection, LPCSTR verb, LPCSTR object, LPCSTR, LPCSTR referrer, LPCSTR*,
                          DWORD flags, DWORD_PTR)
{
    std::shared_ptr<InternetHandle> parent = FindKind(connection, HandleKind::Connection);
    if (!parent)
        return nullptr;
    auto request = std::make_shared<InternetHandle>();
    request->kind = HandleKind::Request;
    // The parent's lock is held to the end, through building the URL and adding the request to the
    // table.
    std::lock_guard guard(parent->lock);
    request->settings = parent->settings;
    request->settings.flags |= flags;
    bool secure = (request->settings.flags & INTERNET_FLAG_SECURE) != 0;
    INTERNET_PORT port = parent->port;
    // With no port given, the default follows INTERNET_FLAG_SECURE: 443 when it is set, 80 when it
    // is not.
    if (port == INTERNET_INVALID_PORT_NUMBER)
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    // A path without a leading slash gets one: "index.html" becomes "/index.html".
    std::string path = object && *object ? object : "/";
    if (path[0] != '/')
        path.insert(0, "/");
    request->request.url = std::string(secure ? "https://" : "http://") + parent->server + ':' +
                           std::to_string(port) + path;
    // The server must be what libcurl reads as the host of that address: a name such as
    // "a:1\@b" would send the request to b.
    std::optional<UrlParts> parts = ParseWebUrl(request->request.url);
    std::string server = parent->server;
    for (char& c : server)
        c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    if (!parts || parts->host != server || parts->port != port) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    // An empty or null verb means GET; the referrer becomes an ordinary Referer header line.
    request->request.method = verb && *verb ? verb : "GET";
    if (referrer && *referrer)
        request->request.headers.push_back(std::string("Referer: ") + referrer);
    return InternetHandleTable::Add(std::move(request));
}

// Works only before the send. Lines go in one by one, and a line without ':' fails the call,
// leaving the lines before it added. Names match without regard to ASCII case: ADD_IF_NEW skips a
// name already present, REPLACE removes every line of that name before appending, and without
// either a duplicate is appended.
BOOL HttpAddRequestHeaders(HINTERNET handle, LPCSTR headers, DWORD headers_length, DWORD modifiers)
{
    std::shared_ptr<InternetHandle> request = FindKind(handle, HandleKind::Request);
    if (!request)
        return FALSE;
    std::lock_guard guard(request->lock);
    if (request->transfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    std::vector<std::string>& list = request->request.headers;
    for (const std::string& line : HeaderLines(Text(headers, headers_length))) {
        if (line.find(':') == std::string::npos)
            return Fail(ERROR_INVALID_PARAMETER);
        std::string name = FieldName(line);
        auto same = [&](const std::string& other) { return FieldName(other) == name; };
        bool present = std::find_if(list.begin(), list.end(), same) != list.end();
        if ((modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) && present)
            continue;
        if (modifiers & HTTP_ADDREQ_FLAG_REPLACE)
            std::erase_if(list, same);
        list.push_back(line);
    }
    return TRUE;
}

BOOL HttpSendRequest(HINTERNET handle, LPCSTR headers, DWORD headers_length, LPVOID optional, DWORD optional_length)
{
    std::shared_ptr<InternetHandle> request = FindKind(handle, HandleKind::Request);
    if (!request)
        return FALSE;
    std::lock_guard guard(request->lock);
    // These lines and the body are stored before SendPrepared checks the state, so they stay on
    // the request even when the send fails; the body is replaced only when a non-empty one is
    // given.
    for (const std::string& line : HeaderLines(Text(headers, headers_length)))
        request->request.headers.push_back(line);
    if (optional && optional_length > 0)
        request->request.body.assign(static_cast<const char*>(optional), optional_length);
    // The request's lock is held through Start, so other calls on this handle wait until the
    // headers are in.
    return SendPrepared(*request);
}

BOOL HttpQueryInfo(HINTERNET handle, DWORD info_level, LPVOID buffer, DWORD* length, DWORD*)
{
    std::shared_ptr<InternetHandle> request = FindKind(handle, HandleKind::Request);
    if (!request)
        return FALSE;
    if (!length)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard guard(request->lock);
    if (!request->transfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // The modifier bits choose the output form; the rest picks the header, and the index argument
    // is ignored.
    DWORD modifiers = info_level & HTTP_QUERY_MODIFIER_FLAGS_MASK;
    std::optional<std::string> text = QueryText(request->transfer->Headers(), info_level & ~HTTP_QUERY_MODIFIER_FLAGS_MASK);
    if (!text)
        return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    if (modifiers & (HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_FLAG_NUMBER64))
        return CopyNumber(*text, modifiers, buffer, length);
    return CopyText(*text, buffer, length);
}

// Any handle kind is looked up here, since both LocalFile and Request handles can be read; other
// kinds fail below.
BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD to_read, DWORD* read)
{
    std::shared_ptr<InternetHandle> file = InternetHandleTable::Find(handle);
    if (!file)
        return FALSE;
    if (!read || (!buffer && to_read > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard guard(file->lock);
    if (file->kind == HandleKind::LocalFile) {
        // At the end of the data the count is 0 and the call still succeeds, which is how the end
        // of a file shows.
        std::size_t count = std::min<std::size_t>(to_read, file->file_data.size() - file->file_offset);
        std::memcpy(buffer, file->file_data.data() + file->file_offset, count);
        file->file_offset += count;
        *read = static_cast<DWORD>(count);
        return TRUE;
    }
    if (file->kind != HandleKind::Request)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    if (!file->transfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    DWORD error = file->transfer->Read(buffer, to_read, read);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL InternetQueryDataAvailable(HINTERNET handle, DWORD* available, DWORD, DWORD_PTR)
{
    std::shared_ptr<InternetHandle> file = InternetHandleTable::Find(handle);
    if (!file)
        return FALSE;
    if (!available)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard guard(file->lock);
    if (file->kind == HandleKind::LocalFile) {
        *available = static_cast<DWORD>(file->file_data.size() - file->file_offset);
        return TRUE;
    }
    if (file->kind != HandleKind::Request)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    if (!file->transfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    DWORD error = file->transfer->Available(available);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// A null buffer is refused before anything else. The cancel event has its own length rule; every
// other option is a DWORD, stored in the process defaults for a null handle or in the handle's own
// settings. A running transfer already holds its copy, so a change to its request reaches a later
// send only.
BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length)
{
    if (!buffer)
        return Fail(ERROR_INVALID_PARAMETER);
    if (option == INTERNET_OPTION_CANCEL_EVENT)
        return SetCancelEvent(handle, buffer, length);
    if (length != sizeof(DWORD))
        return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    DWORD value = 0;
    std::memcpy(&value, buffer, sizeof value);
    if (!handle) {
        std::lock_guard guard(g_defaults_lock);
        DWORD* slot = TimeoutSlot(ProcessDefaults(), option);
        return slot ? (*slot = value, TRUE) : Fail(ERROR_INTERNET_INVALID_OPTION);
    }
    std::shared_ptr<InternetHandle> target = InternetHandleTable::Find(handle);
    if (!target)
        return FALSE;
    std::lock_guard guard(target->lock);
    DWORD* slot = TimeoutSlot(target->settings, option);
    return slot ? (*slot = value, TRUE) : Fail(ERROR_INTERNET_INVALID_OPTION);
}

BOOL InternetQueryOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD* length)
{
    if (!length)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD value = 0;
    // The option is resolved before the buffer is checked, so an unknown option fails with
    // ERROR_INTERNET_INVALID_OPTION even when no buffer is given.
    if (!handle) {
        std::lock_guard guard(g_defaults_lock);
        DWORD* slot = TimeoutSlot(ProcessDefaults(), option);
        if (!slot)
            return Fail(ERROR_INTERNET_INVALID_OPTION);
        value = *slot;
    } else {
        std::shared_ptr<InternetHandle> target = InternetHandleTable::Find(handle);
        if (!target)
            return FALSE;
        std::lock_guard guard(target->lock);
        DWORD* slot = TimeoutSlot(target->settings, option);
        if (!slot)
            return Fail(ERROR_INTERNET_INVALID_OPTION);
        value = *slot;
    }
    if (!buffer || *length < sizeof(DWORD)) {
        *length = sizeof(DWORD);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, &value, sizeof value);
    *length = sizeof(DWORD);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    // Any failure of Remove is reported as ERROR_INVALID_HANDLE.
    return InternetHandleTable::Remove(handle) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

} // namespace win
