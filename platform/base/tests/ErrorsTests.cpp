#include <platform/base/Errors.h>
#include <platform/base/Tick.h>

#include <gtest/gtest.h>
#include <thread>

using namespace win;

TEST(Errors, HResultsAndTexts)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_STREQ(ErrorText(ERROR_MORE_DATA), "More data is available.");
    EXPECT_STREQ(HResultText(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), ErrorText(ERROR_FILE_NOT_FOUND));
}

TEST(Errors, LastErrorIsPerThread)
{
    SetLastError(ERROR_MORE_DATA);
    std::thread([] {
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        SetLastError(ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
}

TEST(Tick, WrapsAt32BitsAndSpansStayRight)
{
    SetTickCountOffset(0);
    DWORD plain = GetTickCount();
    SetTickCountOffset(0xFFFFFFFFu - plain - 5); // about 5 ms before the wrap
    DWORD before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DWORD after = GetTickCount();
    EXPECT_LT(after, before);
    EXPECT_GE(after - before, 20u);
    EXPECT_LT(after - before, 1000u);
    SetTickCountOffset(0);
}
