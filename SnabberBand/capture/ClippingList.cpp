/*
 * Keeps the service's address-only list in process-wide state under one mutex, and fetches it over
 * WinINet when a check finds none kept. IsClippingListedUrl lets one thread fetch with the lock
 * released while other checks wait on the condition variable. The generation counter lets
 * ResetClippingList discard a fetch that was already running when it was called. Matching splits
 * the list on line feeds and tests each non-empty line as a substring of the address.
 */
#include "ClippingList.h"

#include <SnabberBand/band/BandSettings.h>

#include <platform/net/Internet.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kClippingListPath = "/jsp/backoffice/clipping.jsp";

// One fetch at a time, outside the lock: the checks of other threads wait for its outcome
// instead of fetching again, and for no longer than it may take.
std::mutex g_lock;
std::condition_variable g_fetched;
std::string g_list;
bool g_fetching = false;
unsigned g_generation = 0; // a reset during a fetch keeps its list out

// Closes the handle on every return path. The request is declared later, so it is closed before
// the session.
struct InternetHandle {
    HINTERNET handle;
    ~InternetHandle()
    {
        if (handle)
            InternetCloseHandle(handle);
    }
};

} // namespace

bool ClippingListMatches(const std::string& list, const std::string& address)
{
    std::size_t start = 0;
    // The <= lets a last line with no trailing line feed be checked. For "ab\ncd", the loop tests
    // [0,2) and [3,5), then start becomes 6 and the loop ends.
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        // Empty lines, where end equals start, never match.
        if (end > start && address.find(list.data() + start, 0, end - start) != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

std::string ClippingListUrl() { return BandEndpoints::Load().serviceBase + kClippingListPath; }

bool FetchClippingList(const std::string& url, std::string* list)
{
    // A direct connection, with no proxy.
    InternetHandle session{InternetOpen(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)};
    if (!session.handle)
        return false;
    DWORD deadline = kClippingListDeadlineMs;
    InternetSetOption(session.handle, INTERNET_OPTION_REQUEST_DEADLINE, &deadline, sizeof deadline);
    InternetHandle request{InternetOpenUrl(session.handle, url.c_str(), nullptr, 0,
                                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT, 0)};
    if (!request.handle)
        return false;
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfo(request.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status != 200)
        return false;
    std::string text;
    char buffer[16384];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request.handle, buffer, sizeof buffer, &read))
            return false;
        if (read == 0)
            break;
        text.append(buffer, read);
        // Checked after each append, so at most one buffer's worth past the cap is read before
        // giving up.
        if (text.size() > kMaxClippingListBytes)
            return false;
    }
    if (text.empty())
        return false;
    *list = std::move(text);
    return true;
}

bool IsClippingListedUrl(const std::string& address)
{
    std::unique_lock lock(g_lock);
    // Another thread is fetching, so this check waits for it. After a timeout or a failed fetch
    // the list is still empty, and the address counts as not listed.
    if (g_list.empty() && g_fetching) {
        // A little past the fetch's own deadline, which bounds it.
        g_fetched.wait_for(lock, std::chrono::milliseconds(kClippingListDeadlineMs + 1000), [] { return !g_fetching; });
    } else if (g_list.empty()) {
        g_fetching = true;
        const unsigned generation = g_generation;
        lock.unlock();
        std::string list;
        // The result is ignored: a failed fetch leaves list empty, so the kept list stays empty
        // and the next check fetches again.
        FetchClippingList(ClippingListUrl(), &list);
        lock.lock();
        g_fetching = false;
        // A reset during the fetch bumped the generation, so this fetch's list is dropped.
        if (generation == g_generation)
            g_list = std::move(list);
        // Wakes every check waiting on this fetch, whether or not it succeeded.
        g_fetched.notify_all();
    }
    return ClippingListMatches(g_list, address);
}

void ResetClippingList()
{
    std::lock_guard guard(g_lock);
    g_list.clear();
    ++g_generation;
}

} // namespace zunt
