#pragma once

// A fresh prefix under the temporary folder for one test: ZUNT_PREFIX points at it and the
// registry is reopened there; the folder goes when the test ends.

#include <platform/registry/Registry.h>
#include <tests/support/FreshSession.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace win::registry::testing {

class TempPrefix {
public:
    TempPrefix()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zunt-registry-XXXXXX").string();
        dir_ = mkdtemp(pattern.data()) ? pattern : std::string();
        setenv("ZUNT_PREFIX", dir_.c_str(), 1);
        RegCloseDatabaseForTests();
    }
    ~TempPrefix()
    {
        RegCloseDatabaseForTests();
        testsupport::ReturnToSessionPrefix();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Database() const { return dir_ + "/registry.db"; }

private:
    std::string dir_;
};

} // namespace win::registry::testing
