#pragma once

// Where the service lives: the notifier's settings under HKEY_CURRENT_USER
// "Software\Orvane\Zunt\Tivaro", each a text value with a built-in default. Only the hosts are
// settings; the paths and queries below them are fixed.

#include <string>

class CServiceEndpoints {
public:
    static constexpr char kSettingsKey[] = "Software\\Orvane\\Zunt\\Tivaro";
    static constexpr char kSignInServerValue[] = "SignInServer";
    static constexpr char kServiceBaseValue[] = "ServiceBase";
    static constexpr char kStatisticsBaseValue[] = "StatisticsBase";
    static constexpr char kNotiServerValue[] = "NotiServer";

    // The service is an outside party and its real hosts are not ours to name: out of the box
    // the notifier looks for it on this machine, where the stand-in runs.
    static constexpr char kDefaultSignInServer[] = "http://127.0.0.1";
    static constexpr char kDefaultServiceBase[] = "http://127.0.0.1";
    static constexpr char kDefaultNotiServer[] = "127.0.0.1";

    // Reads the settings; a missing or empty value gives its default, and a missing statistics
    // base is the service base.
    static CServiceEndpoints Load();

    std::string signInServer; // base address of the sign-in servlet, http or https
    std::string serviceBase;  // base address of the account pages
    std::string statisticsBase;
    std::string notiServer; // IPv4 address in dotted form

    std::string SignInServletUrl() const { return signInServer + "/servlets/LoginServlet"; }
    std::string LoginProcessUrl() const { return serviceBase + "/user/loginProcess.do?mode=zs"; }
    std::string LoginFailUrl() const { return serviceBase + "/user/zslogin_fail.vm"; }
    std::string LogoutUrl() const { return serviceBase + "/user/logout.do"; }
    std::string StatisticsUrl(const std::string& list) const
    {
        return statisticsBase + "/snabber/stat.vm?menulist=" + list;
    }
};
