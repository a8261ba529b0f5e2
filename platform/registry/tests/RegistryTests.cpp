#include "TempPrefix.h"

#include <platform/registry/ChangeCounter.h>
#include <platform/registry/Registry.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace win;
using win::registry::ChangeCounter;
using win::registry::testing::TempPrefix;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Test", &key_), ERROR_SUCCESS); }
    void TearDown() override { RegCloseKey(key_); }

    LONG Set(HKEY key, const char* name, DWORD type, const std::string& bytes)
    {
        return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size()));
    }
    LONG Set(const char* name, const std::string& bytes) { return Set(key_, name, REG_SZ, bytes); }

    // The value's bytes, or nothing when the read fails.
    std::optional<std::string> Get(HKEY key, const char* name, DWORD* type = nullptr)
    {
        DWORD size = 0;
        if (RegQueryValueEx(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        std::string bytes(size, '\0');
        if (RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
            return std::nullopt;
        return bytes.substr(0, size);
    }
    std::optional<std::string> Get(const char* name) { return Get(key_, name); }

    std::vector<std::string> SubKeys(HKEY key)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            LONG error = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (error != ERROR_SUCCESS) {
                EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, size);
        }
    }

    std::vector<std::string> ValueNames(HKEY key)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            LONG error = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (error != ERROR_SUCCESS) {
                EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, size);
        }
    }

    bool KeyExists(HKEY root, const char* path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    TempPrefix prefix_;
    HKEY key_ = nullptr;
};

using namespace std::string_literals;

struct StoredValue {
    const char* what;
    DWORD type;
    std::string bytes;
};

class RegistryValueTest : public RegistryTest, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(RegistryValueTest, ReadsBackTheExactBytesAndType)
{
    const StoredValue& value = GetParam();
    ASSERT_EQ(Set(key_, "Value", value.type, value.bytes), ERROR_SUCCESS);
    DWORD type = REG_NONE;
    EXPECT_EQ(Get(key_, "Value", &type), value.bytes);
    EXPECT_EQ(type, value.type);
}

INSTANTIATE_TEST_SUITE_P(Types, RegistryValueTest,
                         ::testing::Values(StoredValue{"text without terminator", REG_SZ, "abc"s},
                                           StoredValue{"text with terminator", REG_SZ, "abc\0"s},
                                           StoredValue{"embedded terminators", REG_SZ, "a\0b\0\0c"s},
                                           StoredValue{"empty text", REG_SZ, ""s},
                                           StoredValue{"UTF-8 text", REG_SZ, "준트 스내버"s},
                                           StoredValue{"expandable text", REG_EXPAND_SZ, "%TEMP%\\x"s},
                                           StoredValue{"multi text", REG_MULTI_SZ, "one\0two\0\0"s},
                                           StoredValue{"binary", REG_BINARY, "\x00\xFF\x10\x00"s},
                                           StoredValue{"empty binary", REG_BINARY, ""s},
                                           StoredValue{"dword", REG_DWORD, "\x2A\x00\x00\x80"s},
                                           StoredValue{"qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
                                           StoredValue{"none", REG_NONE, "\x01"s}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

struct BadWrite {
    DWORD type;
    const BYTE* data;
    DWORD size;
};

TEST_F(RegistryTest, RejectsDataThatDoesNotFitItsType)
{
    static const BYTE bytes[8] = {};
    const BadWrite cases[] = {
        {REG_DWORD, bytes, 3},
        {REG_DWORD, bytes, 8},
        {REG_QWORD, bytes, 4},
        {REG_BINARY, nullptr, 2},
        {REG_BINARY, bytes, kMaxValueSize + 1},
    };
    for (const BadWrite& bad : cases) {
        EXPECT_EQ(RegSetValueEx(key_, "Bad", 0, bad.type, bad.data, bad.size), ERROR_INVALID_PARAMETER)
            << "type " << bad.type << " size " << bad.size;
    }
    EXPECT_EQ(Get("Bad"), std::nullopt);
}

TEST_F(RegistryTest, ReportsTheSizeNeeded)
{
    ASSERT_EQ(Set("Name", "twelve bytes"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(key_, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(type, REG_SZ);

    BYTE buffer[16] = {};
    size = 11;
    EXPECT_EQ(RegQueryValueEx(key_, "Name", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);

    size = 12;
    EXPECT_EQ(RegQueryValueEx(key_, "Name", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "twelve bytes");
    EXPECT_EQ(buffer[12], 0) << "nothing is written past the value";

    EXPECT_EQ(RegQueryValueEx(key_, "Name", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key_, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepTheirSpelling)
{
    ASSERT_EQ(Set("WindowLeft", "1"), ERROR_SUCCESS);
    ASSERT_EQ(Set("WINDOWLEFT", "2"), ERROR_SUCCESS);
    EXPECT_EQ(Get("windowleft"), "2");
    EXPECT_EQ(ValueNames(key_), std::vector<std::string>{"WindowLeft"});
    EXPECT_EQ(RegDeleteValue(key_, "wINDOWlEFT"), ERROR_SUCCESS);
    EXPECT_EQ(Get("WindowLeft"), std::nullopt);
    EXPECT_EQ(RegDeleteValue(key_, "WindowLeft"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EmptyAndNullNamesAreTheDefaultValue)
{
    ASSERT_EQ(Set(nullptr, "default"), ERROR_SUCCESS);
    EXPECT_EQ(Get(""), "default");
    EXPECT_EQ(RegDeleteValue(key_, ""), ERROR_SUCCESS);
    EXPECT_EQ(Get(nullptr), std::nullopt);
}

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheirSpelling)
{
    HKEY created = nullptr, opened = nullptr;
    ASSERT_EQ(RegCreateKey(key_, "Orvane\\Zunt", &created), ERROR_SUCCESS);
    ASSERT_EQ(Set(created, "Value", REG_SZ, "x"), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(key_, "ORVANE\\zunt\\", 0, KEY_READ, &opened), ERROR_SUCCESS);
    EXPECT_EQ(Get(opened, "value"), "x");
    EXPECT_EQ(SubKeys(key_), std::vector<std::string>{"Orvane"});
    RegCloseKey(created);
    RegCloseKey(opened);
}

TEST_F(RegistryTest, EnumeratesInFoldedNameOrder)
{
    for (const char* name : {"beta", "ALPHA2", "gamma", "Alpha"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKey(key_, name, &sub), ERROR_SUCCESS);
        RegCloseKey(sub);
        ASSERT_EQ(Set(name, "v"), ERROR_SUCCESS);
    }
    const std::vector<std::string> order = {"Alpha", "ALPHA2", "beta", "gamma"};
    EXPECT_EQ(SubKeys(key_), order);
    EXPECT_EQ(ValueNames(key_), order);
}

TEST_F(RegistryTest, EnumerationReportsNamesThatDoNotFit)
{
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKey(key_, "Longer", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(Set("Longer", "data"), ERROR_SUCCESS);
    char name[6];
    DWORD size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key_, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    size = sizeof name;
    EXPECT_EQ(RegEnumValue(key_, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    char fits[7];
    BYTE data[2];
    DWORD data_size = sizeof data;
    size = sizeof fits;
    EXPECT_EQ(RegEnumValue(key_, 0, fits, &size, nullptr, nullptr, data, &data_size), ERROR_MORE_DATA);
    EXPECT_EQ(data_size, 4u);
    EXPECT_EQ(RegEnumValue(key_, 1, fits, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, CreatesIntermediateKeysAndTellsWhetherItCreated)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(key_, "A\\B\\C", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyEx(key_, "a\\b\\c", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    EXPECT_TRUE(KeyExists(key_, "A\\B"));
    EXPECT_FALSE(KeyExists(key_, "A\\X"));
}

struct PathCase {
    const char* path;
    LONG expected;
};

TEST_F(RegistryTest, ChecksPaths)
{
    const std::string long_name(kMaxKeyNameLength + 1, 'k');
    const PathCase cases[] = {
        {"\\Leading", ERROR_BAD_PATHNAME},
        {"Doubled\\\\Backslash", ERROR_BAD_PATHNAME},
        {"Two\\\\", ERROR_BAD_PATHNAME},
        {"Trailing\\", ERROR_SUCCESS},
        {long_name.c_str(), ERROR_INVALID_PARAMETER},
    };
    for (const PathCase& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKey(key_, c.path, &key), c.expected) << c.path;
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, DeleteKeyRefusesKeysWithSubkeys)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(key_, "Parent\\Child", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKey(key_, "Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(key_, "PARENT\\child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(key_, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(key_, "Parent"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, nullptr), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, HandlesOfDeletedKeysFail)
{
    HKEY deep = nullptr, fresh = nullptr;
    ASSERT_EQ(RegCreateKey(key_, "Gone\\Deep", &deep), ERROR_SUCCESS);
    ASSERT_EQ(Set(deep, "Value", REG_SZ, "x"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTree(key_, "Gone"), ERROR_SUCCESS);
    // A key of the same name made afterwards is another key.
    ASSERT_EQ(RegCreateKey(key_, "Gone\\Deep", &fresh), ERROR_SUCCESS);

    DWORD size = 0;
    char name[16];
    HKEY sub = nullptr;
    EXPECT_EQ(RegQueryValueEx(deep, "Value", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(Set(deep, "Value", REG_SZ, "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValue(deep, "Value"), ERROR_KEY_DELETED);
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(deep, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    size = sizeof name;
    EXPECT_EQ(RegEnumValue(deep, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryInfoKey(deep, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKey(deep, "Sub", &sub), ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKey(deep, nullptr, &sub), ERROR_KEY_DELETED);
    EXPECT_EQ(Get(fresh, "Value"), std::nullopt);
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(deep), ERROR_INVALID_HANDLE);
    RegCloseKey(fresh);
}

TEST_F(RegistryTest, DeletesTrees)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(key_, "Tree\\One\\Two", &key), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Deep", REG_SZ, "x"), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKey(key_, "Tree", &key), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Top", REG_SZ, "x"), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKey(key_, "Treetop", &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // Without a subkey only what is below the key goes.
    ASSERT_EQ(RegOpenKey(key_, "Tree", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(key), std::vector<std::string>{});
    EXPECT_EQ(ValueNames(key), std::vector<std::string>{});
    RegCloseKey(key);
    EXPECT_TRUE(KeyExists(key_, "Tree"));

    ASSERT_EQ(RegCreateKey(key_, "Tree\\Again", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(SHDeleteKey(key_, "tree"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(key_), std::vector<std::string>{"Treetop"});
    EXPECT_EQ(SHDeleteKey(key_, "Tree"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandlesKeepTheirRights)
{
    HKEY reader = nullptr, sub = nullptr;
    ASSERT_EQ(Set("Value", "x"), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKey(key_, "Existing", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(Get(reader, "Value"), "x");
    EXPECT_EQ(Set(reader, "Value", REG_SZ, "y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(reader, "Value"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKey(reader, "New", &sub), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKey(reader, "Existing", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(reader);

    HKEY writer = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_SET_VALUE, &writer), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(writer, "Value", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(writer);
}

TEST_F(RegistryTest, InfoCountsAndLongestLengths)
{
    HKEY sub = nullptr;
    for (const char* name : {"a", "abcdef"}) {
        ASSERT_EQ(RegCreateKey(key_, name, &sub), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    ASSERT_EQ(Set("abc", "0123456789"), ERROR_SUCCESS);
    ASSERT_EQ(Set("abcdefgh", "x"), ERROR_SUCCESS);
    ASSERT_EQ(Set("", "xy"), ERROR_SUCCESS);
    DWORD sub_keys = 0, max_sub = 0, values = 0, max_name = 0, max_value = 0;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, &sub_keys, &max_sub, nullptr, &values, &max_name,
                              &max_value, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(sub_keys, 2u);
    EXPECT_EQ(max_sub, 6u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(max_name, 8u);
    EXPECT_EQ(max_value, 10u);
    EXPECT_NE(written.dwHighDateTime, 0u);
}

TEST_F(RegistryTest, ShellHelpersOpenActAndClose)
{
    const DWORD value = 7;
    EXPECT_EQ(SHSetValue(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro", "AlwaysOnTop", REG_DWORD, &value,
                         sizeof value),
              ERROR_SUCCESS);
    DWORD read = 0, type = 0, size = sizeof read;
    EXPECT_EQ(SHGetValue(HKEY_CURRENT_USER, "software\\orvane\\zunt\\tivaro", "alwaysontop", &type, &read, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read, 7u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(SHDeleteValue(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro", "AlwaysOnTop"), ERROR_SUCCESS);
    EXPECT_EQ(SHGetValue(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro", "AlwaysOnTop", &type, &read, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SHGetValue(HKEY_CURRENT_USER, "Software\\Nowhere", "X", &type, &read, &size), ERROR_FILE_NOT_FOUND);
}

// A record of several values is one write: the values arrive together, and a bad one among
// them leaves the key as it was.
TEST_F(RegistryTest, SetsTheValuesOfAKeyInOneWrite)
{
    const char text[] = "1.0.0.2";
    const DWORD number = 7;
    const BYTE three[3] = {1, 2, 3};
    const REGVALUEWRITE record[] = {
        {"Version", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text - 1},
        {"Size", REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number},
        {"", REG_BINARY, three, sizeof three},
    };
    ChangeCounter changes;
    ASSERT_TRUE(changes.Open(prefix_.Database() + ".changes"));
    std::uint64_t before = changes.Read();
    ASSERT_EQ(Set("Probe", "one value"), ERROR_SUCCESS);
    const std::uint64_t one_commit = changes.Read() - before;
    before = changes.Read();
    ASSERT_EQ(RegSetKeyValues(HKEY_CURRENT_USER, "Software\\Test\\Record\\File", record, 3), ERROR_SUCCESS);
    EXPECT_EQ(changes.Read() - before, one_commit) << "as many commits as one value takes";
    HKEY file = nullptr;
    ASSERT_EQ(RegOpenKeyEx(key_, "Record\\File", 0, KEY_READ, &file), ERROR_SUCCESS);
    EXPECT_EQ(Get(file, "Version"), std::string("1.0.0.2")) << "no terminator added";
    DWORD type = 0;
    EXPECT_EQ(Get(file, "size", &type), std::string(reinterpret_cast<const char*>(&number), sizeof number));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(Get(file, nullptr), std::string("\1\2\3"));
    EXPECT_EQ(ValueNames(file), (std::vector<std::string>{"", "Size", "Version"}));

    struct Case {
        const char* what;
        const char* sub_key;
        REGVALUEWRITE bad;
        LONG error;
    };
    const Case cases[] = {
        {"a number of three bytes", "Record\\Other", {"Count", REG_DWORD, three, sizeof three}, ERROR_INVALID_PARAMETER},
        {"data without bytes", "Record\\Other", {"Data", REG_BINARY, nullptr, 4}, ERROR_INVALID_PARAMETER},
        {"a bad path", "Record\\\\Other", {"Name", REG_SZ, three, 1}, ERROR_BAD_PATHNAME},
        {"into a written key", "Record\\File", {"Count", REG_DWORD, three, sizeof three}, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        const REGVALUEWRITE values[] = {record[0], c.bad};
        before = changes.Read();
        EXPECT_EQ(RegSetKeyValues(key_, c.sub_key, values, 2), c.error) << c.what;
        EXPECT_EQ(changes.Read(), before) << c.what << ": nothing written";
    }
    EXPECT_FALSE(KeyExists(key_, "Record\\Other"));
    EXPECT_EQ(ValueNames(file), (std::vector<std::string>{"", "Size", "Version"}));
    RegCloseKey(file);

    HKEY read_only = nullptr;
    ASSERT_EQ(RegOpenKeyEx(key_, "Record\\File", 0, KEY_QUERY_VALUE, &read_only), ERROR_SUCCESS);
    EXPECT_EQ(RegSetKeyValues(read_only, nullptr, record, 1), ERROR_ACCESS_DENIED) << "the key's own right";
    RegCloseKey(read_only);
}

TEST_F(RegistryTest, RootsAreSeparate)
{
    ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", "TivaroPath", REG_SZ, "C:\\Zunt", 7),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(SHGetValue(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt", "TivaroPath", nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SHGetValue(HKEY_CLASSES_ROOT, "Software\\Orvane\\Zunt", "TivaroPath", nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SHGetValue(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", "TivaroPath", nullptr, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
}

TEST_F(RegistryTest, UnknownHandlesFail)
{
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<UINT_PTR>(0x12345));
    DWORD size = 0;
    HKEY key = nullptr;
    EXPECT_EQ(RegQueryValueEx(bogus, "X", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKey(bogus, "X", &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, KeepsValuesAcrossReopeningInAPrivateFile)
{
    ASSERT_EQ(Set("Kept", "yes"), ERROR_SUCCESS);
    RegCloseDatabaseForTests();
    EXPECT_EQ(SHGetValue(HKEY_CURRENT_USER, "Software\\Test", "Kept", nullptr, nullptr, nullptr), ERROR_SUCCESS);
    struct stat info {};
    ASSERT_EQ(stat(prefix_.Database().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ThreadsWriteAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kWrites = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kWrites; ++i) {
                std::string name = std::to_string(t) + "-" + std::to_string(i);
                EXPECT_EQ(Set(name.c_str(), name), ERROR_SUCCESS);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(kThreads * kWrites));
}

} // namespace
