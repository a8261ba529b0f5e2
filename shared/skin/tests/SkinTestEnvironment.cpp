// The test program's fresh session (tests/support/FreshSession.h), and GDI+ started around it.

#include <platform/gdiplus/Gdiplus.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// gtest calls SetUp once before the first test and TearDown once after the last, so GDI+ runs for
// every test. SessionRoot is called first, with its result dropped, and the token pairs startup
// with shutdown.
class SkinEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        (void)testsupport::SessionRoot();
        win::Gdiplus::GdiplusStartupInput input{};
        win::Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    void TearDown() override
    {
        win::Gdiplus::GdiplusShutdown(m_token);
    }

private:
    win::ULONG_PTR m_token = 0;
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

} // namespace
