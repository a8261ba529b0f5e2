#include "ClippingList.h"

#include <SnabberBand/band/BandSettings.h>

#include <platform/net/Internet.h>

#include <mutex>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kClippingListPath = "/jsp/backoffice/clipping.jsp";

std::mutex g_lock;
std::string g_list;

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
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start && address.find(list.data() + start, 0, end - start) != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

std::string ClippingListUrl() { return BandEndpoints::Load().serviceBase + kClippingListPath; }

bool FetchClippingList(const std::string& url, std::string* list)
{
    InternetHandle session{InternetOpen(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)};
    if (!session.handle)
        return false;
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
    std::lock_guard guard(g_lock);
    if (g_list.empty())
        FetchClippingList(ClippingListUrl(), &g_list);
    return ClippingListMatches(g_list, address);
}

void ResetClippingList()
{
    std::lock_guard guard(g_lock);
    g_list.clear();
}

} // namespace zunt
