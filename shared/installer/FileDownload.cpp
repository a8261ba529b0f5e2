/*
 * Downloads one URL into a file the caller opened, using WinINet, and refuses any answer that is
 * not a 200 with a whole body. DownloadToFile opens a session with the rules' deadline and cancel
 * event, checks the status and the stated Content-Length against the manifest's size, then
 * CopyBody streams pieces into the file and the optional digest up to one byte past the expected
 * length. The final length check tells a whole body from a short or an overlong one.
 */
#include <shared/installer/FileDownload.h>

#include <shared/installer/InstallerLimits.h>
#include <shared/installer/RequestSession.h>

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/net/Internet.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace win;

namespace {

constexpr DWORD kHttpOk = 200;

struct InternetClose {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using InternetPtr = std::unique_ptr<void, InternetClose>;

// Nothing when the answer states no Content-Length, as with a chunked body; DownloadToFile then
// relies on the manifest's size or on the overall cap.
std::optional<ULONGLONG> ContentLength(HINTERNET file)
{
    ULONGLONG length = 0;
    DWORD size = sizeof length;
    if (!HttpQueryInfo(file, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &length, &size, nullptr))
        return std::nullopt;
    return length;
}

bool IsOk(HINTERNET file)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    return HttpQueryInfo(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
           status == kHttpOk;
}

// The body into target (and digest, when given), never more than limit bytes; *copied counts
// them.
HRESULT CopyBody(HINTERNET file, HANDLE target, ULONGLONG limit, Sha256Stream* digest, ULONGLONG* copied)
{
    std::vector<char> piece(installer::kReadPieceBytes);
    // Stops at limit even when the server keeps sending, so no more than limit bytes reach the
    // file.
    while (*copied < limit) {
        DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(installer::kReadPieceBytes, limit - *copied));
        DWORD read = 0;
        if (!InternetReadFile(file, piece.data(), want, &read))
            return INET_E_DOWNLOAD_FAILURE;
        if (read == 0)
            return S_OK;
        DWORD written = 0;
        // A short write counts as a failure, with whatever error the last call left.
        if (!WriteFile(target, piece.data(), read, &written, nullptr) || written != read)
            return HRESULT_FROM_WIN32(GetLastError());
        if (digest && !digest->Add(piece.data(), read))
            return E_OUTOFMEMORY;
        *copied += read;
    }
    return S_OK;
}

} // namespace

HRESULT DownloadToFile(const std::string& url, HANDLE target, const DownloadRules& rules)
{
    InternetPtr session(OpenRequestSession(rules.deadline_ms, rules.cancel));
    if (!session)
        return E_OUTOFMEMORY;
    InternetPtr file(InternetOpenUrl(session.get(), url.c_str(), nullptr, 0,
                                     INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT,
                                     0));
    // A 204 has no file, a redirect (not followed: the file is the named address's own) carries
    // its own page, a 206 a piece.
    if (!file || !IsOk(file.get()))
        return INET_E_DOWNLOAD_FAILURE;
    std::optional<ULONGLONG> length = ContentLength(file.get());
    // A stated length that differs from the manifest's Size is refused before any byte is written.
    if (length && rules.size && *length != *rules.size)
        return INET_E_DOWNLOAD_FAILURE;
    // The manifest's Size wins; when both are present they are already equal.
    std::optional<ULONGLONG> expected = rules.size ? rules.size : length;
    // One byte past the expected length tells a longer body from a whole one.
    ULONGLONG limit = expected ? *expected + 1 : installer::kMaxDownloadBytes + 1;
    ULONGLONG copied = 0;
    HRESULT result = CopyBody(file.get(), target, limit, rules.digest, &copied);
    if (FAILED(result))
        return result;
    // Worked example: with an expected 1000 bytes the limit is 1001; a longer body stops at 1001
    // copied and fails, one that ends at 999 fails, exactly 1000 passes. With no expected length
    // only a body reaching kMaxDownloadBytes + 1 fails.
    if (expected ? copied != *expected : copied > installer::kMaxDownloadBytes)
        return INET_E_DOWNLOAD_FAILURE;
    return S_OK;
}
