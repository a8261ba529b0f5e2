/*
 * Fills ServiceOptions from argv pairs and config files through one name-to-field table, Apply.
 * ParseOptions strips the dashes and hands each pair to Apply, which sets a field, appends a box,
 * or recurses into ReadConfig, whose lines go back through Apply; a later value overwrites an
 * earlier one. The loopback check runs only after all options and files are applied, so it also
 * covers addresses set from files.
 */
#include <tools/service/ServiceOptions.h>

#include <fstream>
#include <sstream>

namespace service {

namespace {

bool ParseAccount(const std::string& text, ServiceOptions* options, std::string* error)
{
    const std::size_t colon = text.find(':');
    // Splits at the first colon, so a password may itself hold colons, while a leading colon would
    // give an empty ID. A repeated ID replaces its earlier password.
    if (colon == std::string::npos || colon == 0) {
        *error = "an account is ID:PASSWORD";
        return false;
    }
    options->accounts[text.substr(0, colon)] = text.substr(colon + 1);
    return true;
}

bool ParsePorts(const std::string& text, std::vector<int>* ports)
{
    // Cleared first, so a later noti-ports replaces the list instead of extending it.
    // "10288,1863,80" gives {10288, 1863, 80}; "80,,1" fails on the empty piece.
    ports->clear();
    std::stringstream list(text);
    std::string one;
    while (std::getline(list, one, ',')) {
        // 0 takes any free port, for tests that want no fixed one.
        if (one.empty() || one.size() > 5 || one.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // Five digits at most keeps atoi within int, leaving only the 65535 bound to check, as for
        // 99999.
        const int port = std::atoi(one.c_str());
        if (port > 65535)
            return false;
        ports->push_back(port);
    }
    return !ports->empty();
}

bool IsLoopback(const std::string& address) { return address.rfind("127.", 0) == 0; }

// Declared ahead because Apply and ReadConfig call each other through the config option.
bool Apply(const std::string& name, const std::string& value, ServiceOptions* options, std::string* error);

bool ReadConfig(const std::string& path, ServiceOptions* options, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        // Everything before the first = is the name, and the first bad line stops the whole file.
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || !Apply(line.substr(0, equals), line.substr(equals + 1), options, error))
            return false;
    }
    return true;
}

bool Apply(const std::string& name, const std::string& value, ServiceOptions* options, std::string* error)
{
    if (name == "web-address")
        options->webAddress = value;
    else if (name == "web-port")
        options->webPort = std::atoi(value.c_str());
    else if (name == "control-address")
        options->controlAddress = value;
    else if (name == "control-port")
        options->controlPort = std::atoi(value.c_str());
    else if (name == "noti-address")
        options->notiAddress = value;
    else if (name == "noti-ports") {
        if (!ParsePorts(value, &options->notiPorts)) {
            *error = "bad port list " + value;
            return false;
        }
    } else if (name == "account")
        return ParseAccount(value, options, error);
    else if (name == "config")
        return ReadConfig(value, options, error);
    else if (name == "service-number")
        options->serviceNumber = std::atoi(value.c_str());
    else if (name == "home-name")
        options->homeName = value;
    else if (name == "seed-key")
        options->seedKeyText = value;
    else if (name == "update-folder")
        options->updateFolder = value;
    else if (name == "samples-folder")
        options->samplesFolder = value;
    else if (name == "box")
        options->boxes.push_back(value);
    else if (name == "member-data")
        options->memberData = value == "1";
    else {
        *error = "unknown option " + name;
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> BoxNames(const ServiceOptions& options)
{
    // Configured boxes replace the defaults entirely instead of adding to them.
    if (!options.boxes.empty())
        return options.boxes;
    return {"기본 준트", "여행 준트", "요리 준트"};
}

bool ParseOptions(int argc, char** argv, ServiceOptions* options, std::string* error)
{
    // Options come strictly as name-value pairs, so "--web-port 8080" becomes Apply("web-port",
    // "8080").
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
            *error = "expected --option value at " + name;
            return false;
        }
        if (!Apply(name.substr(2), argv[i + 1], options, error))
            return false;
    }
    for (const std::string* address : {&options->webAddress, &options->controlAddress, &options->notiAddress})
        if (!IsLoopback(*address)) {
            *error = "the stand-in listens on loopback only, not " + *address;
            return false;
        }
    return true;
}

} // namespace service
