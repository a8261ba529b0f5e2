#include "TestSupport.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>

#include <dlfcn.h>
#include <filesystem>
#include <cstring>
#include <gtest/gtest.h>

using namespace win;

namespace {

using AnswerFunction = int (*)();

void* base_of_address(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

int function_of_the_test_program() { return 1; }

std::string module_windows_path() { return ToWindowsPath(KERNEL_TEST_MODULE); }

} // namespace

TEST(Module, HandleIsTheLoadBaseOfTheModule)
{
    HMODULE module = LoadLibrary(module_windows_path().c_str());
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<AnswerFunction>(GetProcAddress(module, "kernel_test_module_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(base_of_address(reinterpret_cast<void*>(answer)), static_cast<void*>(module));
    EXPECT_EQ(GetModuleHandle(nullptr), base_of_address(reinterpret_cast<void*>(&function_of_the_test_program)));
    EXPECT_EQ(GetModuleHandle("LIBKERNEL_TEST_MODULE.SO"), module);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, GetProcAddressSeesOnlyTheModulesOwnExports)
{
    HMODULE module = LoadLibraryEx(module_windows_path().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr); // the C library's, not the module's
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, "missing_function"), nullptr);
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);
    FreeLibrary(module);
}

TEST(Module, LoadsCountAndTheLastFreeUnloads)
{
    HMODULE first = LoadLibrary(module_windows_path().c_str());
    HMODULE second = LoadLibrary(module_windows_path().c_str());
    EXPECT_EQ(first, second);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddress(second, "kernel_test_module_answer"), nullptr);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(FreeLibrary(second));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Module, BareNamesAreFoundInTheSystemFolder)
{
    std::string system = *ToLinuxPath("C:\\windows\\system32");
    std::filesystem::create_directories(system);
    std::filesystem::remove(system + "/TestLib.dll");
    std::filesystem::copy_file(KERNEL_TEST_MODULE, system + "/TestLib.dll");
    HMODULE module = LoadLibrary("testlib.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandle("C:\\anywhere\\TESTLIB"), module); // ".dll" added, folder ignored
    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileName(module, path, MAX_PATH), std::strlen("C:\\windows\\system32\\TestLib.dll"));
    EXPECT_STREQ(path, "C:\\windows\\system32\\TestLib.dll");
    FreeLibrary(module);
}

TEST(Module, FileNamesAreWindowsPaths)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
    std::string expected = ToWindowsPath(std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(std::string(path), expected);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(expected.substr(0, 3), "Z:\\");
    char small[5];
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), expected.substr(0, 4));
}

// A library finds its own file from one of its functions, not the program's that loaded it.
TEST(Module, AnAddressNamesTheFileOfItsModule)
{
    HMODULE module = LoadLibrary(module_windows_path().c_str());
    ASSERT_NE(module, nullptr);
    const void* answer = reinterpret_cast<const void*>(GetProcAddress(module, "kernel_test_module_answer"));
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(module, path, MAX_PATH), 0u);
    EXPECT_EQ(ModuleFileOf(answer), path);
    ASSERT_GT(GetModuleFileName(nullptr, path, MAX_PATH), 0u);
    EXPECT_EQ(ModuleFileOf(reinterpret_cast<const void*>(&function_of_the_test_program)), path);
    int on_the_stack = 0;
    EXPECT_EQ(ModuleFileOf(&on_the_stack), "");
    EXPECT_EQ(ModuleFileOf(nullptr), "");
    FreeLibrary(module);
}

TEST(Module, FailuresAreReported)
{
    EXPECT_EQ(LoadLibrary("C:\\none\\missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    std::string text = *ToLinuxPath("C:\\bad.dll");
    kernel_tests::WriteLinuxFile(text, "not a library");
    EXPECT_EQ(LoadLibrary("C:\\bad.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(GetModuleHandle("never-loaded.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryEx("C:\\bad.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Module, EntryPointRunsOnFirstLoadAndLastFreeAndMayRefuse)
{
    setenv("KERNEL_TEST_REFUSE_LOAD", "1", 1);
    EXPECT_EQ(LoadLibrary(module_windows_path().c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    unsetenv("KERNEL_TEST_REFUSE_LOAD");
    unsetenv("KERNEL_TEST_DETACHED");

    HMODULE first = LoadLibrary(module_windows_path().c_str());
    HMODULE second = LoadLibrary(module_windows_path().c_str());
    ASSERT_NE(first, nullptr);
    auto attaches = reinterpret_cast<AnswerFunction>(GetProcAddress(first, "kernel_test_module_attaches"));
    ASSERT_NE(attaches, nullptr);
    EXPECT_EQ(attaches(), 1);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(std::getenv("KERNEL_TEST_DETACHED"), nullptr);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(std::getenv("KERNEL_TEST_DETACHED"), nullptr);
}
