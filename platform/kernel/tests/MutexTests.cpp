#include "TestSupport.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Mutex.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// The kernel's refusal of O_CREAT over another user's file in a sticky shared folder, for the
// length of a test: already in force, or raised to Debian's setting (2) when this process may
// write it, and put back afterwards.
class ProtectedRegular {
public:
    ProtectedRegular() : m_before(Read())
    {
        if (m_before < 1 && Write(2))
            m_raised = true;
    }
    ~ProtectedRegular()
    {
        if (m_raised)
            Write(m_before);
    }
    ProtectedRegular(const ProtectedRegular&) = delete;
    ProtectedRegular& operator=(const ProtectedRegular&) = delete;
    bool InForce() const { return Read() >= 1; }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_regular";
    static int Read()
    {
        int value = -1;
        std::ifstream(kSetting) >> value;
        return value;
    }
    static bool Write(int value)
    {
        std::ofstream out(kSetting);
        out << value << std::endl;
        return static_cast<bool>(out);
    }

    int m_before;
    bool m_raised = false;
};

// Points the folder of names elsewhere for one test.
class ObjectsFolder {
public:
    explicit ObjectsFolder(const std::string& path) { setenv("ZUNT_KERNEL_OBJECTS", path.c_str(), 1); }
    ~ObjectsFolder() { setenv("ZUNT_KERNEL_OBJECTS", (kernel_tests::TestRoot() + "/objects").c_str(), 1); }
    ObjectsFolder(const ObjectsFolder&) = delete;
    ObjectsFolder& operator=(const ObjectsFolder&) = delete;
};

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

TEST(NamedMutex, AnUnusableFolderOfNamesGivesNoHandle)
{
    const std::string file = kernel_tests::TestRoot() + "/a-file";
    kernel_tests::WriteLinuxFile(file, "");
    const std::string usable = kernel_tests::TestRoot() + "/objects-with-a-file-for-global";
    std::filesystem::create_directories(usable);
    kernel_tests::WriteLinuxFile(usable + "/global", "");
    const struct {
        std::string folder;
        const char* name;
    } cases[] = {{file, "Global\\unusable"},
                 {file, "unusable"},
                 {file + "/below", "Global\\unusable"},
                 {usable, "Global\\unusable"}};
    for (const auto& c : cases) {
        ObjectsFolder folder(c.folder);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateMutex(nullptr, TRUE, c.name), nullptr) << c.folder << " " << c.name;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.folder << " " << c.name;
    }
}

// Wherever the kernel's own refusal cannot be had (below), the helper is refused every O_CREAT
// without O_EXCL, which is what fs.protected_regular does over another user's file.
TEST(NamedMutexAcrossProcesses, AnExistingNameOpensWithoutAskingToCreateIt)
{
#if !defined(__x86_64__) && !defined(__aarch64__)
    GTEST_SKIP() << "no seccomp filter for this architecture";
#endif
    HANDLE mine = CreateMutex(nullptr, TRUE, "Global\\create-refused");
    ASSERT_NE(mine, nullptr);
    HelperProcess helper({"mutex-refusing-create"});
    EXPECT_EQ(helper.Ask("create Global\\create-refused 1"), "exists");
    EXPECT_EQ(helper.Ask("wait 0"), code(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_EQ(helper.Ask("wait 20000"), code(WAIT_OBJECT_0));
    EXPECT_EQ(helper.Ask("release"), "ok");
    CloseHandle(mine);
    // A missing name is still made, exclusively.
    EXPECT_EQ(helper.Ask("create Global\\made-exclusively 0"), "new");
}

TEST(NamedMutexAcrossProcesses, AnotherUsersNameOpensWhereCreatingOverItIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start the helper as another user";
    ProtectedRegular protection;
    if (!protection.InForce())
        GTEST_SKIP() << "fs.protected_regular is 0 here and cannot be raised";
    // The shared folder is root's, as when the system made it, so the other user's file belongs
    // neither to the folder's owner nor to us: the case the kernel protects.
    const std::string objects = kernel_tests::TestRoot() + "/objects";
    std::filesystem::create_directories(objects + "/global");
    ASSERT_EQ(chmod(kernel_tests::TestRoot().c_str(), 0711), 0);
    ASSERT_EQ(chmod(objects.c_str(), 01777), 0);
    ASSERT_EQ(chmod((objects + "/global").c_str(), 01777), 0);
    constexpr uid_t kOtherUser = 65534;
    HelperProcess other({"mutex-as", std::to_string(kOtherUser)});
    ASSERT_EQ(other.Ask("create Global\\other-user 1"), "new");

    const std::string file = objects + "/global/m-other-user";
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, kOtherUser);
    const int refused = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const int why = errno;
    EXPECT_EQ(refused, -1) << "the kernel let O_CREAT over another user's file through";
    EXPECT_EQ(why, EACCES);
    if (refused >= 0)
        close(refused);

    HANDLE mutex = CreateMutex(nullptr, TRUE, "Global\\other-user");
    ASSERT_NE(mutex, nullptr) << "error " << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(other.Ask("release"), "ok");
    EXPECT_EQ(WaitForSingleObject(mutex, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    HANDLE opened = OpenMutex(SYNCHRONIZE, FALSE, "Global\\other-user");
    EXPECT_NE(opened, nullptr);
    CloseHandle(opened);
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
