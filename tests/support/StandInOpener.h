#pragma once

// A stand-in for the desktop's opener (xdg-open), first in the PATH of a program a test starts:
// the links and documents the program would open are written down instead of opening anything
// outside the test.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

class StandInOpener {
public:
    explicit StandInOpener(const std::string& folder) : m_folder(folder + "/opener"), m_record(folder + "/opened.txt")
    {
        std::filesystem::create_directories(m_folder);
        const std::string script = m_folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << m_record << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // The variable to start the program with.
    std::string Path() const
    {
        const char* path = std::getenv("PATH");
        return "PATH=" + m_folder + ":" + (path ? path : "");
    }
    // What it was asked to open, a line each.
    std::string Opened() const
    {
        std::ifstream in(m_record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_folder;
    std::string m_record;
};

} // namespace testsupport
