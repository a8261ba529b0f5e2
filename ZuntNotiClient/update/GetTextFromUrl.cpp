// The main window's page reader, for the update check's version page.

#include "CUpdateCheck.h"

#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/net/Internet.h>

#include <algorithm>
#include <vector>

using namespace win;

std::string CMyMainWindow::GetTextFromUrl(const std::string& url)
{
    // With no cancel event, only the timeouts bound the request.
    return ReadPageText(url, nullptr);
}

std::string ReadPageText(const std::string& url, HANDLE cancel)
{
    HINTERNET session = InternetOpen("ZuntNotiClient", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return {};
    // The option takes the handle's address; once the event is signalled, the request's waits end
    // early.
    if (cancel)
        InternetSetOption(session, INTERNET_OPTION_CANCEL_EVENT, &cancel, sizeof cancel);
    // One bound for every wait of the request: the UI thread waits for it.
    DWORD timeout = VersionPageTimeoutSetting();
    // Connect, send, receive and the whole request each get the same bound, so no single phase
    // outlasts what the waiting UI thread allows.
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                         INTERNET_OPTION_REQUEST_DEADLINE})
        InternetSetOption(session, option, &timeout, sizeof timeout);
    std::string text;
    // The flags load the page fresh and keep it out of the cache, so each check sees the host's
    // current number.
    HINTERNET answer = InternetOpenUrl(session, url.c_str(), nullptr, 0,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT |
                                           INTERNET_FLAG_NO_CACHE_WRITE,
                                       1);
    if (answer) {
        DWORD status = 0, length = sizeof status, available = 0;
        // Any status other than 200, or no data ready, leaves the text empty.
        if (HttpQueryInfo(answer, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) &&
            status == 200 && InternetQueryDataAvailable(answer, &available, 0, 0) && available > 0) {
            // One read of at most the first ready chunk, capped at 4096 bytes: with 10 bytes
            // ready, the buffer holds 11 and the read asks for 10.
            std::vector<char> buffer(std::min(available, kMaxVersionPageBytes) + 1, '\0');
            DWORD read = 0;
            if (InternetReadFile(answer, buffer.data(), static_cast<DWORD>(buffer.size() - 1), &read))
                text.assign(buffer.data(), read);
        }
        InternetCloseHandle(answer);
    }
    // The answer handle is closed first, then the session it came from.
    InternetCloseHandle(session);
    return text;
}
