#pragma once

// The notifier's service pointed at the discard port of this machine, where nothing listens: what
// a notifier of a test asks of it (the sign-in, the sign-out and the usage upload at shut-down,
// the update check's version page) fails at once instead of waiting on whatever this machine runs
// on port 80. The update check runs on the main window's thread as the program starts, so a host
// that takes the connection and never answers would keep the window from answering for the
// version page's ten seconds.

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/registry/Registry.h>

namespace noti_test {

inline constexpr char kNowhere[] = "http://127.0.0.1:9";

inline void PointTheServiceNowhere()
{
    for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
        win::SHSetValue(win::HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, win::REG_SZ, kNowhere,
                        sizeof kNowhere);
    win::SHSetValue(win::HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", "UpdateHost", win::REG_SZ, kNowhere,
                    sizeof kNowhere);
}

} // namespace noti_test
