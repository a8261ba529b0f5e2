#pragma once

// What the stand-in serves and where: loopback addresses and ports, the accounts it accepts, and
// what it answers a notification sign-in with. From the command line and an optional config file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace service {

struct ServiceOptions {
    std::string webAddress = "127.0.0.1";
    int webPort = 80;
    std::string controlAddress = "127.0.0.1";
    int controlPort = 0; // 0: any free port, printed in the ready line
    std::string notiAddress = "127.0.0.1";
    std::vector<int> notiPorts = {10288, 1863, 80};
    std::map<std::string, std::string> accounts; // member ID -> password
    std::string seedKeyText;                     // empty: the notifier's built-in key text
    int serviceNumber = 1001; // below 0: the sign-in leaves no SYS_USER_ID cookie
    std::string homeName = "home";
    std::string updateFolder; // the update host's files; empty: no update host
    std::string samplesFolder; // pages served below /samples/; empty: none
    std::vector<std::string> boxes; // the member's boxes by name; empty: three of our own
    // The member's boxes go out as the box tree when the notifier asks for it, with boxes of
    // other members linked to them, the unread ones and every badge's counter.
    bool memberData = false;
};

// The member's boxes by name, numbered from 1 in this order, as the posting pages and the box
// tree show them.
std::vector<std::string> BoxNames(const ServiceOptions& options);

// Options:
//   --web-address A --web-port P --control-address A --control-port P
//   --noti-address A --noti-ports P,P,... (each bound when it can be)
//   --account ID:PASSWORD (repeatable) --config FILE (lines "account=ID:PASSWORD",
//   "service-number=N", "home-name=TEXT", "seed-key=TEXT"; # starts a comment)
//   --service-number N --home-name TEXT --seed-key TEXT --update-folder DIR --samples-folder DIR
//   --box NAME (repeatable) --member-data 1
// Every address must be a loopback one. False with a message when an option is wrong.
bool ParseOptions(int argc, char** argv, ServiceOptions* options, std::string* error);

} // namespace service
