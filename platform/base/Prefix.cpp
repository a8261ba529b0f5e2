#include <platform/base/Prefix.h>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

std::string home_directory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Into a buffer of this call's: getpwuid's one static record is shared by every thread.
    passwd record{};
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &pw) == 0 && pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

void make_directories(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0700);
    }
}

} // namespace

std::string PrefixDirectory()
{
    std::string prefix;
    if (const char* env = std::getenv("ZUNT_PREFIX"); env && *env)
        prefix = env;
    else
        prefix = home_directory() + "/.local/share/zunt";
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    struct stat st{};
    if (stat(prefix.c_str(), &st) != 0)
        make_directories(prefix);
    return prefix;
}

} // namespace win
