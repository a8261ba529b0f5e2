#include "TestSupport.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Mutex.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace win;
using kernel_tests::HelperProcess;

namespace {

DWORD wait_in_thread(HANDLE mutex, DWORD timeout)
{
    DWORD result = 0;
    std::thread([&] { result = WaitForSingleObject(mutex, timeout); }).join();
    return result;
}

std::string code(DWORD value) { return std::to_string(value); }

} // namespace

TEST(Mutex, OwnershipIsRecursiveAndOnlyTheOwnerReleases)
{
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // second level
    EXPECT_EQ(wait_in_thread(mutex, 0), WAIT_TIMEOUT);
    std::thread([&] {
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    }).join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(wait_in_thread(mutex, 0), WAIT_TIMEOUT); // one level still held
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST(Mutex, AThreadEndingWhileOwningAbandonsIt)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    EXPECT_EQ(wait_in_thread(mutex, 0), WAIT_OBJECT_0); // that thread ends owning it
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // abandoned once only
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(Mutex, WaitAllTakesAMutexOnlyWithTheRest)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, "Local\\wait-all");
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE handles[] = {mutex, event};
    EXPECT_EQ(wait_in_thread(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(wait_in_thread(mutex, 0), WAIT_OBJECT_0); // taken once: one release freed it
    CloseHandle(event);
    CloseHandle(mutex);
}

TEST(NamedMutex, SecondCreateOpensTheSameMutexWithoutOwnership)
{
    HANDLE first = CreateMutex(nullptr, TRUE, "Local\\same");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    std::thread([] {
        HANDLE second = CreateMutex(nullptr, TRUE, "Local\\same");
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT); // initial ownership not granted
        CloseHandle(second);
    }).join();
    HANDLE by_open = OpenMutex(SYNCHRONIZE, FALSE, "Local\\same");
    ASSERT_NE(by_open, nullptr);
    EXPECT_TRUE(ReleaseMutex(by_open)); // one mutex behind both handles
    CloseHandle(by_open);
    CloseHandle(first);
}

TEST(NamedMutex, NameLivesWhileAHandleIsOpen)
{
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "lifetime"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE mutex = CreateMutex(nullptr, FALSE, "lifetime");
    HANDLE again = OpenMutex(SYNCHRONIZE, FALSE, "lifetime");
    ASSERT_NE(again, nullptr);
    CloseHandle(mutex);
    CloseHandle(again);
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "lifetime"), nullptr);
    HANDLE fresh = CreateMutex(nullptr, FALSE, "lifetime");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(fresh);
    // Ownership does not keep the name: closing the last handle ends it.
    HANDLE owned = CreateMutex(nullptr, TRUE, "lifetime");
    CloseHandle(owned);
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "lifetime"), nullptr);
}

TEST(NamedMutex, GlobalLocalAndCaseMakeDifferentNames)
{
    HANDLE names[] = {CreateMutex(nullptr, FALSE, "Global\\scope"), CreateMutex(nullptr, FALSE, "Local\\scope"),
                      CreateMutex(nullptr, FALSE, "Global\\SCOPE")};
    for (HANDLE name : names)
        EXPECT_NE(name, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE unprefixed = CreateMutex(nullptr, FALSE, "scope"); // the same as Local\scope
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE prefix_case = CreateMutex(nullptr, FALSE, "GLOBAL\\scope");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Machine-wide: every user may create and lock names there.
    std::string global = kernel_tests::TestRoot() + "/objects/global";
    EXPECT_EQ(std::filesystem::status(global).permissions(), std::filesystem::perms(01777));
    EXPECT_EQ(std::filesystem::status(global + "/m-scope").permissions(), std::filesystem::perms(0666));
    for (HANDLE h : {names[0], names[1], names[2], unprefixed, prefix_case})
        CloseHandle(h);
    EXPECT_FALSE(std::filesystem::exists(global + "/m-scope")); // the last closer removes the file
}

TEST(NamedMutexAcrossProcesses, SecondProcessSeesItExistsAndOwnershipMovesOnRelease)
{
    HelperProcess helper({"mutex"});
    ASSERT_EQ(helper.Ask("create Global\\handover 1"), "new");
    HANDLE mutex = CreateMutex(nullptr, TRUE, "Global\\handover");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(helper.Ask("release"), "ok");
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(helper.Ask("wait 0"), code(WAIT_TIMEOUT));
    EXPECT_EQ(helper.Ask("release"), "fail " + code(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(helper.Ask("wait 0"), code(WAIT_OBJECT_0));
    // A wait in this process ends when the other process releases.
    std::thread releaser([&] { EXPECT_EQ(helper.Ask("release"), "ok"); });
    EXPECT_EQ(WaitForSingleObject(mutex, 20000), WAIT_OBJECT_0);
    releaser.join();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(NamedMutexAcrossProcesses, KilledHolderFreesTheNameAndAbandonsTheMutex)
{
    {
        HelperProcess helper({"mutex"});
        ASSERT_EQ(helper.Ask("create Global\\once 1"), "new");
        helper.Kill();
    }
    HANDLE fresh = CreateMutex(nullptr, TRUE, "Global\\once");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS); // the name died with its only holder
    CloseHandle(fresh);

    HelperProcess owner({"mutex"});
    ASSERT_EQ(owner.Ask("create Global\\abandon 1"), "new");
    HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, "Global\\abandon");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    owner.Kill();
    EXPECT_EQ(WaitForSingleObject(mutex, 20000), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));

    HelperProcess next({"mutex"});
    EXPECT_EQ(next.Ask("open Global\\abandon"), "new");
    EXPECT_EQ(next.Ask("wait 0"), code(WAIT_OBJECT_0)); // released cleanly: not abandoned
    CloseHandle(mutex);
}
