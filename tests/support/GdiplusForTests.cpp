// GDI+ for the whole test program: skin buttons load their pictures as the windows' objects are
// built, before any test body runs. Listed among a test program's sources, not in a library, so
// that the linker keeps the registration.

#include <platform/gdiplus/Gdiplus.h>

#include <gtest/gtest.h>

namespace {

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        win::Gdiplus::GdiplusStartupInput input{};
        win::Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    void TearDown() override { win::Gdiplus::GdiplusShutdown(m_token); }

private:
    win::ULONG_PTR m_token = 0;
};

[[maybe_unused]] auto* const g_gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

} // namespace
