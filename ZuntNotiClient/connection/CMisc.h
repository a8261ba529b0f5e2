#pragma once

// The notifier's requests of the service's web side, and the URL encoding they share with the
// notification sign-in and the HTML dialogs.

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/base/Types.h>

#include <string>
#include <string_view>

class CMisc {
public:
    // Letters and digits stay, a blank becomes "+", every other byte "%xx" in lower case. The
    // text is UTF-8 and is encoded as its CP949 bytes, one by one, which is what the service
    // decodes.
    static std::string URLEncode(std::string_view text);
    // The same over bytes that are already in the service's code page.
    static std::string URLEncodeBytes(std::string_view bytes);

    // Posts the member ID and password to the sign-in servlet: 1 when the servlet's answer sends
    // the browser on to the sign-in process page, else 0. The servlet is plain http, or https
    // when its setting says so; the answer's first address must then start with the same scheme.
    static int WebLogin(std::string_view member, std::string_view password, win::HANDLE cancel = nullptr);
    static int WebLogin(const CServiceEndpoints& endpoints, std::string_view member, std::string_view password,
                        win::HANDLE cancel = nullptr);

    // The web sign-in's overall deadline, from its request to its answer read, however the
    // server drips: HKCU "...\Tivaro" SignInDeadline (REG_DWORD, milliseconds), else
    // kSignInDeadlineMs. The member is told when it runs out.
    static constexpr win::DWORD kSignInDeadlineMs = 30000;
    static win::DWORD SignInDeadline();

    // Calls the sign-out page and reads its answer; returns 1 whatever happened. The request runs
    // on a worker for at most kSignOutDeadlineMs, however the server drips, while the calling
    // thread answers its windows (RunAnswering): the member who signs out or quits waits no
    // longer.
    static constexpr win::DWORD kSignOutDeadlineMs = 3000;
    static int WebLogout();
    static int WebLogout(const CServiceEndpoints& endpoints);

    // The servlet's answer read as the sign-in reads it: the first address in it, up to the
    // next double quote; empty when there is none.
    static std::string FirstAddress(std::string_view answer, bool secure);
};
