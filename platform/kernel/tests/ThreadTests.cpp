#include <platform/base/Errors.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace win;

namespace {

struct Gate {
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> seen_id{0};
    std::atomic<bool> ran{false};
    ~Gate() { CloseHandle(go); }
};

DWORD wait_at_gate(void* parameter)
{
    auto* gate = static_cast<Gate*>(parameter);
    gate->seen_id = GetCurrentThreadId();
    gate->ran = true;
    WaitForSingleObject(gate->go, INFINITE);
    return 7;
}

} // namespace

TEST(Handles, ClosingAnUnknownHandleFails)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(GetCurrentProcess())); // a pseudo handle closes without effect
}

TEST(Handles, AHandleOfAnotherKindIsInvalid)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(event, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
}

TEST(Thread, RunsReportsItsIdAndEndsWithItsCode)
{
    Gate gate;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, wait_at_gate, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_NE(id, GetCurrentProcessId());
    EXPECT_EQ(GetThreadId(thread), id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gate.seen_id.load(), id);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0); // stays signalled
    CloseHandle(thread);
}

TEST(Thread, SuspendedThreadStartsOnResume)
{
    Gate gate;
    SetEvent(gate.go);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, wait_at_gate, &gate, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(gate.ran);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(gate.ran);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Thread, HandleMayCloseBeforeTheThreadEnds)
{
    Gate gate;
    HANDLE thread = CreateThread(nullptr, 0, wait_at_gate, &gate, 0, nullptr);
    HANDLE second = CreateThread(nullptr, 64 * 1024, wait_at_gate, &gate, 0, nullptr);
    CloseHandle(thread);
    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(second, INFINITE), WAIT_OBJECT_0);
    CloseHandle(second);
}

TEST(Thread, BeginThreadEx)
{
    unsigned id = 0;
    unsigned value = 41;
    UINT_PTR handle = _beginthreadex(
        nullptr, 0, [](void* parameter) -> unsigned { return *static_cast<unsigned*>(parameter) + 1; }, &value, 0,
        &id);
    ASSERT_NE(handle, 0u);
    EXPECT_NE(id, 0u);
    HANDLE thread = reinterpret_cast<HANDLE>(handle);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
}
