#include <platform/net/CookieJar.h>

#include <platform/base/Prefix.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace win {
namespace {

constexpr const char* kJarName = "/cookies.txt";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kHttpOnlyMark = "#HttpOnly_";
constexpr std::size_t kFieldCount = 7;
constexpr int kExpiryField = 4;
constexpr mode_t kJarMode = 0600;

// An flock on the lock file beside the jar, held for the object's life.
class JarLock {
public:
    JarLock(const std::string& jar, int operation)
    {
        fd_ = ::open((jar + kLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kJarMode);
        if (fd_ >= 0 && ::flock(fd_, operation) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~JarLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    JarLock(const JarLock&) = delete;
    JarLock& operator=(const JarLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::string JarPath() { return PrefixDirectory() + kJarName; }

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!CookieJar::Fields(line).empty() && !CookieJar::Expired(line))
            lines.push_back(line);
    return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    std::string temporary = path + ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kJarMode);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace

std::vector<std::string> CookieJar::Fields(const std::string& line)
{
    std::string text = line;
    if (text.starts_with(kHttpOnlyMark))
        text.erase(0, std::char_traits<char>::length(kHttpOnlyMark));
    else if (text.empty() || text[0] == '#')
        return {};
    std::vector<std::string> fields;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    if (fields.size() == kFieldCount - 1 && !text.empty() && text.back() == '\t')
        fields.emplace_back();
    if (fields.size() != kFieldCount)
        return {};
    return fields;
}

std::string CookieJar::KeyOf(const std::string& line)
{
    std::vector<std::string> f = Fields(line);
    return f.empty() ? std::string() : f[0] + '\t' + f[2] + '\t' + f[5];
}

bool CookieJar::Expired(const std::string& line)
{
    std::vector<std::string> f = Fields(line);
    if (f.empty())
        return true;
    long long expires = std::atoll(f[kExpiryField].c_str());
    return expires != 0 && expires < static_cast<long long>(std::time(nullptr));
}

std::vector<std::string> CookieJar::Load()
{
    std::string path = JarPath();
    JarLock lock(path, LOCK_SH);
    return ReadLines(path);
}

bool CookieJar::Merge(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::set<std::string> before_lines(before.begin(), before.end());
    std::set<std::string> after_keys;
    std::vector<std::string> stored;
    for (const std::string& line : after) {
        after_keys.insert(KeyOf(line));
        if (!before_lines.count(line))
            stored.push_back(line);
    }
    std::vector<std::string> removed;
    for (const std::string& line : before)
        if (!after_keys.count(KeyOf(line)))
            removed.push_back(KeyOf(line));
    if (stored.empty() && removed.empty())
        return true;
    return Apply(stored, removed);
}

bool CookieJar::Put(const std::string& line)
{
    if (Expired(line))
        return Apply({}, {KeyOf(line)});
    return Apply({line}, {});
}

bool CookieJar::Apply(const std::vector<std::string>& stored, const std::vector<std::string>& removed_keys)
{
    std::string path = JarPath();
    JarLock lock(path, LOCK_EX);
    if (!lock.Held())
        return false;
    std::set<std::string> drop(removed_keys.begin(), removed_keys.end());
    for (const std::string& line : stored)
        drop.insert(KeyOf(line));
    std::vector<std::string> lines;
    for (const std::string& line : ReadLines(path))
        if (!drop.count(KeyOf(line)))
            lines.push_back(line);
    lines.insert(lines.end(), stored.begin(), stored.end());
    return WriteLines(path, lines);
}

} // namespace win
