#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <atomic>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using namespace win;

namespace {

struct Events {
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ~Events()
    {
        CloseHandle(manual);
        CloseHandle(automatic);
    }
};

} // namespace

TEST(Event, ManualStaysSetAutoIsConsumedByOneWait)
{
    Events e;
    EXPECT_EQ(WaitForSingleObject(e.manual, 0), WAIT_TIMEOUT);
    SetEvent(e.manual);
    SetEvent(e.automatic);
    EXPECT_EQ(WaitForSingleObject(e.manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.automatic, 0), WAIT_TIMEOUT);
    ResetEvent(e.manual);
    EXPECT_EQ(WaitForSingleObject(e.manual, 0), WAIT_TIMEOUT);

    HANDLE initially_set = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(initially_set, 0), WAIT_OBJECT_0);
    CloseHandle(initially_set);
}

TEST(Event, NamedEventsAreRefused)
{
    EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, "Local\\x"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Event, OneSetOfAnAutoEventWakesExactlyOneOfTwoWaiters)
{
    Events e;
    std::atomic<int> woken{0};
    std::atomic<int> timed_out{0};
    auto waiter = [&] {
        DWORD result = WaitForSingleObject(e.automatic, 300);
        (result == WAIT_OBJECT_0 ? woken : timed_out)++;
    };
    std::thread a(waiter);
    std::thread b(waiter);
    SetEvent(e.automatic);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(timed_out.load(), 1);
}

TEST(Wait, SetFromAnotherThreadWakesAnInfiniteWait)
{
    Events e;
    std::thread setter([&] { SetEvent(e.automatic); });
    EXPECT_EQ(WaitForSingleObject(e.automatic, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(Wait, TimeOutIsHonoured)
{
    Events e;
    DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(e.manual, 60), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 60u);
}

TEST(Wait, AnyGivesTheLowestReadyIndexAndConsumesOnlyIt)
{
    Events e;
    HANDLE other = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    SetEvent(e.automatic);
    HANDLE handles[] = {e.manual, e.automatic, other};
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(other);
}

TEST(Wait, AllTakesNothingUntilEveryObjectIsReady)
{
    Events e;
    HANDLE second = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE handles[] = {e.automatic, second};
    SetEvent(e.automatic);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e.automatic, 0), WAIT_OBJECT_0); // still set: not consumed
    SetEvent(e.automatic);
    std::thread setter([&] { SetEvent(second); });
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT); // both consumed
    CloseHandle(second);
}

TEST(Wait, BadArgumentsFail)
{
    Events e;
    HANDLE twice[] = {e.manual, e.manual};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE unknown = reinterpret_cast<HANDLE>(0x7FF0);
    EXPECT_EQ(WaitForSingleObject(unknown, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(WaitHook, AReadableDescriptorEndsTheWaitWithCount)
{
    Events e;
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(fd, 0);
    HANDLE handles[] = {e.manual, e.automatic};
    EXPECT_EQ(WaitForObjectsOrFd(2, handles, FALSE, 0, fd), WAIT_TIMEOUT);
    std::thread writer([fd] { eventfd_write(fd, 1); });
    EXPECT_EQ(WaitForObjectsOrFd(2, handles, FALSE, INFINITE, fd), WAIT_OBJECT_0 + 2);
    writer.join();
    // The descriptor is only polled: it stays readable until its owner reads it.
    EXPECT_EQ(WaitForObjectsOrFd(0, nullptr, FALSE, 0, fd), WAIT_OBJECT_0);
    // A ready object wins over the descriptor.
    SetEvent(e.automatic);
    EXPECT_EQ(WaitForObjectsOrFd(2, handles, FALSE, 0, fd), WAIT_OBJECT_0 + 1);
    eventfd_t value;
    eventfd_read(fd, &value);
    EXPECT_EQ(WaitForObjectsOrFd(0, nullptr, FALSE, 20, fd), WAIT_TIMEOUT);
    close(fd);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    std::thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&section)); }).join();
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&section));
        LeaveCriticalSection(&section);
    }).join();
    DeleteCriticalSection(&section);
}
