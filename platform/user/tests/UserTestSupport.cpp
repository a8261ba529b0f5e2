/*
 * Builds one shared session for the whole test program. A gtest global environment makes a private
 * folder under /tmp before any test runs and points the desktop, prefix and kernel-object
 * variables into it. After the last test it removes the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// Every test of the program runs in one fresh desktop session and prefix.
namespace user_tests {

namespace {

class SessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/user-tests-XXXXXX";
        m_root = mkdtemp(pattern);
        std::filesystem::create_directory(m_root + "/desktop");
        std::filesystem::permissions(m_root + "/desktop", std::filesystem::perms::owner_all);
        setenv("ZUNT_DESKTOP", (m_root + "/desktop").c_str(), 1);
        setenv("ZUNT_PREFIX", (m_root + "/prefix").c_str(), 1);
        setenv("ZUNT_KERNEL_OBJECTS", (m_root + "/objects").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

private:
    std::string m_root;
};

// Registered during static initialization, so gtest owns the environment and runs SetUp and
// TearDown around all tests.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

} // namespace

} // namespace user_tests
