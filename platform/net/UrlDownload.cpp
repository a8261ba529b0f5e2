#include <platform/net/UrlMon.h>

#include <platform/base/Errors.h>
#include <platform/kernel/Path.h>
#include <platform/net/Internet.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

constexpr DWORD kPieceBytes = 64 * 1024;
constexpr mode_t kFileMode = 0644;
constexpr const char* kAgent = "Zunt";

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

// Copies the body of file into fd. S_OK or the failure's HRESULT.
HRESULT CopyBody(HINTERNET file, int fd)
{
    std::vector<char> piece(kPieceBytes);
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(file, piece.data(), kPieceBytes, &read))
            return INET_E_DOWNLOAD_FAILURE;
        if (read == 0)
            return S_OK;
        if (!WriteAll(fd, piece.data(), read))
            return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    }
}

HRESULT Fetch(LPCSTR url, int fd)
{
    InternetHandleCloser session{InternetOpen(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.handle)
        return E_OUTOFMEMORY;
    InternetHandleCloser file{InternetOpenUrl(session.handle, url, nullptr, 0,
                                              INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)};
    if (!file.handle)
        return INET_E_DOWNLOAD_FAILURE;
    DWORD status = 200;
    DWORD length = sizeof status;
    // A file URL has no status; an HTTP error page is not the file that was asked for.
    if (HttpQueryInfo(file.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) &&
        status >= 400)
        return INET_E_DOWNLOAD_FAILURE;
    return CopyBody(file.handle, fd);
}

} // namespace

HRESULT URLDownloadToFile(void*, LPCSTR url, LPCSTR file, DWORD, void*)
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
    HRESULT hr = Fetch(url, fd);
    if (::close(fd) != 0 && SUCCEEDED(hr))
        hr = HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    if (SUCCEEDED(hr) && ::rename(temporary.c_str(), target->c_str()) != 0)
        hr = HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    if (FAILED(hr))
        ::unlink(temporary.c_str());
    return hr;
}

} // namespace win
