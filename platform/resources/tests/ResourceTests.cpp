#include <platform/base/Errors.h>
#include <platform/kernel/Path.h>
#include <platform/resources/Resource.h>
#include <platform/resources/Version.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace win;

namespace {

const char kDialog[] = {'d', 'l', 'g', 0};
WIN_RESOURCE(dialog, RT_DIALOG, MAKEINTRESOURCE(102), kDialog);

std::string resource_text(HMODULE module, LPCSTR name, LPCSTR type)
{
    HRSRC r = FindResource(module, name, type);
    if (!r)
        return "<none>";
    auto* data = static_cast<const char*>(LockResource(LoadResource(module, r)));
    return std::string(data, SizeofResource(module, r));
}

std::string self_path()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? ToWindowsPath(std::string(buffer, static_cast<size_t>(n))) : std::string();
}

TEST(Resources, FoundByTypeAndNumberOrName)
{
    EXPECT_EQ(resource_text(nullptr, MAKEINTRESOURCE(101), RT_RCDATA), "hello, resources\n");
    EXPECT_EQ(resource_text(nullptr, "#101", RT_RCDATA), "hello, resources\n");
    EXPECT_EQ(resource_text(nullptr, "g_frame", "image_file"), std::string("\0\1\2\0\xff", 5));
    EXPECT_EQ(resource_text(nullptr, MAKEINTRESOURCE(455), RT_HTML), "<html><body>455</body></html>\n");
    EXPECT_EQ(resource_text(nullptr, MAKEINTRESOURCE(102), RT_DIALOG), std::string("dlg\0", 4));
}

TEST(Resources, MissingResourcesSayWhatIsMissing)
{
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(999), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(101), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FindResource(nullptr, "#x", RT_RCDATA), nullptr);
}

TEST(Resources, EachModuleHasItsOwnTable)
{
    void* lib = dlopen(TEST_MODULE_PATH, RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto handle_of = reinterpret_cast<HMODULE (*)()>(dlsym(lib, "test_module_handle"));
    ASSERT_NE(handle_of, nullptr);
    HMODULE module = handle_of();
    EXPECT_EQ(resource_text(module, MAKEINTRESOURCE(101), RT_RCDATA), "module resource");
    EXPECT_EQ(resource_text(module, MAKEINTRESOURCE(7), RT_STRING), std::string("table declared in code\0", 23));
    EXPECT_EQ(resource_text(nullptr, MAKEINTRESOURCE(7), RT_STRING), "<none>");
    EXPECT_EQ(resource_text(nullptr, MAKEINTRESOURCE(101), RT_RCDATA), "hello, resources\n");
    dlclose(lib);
    // The library's table left with it.
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(101), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

struct VersionCase {
    std::string path;
    DWORD ms;
    DWORD ls;
    DWORD type;
};

TEST(Version, ReadFromTheFileWithoutLoadingIt)
{
    const VersionCase cases[] = {
        {self_path(), 0x00010002, 0x00030004, VFT_APP},
        {ToWindowsPath(TEST_MODULE_PATH), 0x00020005, 0x00000011, VFT_DLL},
    };
    for (const auto& c : cases) {
        DWORD handle = 7;
        DWORD size = GetFileVersionInfoSize(c.path.c_str(), &handle);
        ASSERT_GT(size, 0u) << c.path;
        EXPECT_EQ(handle, 0u);
        std::string block(size, '\0');
        ASSERT_TRUE(GetFileVersionInfo(c.path.c_str(), 0, size, block.data()));
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
        EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
        EXPECT_EQ(fixed->dwFileVersionMS, c.ms) << c.path;
        EXPECT_EQ(fixed->dwFileVersionLS, c.ls) << c.path;
        EXPECT_EQ(fixed->dwFileType, c.type);
        ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
        EXPECT_EQ(*static_cast<DWORD*>(value), kVersionTranslation);
        EXPECT_FALSE(GetFileVersionInfo(c.path.c_str(), 0, size - 1, block.data()));
    }
}

TEST(Version, StringsAndTheResourceCopy)
{
    std::string path = ToWindowsPath(TEST_MODULE_PATH);
    DWORD size = GetFileVersionInfoSize(path.c_str(), nullptr);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfo(path.c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\041203b5\\CompanyName", &value, &length));
    EXPECT_STREQ(static_cast<char*>(value), "Orvane");
    EXPECT_EQ(length, 7u);
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\041203b5\\FileVersion", &value, &length));
    EXPECT_STREQ(static_cast<char*>(value), "2.5.0.17");
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\041203b5\\Nothing", &value, &length));

    // The program's own block, as a resource, is the one in its file.
    HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(1), RT_VERSION);
    ASSERT_NE(r, nullptr);
    std::string own(GetFileVersionInfoSize(self_path().c_str(), nullptr), '\0');
    ASSERT_TRUE(GetFileVersionInfo(self_path().c_str(), 0, static_cast<DWORD>(own.size()), own.data()));
    EXPECT_EQ(std::string(static_cast<const char*>(LoadResource(nullptr, r)), SizeofResource(nullptr, r)), own);
}

TEST(Version, FilesWithoutABlockFailCleanly)
{
    char dir[] = "/tmp/zunt-version-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string text_file = std::string(dir) + "/plain.txt";
    std::ofstream(text_file) << "not an ELF file";
    std::string truncated = std::string(dir) + "/truncated.so";
    {
        std::ifstream in(TEST_MODULE_PATH, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 200);
    }
    struct Case {
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {text_file, ERROR_BAD_FORMAT},
        {truncated, ERROR_BAD_FORMAT},
        {std::string(dir) + "/missing.dll", ERROR_FILE_NOT_FOUND},
        {"/bin/sh", ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSize(ToWindowsPath(c.path).c_str(), nullptr), 0u) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    std::remove(text_file.c_str());
    std::remove(truncated.c_str());
    rmdir(dir);
}

} // namespace
