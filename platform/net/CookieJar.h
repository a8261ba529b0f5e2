#pragma once

// The prefix's cookie jar: cookies.txt in the prefix, one cookie a line in the tab-separated form
// libcurl reads and writes (domain, subdomains, path, secure, expiry, name, value). Every writer
// takes an exclusive lock on cookies.txt.lock, reads the file afresh, applies only its own changes
// and renames a new file into place, so two processes never lose each other's cookies and a
// reader never sees half a file.

#include <string>
#include <vector>

namespace win {

class CookieJar {
public:
    // The lines now in the jar; unexpired ones only.
    static std::vector<std::string> Load();
    // Writes what changed from before to after (as a request's cookie engine saw it): new or
    // changed lines are stored, cookies that disappeared are removed. False on a file error.
    static bool Merge(const std::vector<std::string>& before, const std::vector<std::string>& after);
    // Stores one line, or removes its cookie when the line has already expired.
    static bool Put(const std::string& line);

    // The key (domain, path, name) that says two lines are the same cookie.
    static std::string KeyOf(const std::string& line);
    static bool Expired(const std::string& line);
    // The fields of a line: 7 of them, or none for a comment or a malformed line.
    static std::vector<std::string> Fields(const std::string& line);

private:
    static bool Apply(const std::vector<std::string>& stored, const std::vector<std::string>& removed_keys);
};

} // namespace win
