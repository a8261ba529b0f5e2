// The registry shared by several processes: concurrent writers, a writer killed mid-stream, and a
// damaged database file.

#include "ChildProcess.h"
#include "StressValues.h"
#include "TempPrefix.h"

#include <platform/registry/Registry.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

using namespace win;
using namespace win::registry::testing;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes, std::streamoff offset = 0)
{
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// True when the registry holds the writer's value n, byte for byte.
bool HasStressValue(const std::string& tag, unsigned n)
{
    std::string expected = StressValueData(tag, n);
    std::string data(expected.size() + 1, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    if (SHGetValue(HKEY_CURRENT_USER, kStressKey, StressValueName(tag, n).c_str(), nullptr, data.data(), &size))
        return false;
    return data.substr(0, size) == expected;
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                return 0;
            },
            &verdict, nullptr);
    }
    sqlite3_close(db);
    return verdict;
}

class RegistryProcessTest : public ::testing::Test {
protected:
    TempPrefix prefix_;
};

TEST_F(RegistryProcessTest, ConcurrentWritersLoseNothing)
{
    constexpr int kWriters = 4;
    constexpr unsigned kWrites = 150;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{REGISTRY_WRITER, "w" + std::to_string(w), std::to_string(kWrites)}));
        ASSERT_GT(writers.back()->Pid(), 0);
    }
    for (auto& writer : writers) {
        std::string errors = writer->ReadError();
        int status = writer->Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    }
    for (int w = 0; w < kWriters; ++w) {
        for (unsigned n = 0; n < kWrites; ++n)
            ASSERT_TRUE(HasStressValue("w" + std::to_string(w), n)) << "writer " << w << " value " << n;
    }
}

// Each writer is killed after a different number of writes, somewhere in a stream of them; each
// later writer starts on what the kill before it left.
TEST_F(RegistryProcessTest, KilledWritersLeaveAWholeDatabaseWithTheirCompletedWrites)
{
    const unsigned kills[] = {1, 60, 200};
    std::map<std::string, std::set<unsigned>> completed;
    for (unsigned kill_after : kills) {
        const std::string tag = "k" + std::to_string(kill_after);
        ChildProcess writer({REGISTRY_WRITER, tag, "0"});
        ASSERT_GT(writer.Pid(), 0);
        std::set<unsigned>& done = completed[tag];
        std::string line;
        while (done.size() < kill_after && writer.ReadLine(line))
            done.insert(static_cast<unsigned>(std::stoul(line)));
        ASSERT_EQ(done.size(), kill_after) << writer.ReadError();
        writer.Kill();
        // The pipe may still hold reports of writes that finished before the signal landed.
        while (writer.ReadLine(line))
            done.insert(static_cast<unsigned>(std::stoul(line)));
        int status = writer.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(IntegrityCheck(prefix_.Database()), "ok") << "after killing " << tag;
    }
    for (const auto& [tag, done] : completed) {
        for (unsigned n : done)
            ASSERT_TRUE(HasStressValue(tag, n)) << tag << " value " << n;
    }
    DWORD size = 0;
    EXPECT_EQ(SHSetValue(HKEY_CURRENT_USER, kStressKey, "after", REG_BINARY, "x", 1), ERROR_SUCCESS);
    EXPECT_EQ(SHGetValue(HKEY_CURRENT_USER, kStressKey, "after", nullptr, nullptr, &size), ERROR_SUCCESS);
}

// Reads are answered from memory while no process commits a write; a write elsewhere must show.
TEST_F(RegistryProcessTest, SeesWritesOfOtherProcesses)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kStressKey, &key), ERROR_SUCCESS);
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_FALSE(HasStressValue("other", 0));
    ChildProcess writer({REGISTRY_WRITER, "other", "1"});
    ASSERT_GT(writer.Pid(), 0);
    std::string errors = writer.ReadError();
    ASSERT_EQ(writer.Wait(), 0) << errors;
    EXPECT_TRUE(HasStressValue("other", 0));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "other-0", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, kStressValueSize);
    RegCloseKey(key);
}

struct Damage {
    const char* what;
    // Spoils the database file that the registry has just written and closed.
    void (*spoil)(const std::string& path);
    DWORD reported;
};

class DamagedDatabaseTest : public RegistryProcessTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedDatabaseTest, IsReportedByEveryCallAndLeftAsItWas)
{
    for (int i = 0; i < 50; ++i) {
        std::string name = "Value" + std::to_string(i);
        ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", name.c_str(), REG_SZ,
                             std::string(200, 'v').c_str(), 200),
                  ERROR_SUCCESS);
    }
    RegCloseDatabaseForTests();
    GetParam().spoil(prefix_.Database());
    const std::string before = ReadFile(prefix_.Database());

    const DWORD damage = GetParam().reported;
    HKEY key = nullptr;
    DWORD size = 0;
    char name[32];
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", 0, KEY_READ, &key), damage);
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\New", &key), damage);
    EXPECT_EQ(RegQueryValueEx(HKEY_LOCAL_MACHINE, "X", nullptr, nullptr, nullptr, &size), damage);
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "X", 0, REG_BINARY, reinterpret_cast<const BYTE*>("x"), 1), damage);
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr), damage);
    EXPECT_EQ(SHDeleteKey(HKEY_LOCAL_MACHINE, "Software"), damage);
    RegCloseDatabaseForTests();

    EXPECT_EQ(ReadFile(prefix_.Database()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedDatabaseTest,
    ::testing::Values(
        Damage{"NotADatabase",
               [](const std::string& path) {
                   std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, 'z');
               },
               ERROR_BADDB},
        // The header and the schema page stay; every page they point at is garbage.
        Damage{"CorruptPages",
               [](const std::string& path) {
                   std::string bytes = ReadFile(path);
                   ASSERT_GT(bytes.size(), 8192u);
                   WriteFile(path, std::string(bytes.size() - 4096, '\x55'), 4096);
               },
               ERROR_REGISTRY_CORRUPT}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
