// A fresh desktop session and prefix under a temporary folder for the whole test program, and
// GDI+ started around it.

#include <platform/gdiplus/Gdiplus.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class SkinEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/skin-tests-XXXXXX";
        m_root = mkdtemp(pattern);
        std::filesystem::create_directory(m_root + "/desktop");
        std::filesystem::permissions(m_root + "/desktop", std::filesystem::perms::owner_all);
        setenv("ZUNT_DESKTOP", (m_root + "/desktop").c_str(), 1);
        setenv("ZUNT_PREFIX", (m_root + "/prefix").c_str(), 1);
        setenv("ZUNT_KERNEL_OBJECTS", (m_root + "/objects").c_str(), 1);
        win::Gdiplus::GdiplusStartupInput input{};
        win::Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    void TearDown() override
    {
        win::Gdiplus::GdiplusShutdown(m_token);
        std::filesystem::remove_all(m_root);
    }

private:
    std::string m_root;
    win::ULONG_PTR m_token = 0;
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

} // namespace
