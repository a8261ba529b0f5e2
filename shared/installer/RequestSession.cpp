#include <shared/installer/RequestSession.h>

#include <initializer_list>

using namespace win;

HINTERNET OpenRequestSession(DWORD deadline_ms, HANDLE cancel)
{
    HINTERNET session = InternetOpen(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return nullptr;
    // The setting is the one bound of a request: a silence time-out shorter than it would end a
    // request to a host that keeps quiet before the setting says, so each wait gets the deadline
    // too.
    if (deadline_ms)
        for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_REQUEST_DEADLINE})
            InternetSetOption(session, option, &deadline_ms, sizeof deadline_ms);
    if (cancel)
        InternetSetOption(session, INTERNET_OPTION_CANCEL_EVENT, &cancel, sizeof cancel);
    return session;
}
