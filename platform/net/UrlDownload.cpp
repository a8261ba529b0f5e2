#include <platform/net/UrlMon.h>

#include <platform/base/Errors.h>
#include <platform/kernel/Path.h>
#include <platform/net/Internet.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

constexpr DWORD kPieceBytes = 64 * 1024;
constexpr mode_t kFileMode = 0644;
constexpr const char* kAgent = "Zunt";
constexpr DWORD kHttpOk = 200;

// Closes an internet handle on every path out.
struct InternetHandleCloser {
    HINTERNET handle;
    ~InternetHandleCloser()
    {
        if (handle)
            InternetCloseHandle(handle);
    }
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies the body of file into fd; *copied counts the bytes. S_OK or the failure's HRESULT;
// a body past max_bytes (0: none) fails as soon as it passes.
HRESULT CopyBody(HINTERNET file, int fd, ULONGLONG max_bytes, ULONGLONG* copied)
{
    std::vector<char> piece(kPieceBytes);
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(file, piece.data(), kPieceBytes, &read))
            return INET_E_DOWNLOAD_FAILURE;
        if (read == 0)
            return S_OK;
        if (max_bytes && *copied + read > max_bytes)
            return INET_E_DOWNLOAD_FAILURE;
        if (!WriteAll(fd, piece.data(), read))
            return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
        *copied += read;
    }
}

// Only a 200 answer carries the file: a 204 has none, a redirect that was not followed (one
// without Location) carries its own page, and an error status its error page.
bool IsTheFile(HINTERNET file, std::optional<ULONGLONG>* content_length)
{
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!HttpQueryInfo(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
        return true; // a file URL has no status
    ULONGLONG size = 0;
    length = sizeof size;
    if (HttpQueryInfo(file, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &size, &length, nullptr))
        *content_length = size;
    return status == kHttpOk;
}

bool SetNumber(HINTERNET handle, DWORD option, DWORD value)
{
    return value == 0 || InternetSetOption(handle, option, &value, sizeof value);
}

HRESULT Fetch(LPCSTR url, int fd, const DownloadBounds& bounds)
{
    InternetHandleCloser session{InternetOpen(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.handle)
        return E_OUTOFMEMORY;
    if (!SetNumber(session.handle, INTERNET_OPTION_REQUEST_DEADLINE, bounds.deadline_ms) ||
        !SetNumber(session.handle, INTERNET_OPTION_SAME_ADDRESS_KIND, bounds.same_address_kind ? 1 : 0))
        return E_OUTOFMEMORY;
    InternetHandleCloser file{InternetOpenUrl(session.handle, url, nullptr, 0,
                                              INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)};
    if (!file.handle)
        return INET_E_DOWNLOAD_FAILURE;
    std::optional<ULONGLONG> content_length;
    if (!IsTheFile(file.handle, &content_length) ||
        (bounds.max_bytes && content_length && *content_length > bounds.max_bytes))
        return INET_E_DOWNLOAD_FAILURE;
    ULONGLONG copied = 0;
    HRESULT hr = CopyBody(file.handle, fd, bounds.max_bytes, &copied);
    if (SUCCEEDED(hr) && content_length && copied != *content_length)
        hr = INET_E_DOWNLOAD_FAILURE;
    return hr;
}

} // namespace

HRESULT URLDownloadToFile(void*, LPCSTR url, LPCSTR file, DWORD, void*)
{
    return URLDownloadToFileBounded(url, file, DownloadBounds{});
}

HRESULT URLDownloadToFileBounded(LPCSTR url, LPCSTR file, const DownloadBounds& bounds)
{
    if (!url || !file || !*url || !*file)
        return E_INVALIDARG;
    std::optional<std::string> target = ToLinuxPath(file);
    if (!target)
        return HRESULT_FROM_WIN32(GetLastError());
    std::string temporary = *target + ".partial-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    ::fchmod(fd, kFileMode);
    HRESULT hr = Fetch(url, fd, bounds);
    if (::close(fd) != 0 && SUCCEEDED(hr))
        hr = HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    if (SUCCEEDED(hr) && ::rename(temporary.c_str(), target->c_str()) != 0)
        hr = HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    if (FAILED(hr))
        ::unlink(temporary.c_str());
    return hr;
}

} // namespace win
