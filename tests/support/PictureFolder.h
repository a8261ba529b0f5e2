#pragma once

// Where a test writes the pictures it takes for people to look at: the folder that
// ZUNT_TEST_PICTURES names (scripts/test names one in its build folder), else a temporary folder
// of this process's own, removed when it ends. Never a fixed place, so that two runs sharing a
// build do not write over each other's pictures.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

inline std::string PictureFolder()
{
    static const std::string folder = [] {
        std::error_code error;
        const char* named = std::getenv("ZUNT_TEST_PICTURES");
        if (named && *named) {
            std::filesystem::create_directories(named, error);
            return std::string(named);
        }
        std::string pattern = (std::filesystem::temp_directory_path(error) / "zunt-pictures-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return std::string("/tmp");
        static std::string made;
        made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return folder;
}

} // namespace testsupport
