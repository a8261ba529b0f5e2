// Drives the real `reg` program against a fresh prefix and checks what it prints and what it
// leaves in the registry.

#include <platform/registry/Registry.h>
#include <platform/registry/tests/ChildProcess.h>
#include <platform/registry/tests/TempPrefix.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace win;
using win::registry::testing::ChildProcess;
using win::registry::testing::TempPrefix;
using namespace std::string_literals;

namespace {

class RegToolTest : public ::testing::Test {
protected:
    ChildProcess::Result Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), REG_PROGRAM);
        ChildProcess reg(args);
        EXPECT_GT(reg.Pid(), 0);
        ChildProcess::Result result = reg.Finish();
        // The program changed the database behind this process's back only through its own
        // commits, which this process sees; nothing needs reopening.
        return result;
    }
    static int ExitCode(const ChildProcess::Result& result)
    {
        return WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
    }

    std::optional<std::string> Get(HKEY root, const char* path, const char* name, DWORD* type = nullptr)
    {
        char data[256];
        DWORD size = sizeof data;
        if (SHGetValue(root, path, name, type, data, &size))
            return std::nullopt;
        return std::string(data, size);
    }

    void Set(HKEY root, const char* path, const char* name, DWORD type, const std::string& bytes)
    {
        ASSERT_EQ(SHSetValue(root, path, name, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    }

    TempPrefix prefix_;
};

TEST_F(RegToolTest, AddStoresValuesAsWindowsRegDoes)
{
    struct Case {
        std::vector<std::string> args;
        DWORD type;
        std::string bytes;
    };
    const Case cases[] = {
        {{"/v", "Name", "/d", "hello"}, REG_SZ, "hello\0"s},
        {{"/v", "Path", "/t", "reg_expand_sz", "/d", "%TEMP%"}, REG_EXPAND_SZ, "%TEMP%\0"s},
        {{"/v", "Count", "/t", "REG_DWORD", "/d", "0x2a"}, REG_DWORD, "\x2a\0\0\0"s},
        {{"/v", "Big", "/t", "REG_DWORD", "/d", "4294967295"}, REG_DWORD, "\xff\xff\xff\xff"s},
        {{"/v", "Blob", "/t", "REG_BINARY", "/d", "00fF10"}, REG_BINARY, "\x00\xff\x10"s},
        {{"/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0b"}, REG_MULTI_SZ, "a\0b\0\0"s},
        {{"/ve", "/d", "default"}, REG_SZ, "default\0"s},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"add", "HKCU\\Software\\Added"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = Run(args);
        ASSERT_EQ(ExitCode(result), 0) << result.err;
        const std::string& name = c.args[0] == "/ve" ? "" : c.args[1];
        DWORD type = 0;
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Added", name.c_str(), &type), c.bytes) << name;
        EXPECT_EQ(type, c.type) << name;
    }
}

TEST_F(RegToolTest, AddRejectsDataThatDoesNotFitAndLeavesValuesWithoutForce)
{
    const std::vector<std::string> rejected[] = {
        {"add", "HKCU\\Software\\T", "/v", "N", "/t", "REG_DWORD", "/d", "4294967296"},
        {"add", "HKCU\\Software\\T", "/v", "N", "/t", "REG_DWORD", "/d", "-1"},
        {"add", "HKCU\\Software\\T", "/v", "N", "/t", "REG_BINARY", "/d", "abc"},
        {"add", "HKCU\\Software\\T", "/v", "N", "/t", "REG_WHATEVER"},
        {"add", "HKXX\\Software\\T"},
        {"query", "HKCU\\Software", "/bogus"},
        {"frobnicate", "HKCU"},
    };
    for (const auto& args : rejected) {
        auto result = Run(args);
        EXPECT_EQ(ExitCode(result), 1) << args[0] << " " << args.back();
        EXPECT_NE(result.err.find("ERROR:"), std::string::npos);
    }
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\T", "N"), std::nullopt);

    Set(HKEY_CURRENT_USER, "Software\\T", "N", REG_SZ, "old");
    // No /f and no one to say yes on standard input: the value stays.
    EXPECT_EQ(ExitCode(Run({"add", "HKCU\\Software\\T", "/v", "N", "/d", "new"})), 1);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\T", "N"), "old");
    EXPECT_EQ(ExitCode(Run({"add", "HKCU\\Software\\T", "/v", "n", "/d", "new", "/f"})), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\T", "N"), "new\0"s);
}

TEST_F(RegToolTest, QueryShowsValuesAndSubkeys)
{
    Set(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", "TivaroPath", REG_SZ, "C:\\Program Files\\Zunt\0"s);
    Set(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt", "Version", REG_DWORD, "\x03\x01\0\0"s);
    Set(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Zunt\\WebInstaller", "DefaultFolder", REG_SZ, "C:\\Zunt"s);

    auto result = Run({"query", "HKEY_LOCAL_MACHINE\\software\\orvane\\zunt"});
    ASSERT_EQ(ExitCode(result), 0) << result.err;
    EXPECT_EQ(result.out, "\n"
                          "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Zunt\n"
                          "    TivaroPath    REG_SZ    C:\\Program Files\\Zunt\n"
                          "    Version    REG_DWORD    0x103\n"
                          "\n"
                          "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Zunt\\WebInstaller\n");

    result = Run({"query", "HKLM\\Software", "/v", "defaultfolder", "/s"});
    ASSERT_EQ(ExitCode(result), 0) << result.err;
    EXPECT_EQ(result.out, "\n"
                          "HKEY_LOCAL_MACHINE\\Software\\Orvane\\Zunt\\WebInstaller\n"
                          "    DefaultFolder    REG_SZ    C:\\Zunt\n"
                          "\n");

    result = Run({"query", "HKLM\\Software\\Orvane\\Zunt", "/v", "Missing"});
    EXPECT_EQ(ExitCode(result), 1);
    EXPECT_NE(result.err.find("unable to find"), std::string::npos);
    EXPECT_EQ(ExitCode(Run({"query", "HKLM\\Software\\Nowhere"})), 1);
}

TEST_F(RegToolTest, DeleteRemovesValuesAndKeys)
{
    for (const char* name : {"A", "B", ""})
        Set(HKEY_CURRENT_USER, "Software\\Del\\Sub", name, REG_SZ, "x");
    Set(HKEY_CURRENT_USER, "Software\\Del\\Sub\\Deeper", "C", REG_SZ, "x");

    EXPECT_EQ(ExitCode(Run({"delete", "HKCU\\Software\\Del\\Sub", "/v", "A"})), 1) << "asks without /f";
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Del\\Sub", "A"), "x");
    EXPECT_EQ(ExitCode(Run({"delete", "HKCU\\Software\\Del\\Sub", "/v", "a", "/f"})), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Del\\Sub", "A"), std::nullopt);
    EXPECT_EQ(ExitCode(Run({"delete", "HKCU\\Software\\Del\\Sub", "/ve", "/f"})), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Del\\Sub", ""), std::nullopt);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Del\\Sub", "B"), "x");

    Set(HKEY_CURRENT_USER, "Software\\Del\\Sub", "A", REG_SZ, "x");
    EXPECT_EQ(ExitCode(Run({"delete", "HKCU\\Software\\Del\\Sub", "/va", "/f"})), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Del\\Sub", "A"), std::nullopt);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Del\\Sub", "B"), std::nullopt);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Del\\Sub\\Deeper", "C"), "x") << "/va keeps subkeys";

    EXPECT_EQ(ExitCode(Run({"delete", "HKCU\\Software\\Del", "/f"})), 0);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Del", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ExitCode(Run({"delete", "HKCU\\Software\\Del", "/f"})), 1);
    EXPECT_EQ(ExitCode(Run({"delete", "HKCU", "/f"})), 1);
}

TEST_F(RegToolTest, ExportWritesEveryByteInAStableOrder)
{
    const char* base = "Software\\Orvane\\Zunt\\Tivaro";
    Set(HKEY_CURRENT_USER, base, "LastID", REG_SZ, "member");
    Set(HKEY_CURRENT_USER, base, "AlwaysOnTop", REG_DWORD, "\x01\0\0\0"s);
    Set(HKEY_CURRENT_USER, base, "Data", REG_BINARY, "\x00\x01\xfe"s);
    Set(HKEY_CURRENT_USER, base, "odd \"name\"", REG_SZ, "a\0b\"\\\x01\xff준\n"s);
    Set(HKEY_CURRENT_USER, base, "", REG_SZ, "default\0"s);
    Set(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro\\b", "Q", REG_QWORD, "\x01\0\0\0\0\0\0\x80"s);
    Set(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro\\A", "E", REG_EXPAND_SZ, "%TEMP%\0"s);

    const std::string expected = "; registry export, format 1\n"
                                 "\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orvane\\Zunt]\n"
                                 "\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orvane\\Zunt\\Tivaro]\n"
                                 "@=REG_SZ:\"default\\0\"\n"
                                 "\"AlwaysOnTop\"=REG_DWORD:0x00000001\n"
                                 "\"Data\"=REG_BINARY:00 01 fe\n"
                                 "\"LastID\"=REG_SZ:\"member\"\n"
                                 "\"odd \\\"name\\\"\"=REG_SZ:\"a\\0b\\\"\\\\\\x01\\xff준\\n\"\n"
                                 "\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orvane\\Zunt\\Tivaro\\A]\n"
                                 "\"E\"=REG_EXPAND_SZ:\"%TEMP%\\0\"\n"
                                 "\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orvane\\Zunt\\Tivaro\\b]\n"
                                 "\"Q\"=REG_QWORD:0x8000000000000001\n";
    auto result = Run({"export", "HKCU\\SOFTWARE\\Orvane\\Zunt"});
    ASSERT_EQ(ExitCode(result), 0) << result.err;
    // The stored spellings, whatever the spelling asked with.
    EXPECT_EQ(result.out, expected);

    const std::string file = prefix_.Dir() + "/export.txt";
    ASSERT_EQ(ExitCode(Run({"export", "HKCU\\Software\\Orvane\\Zunt", file})), 0);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
}

TEST_F(RegToolTest, TakesThePrefixFromItsOption)
{
    const std::string other = prefix_.Dir() + "/other";
    ASSERT_EQ(ExitCode(Run({"--prefix", other, "add", "HKCU\\Software\\P", "/v", "N", "/d", "x"})), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\P", "N"), std::nullopt);
    auto result = Run({"query", "HKCU\\Software\\P", "--prefix", other});
    EXPECT_EQ(ExitCode(result), 0) << result.err;
    EXPECT_NE(result.out.find("N    REG_SZ    x"), std::string::npos);
}

TEST_F(RegToolTest, ReportsADamagedDatabaseAndLeavesIt)
{
    std::ofstream(prefix_.Database(), std::ios::binary) << std::string(4096, 'z');
    for (const char* command : {"query", "export", "add"}) {
        auto result = Run({command, "HKCU\\Software"});
        EXPECT_EQ(ExitCode(result), 1) << command;
        EXPECT_NE(result.err.find(prefix_.Database() + " is damaged"), std::string::npos) << result.err;
    }
    std::ifstream in(prefix_.Database(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'z'));
}

} // namespace
