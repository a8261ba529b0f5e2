// Reads and writes of registry values in a throw-away prefix. The goal for a read of a value of an
// already opened key is under 5 microseconds.

#include <platform/registry/Registry.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace win;

namespace {

// A prefix of its own for the whole run, removed at exit.
class BenchPrefix {
public:
    BenchPrefix()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zunt-registry-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data()) ? pattern : std::string();
        setenv("ZUNT_PREFIX", dir_.c_str(), 1);
        RegCloseDatabaseForTests();
    }
    ~BenchPrefix()
    {
        RegCloseDatabaseForTests();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    std::string dir_;
};

BenchPrefix& Prefix()
{
    static BenchPrefix prefix;
    return prefix;
}

HKEY OpenSettings()
{
    Prefix();
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro", 0, nullptr, REG_OPTION_NON_VOLATILE,
                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

void ReadDword(benchmark::State& state)
{
    HKEY key = OpenSettings();
    DWORD value = 1;
    RegSetValueEx(key, "AlwaysOnTop", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    for (auto _ : state) {
        DWORD size = sizeof value;
        if (RegQueryValueEx(key, "AlwaysOnTop", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    RegCloseKey(key);
}
BENCHMARK(ReadDword);

void ReadText(benchmark::State& state)
{
    HKEY key = OpenSettings();
    const std::string text(static_cast<std::size_t>(state.range(0)), 't');
    RegSetValueEx(key, "LastMemberIdentifier", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                  static_cast<DWORD>(text.size()));
    std::string buffer(text.size(), '\0');
    for (auto _ : state) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (RegQueryValueEx(key, "LastMemberIdentifier", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                            &size))
            state.SkipWithError("read failed");
    }
    RegCloseKey(key);
}
BENCHMARK(ReadText)->Arg(16)->Arg(1024);

// The first read after any process committed a write goes to the database.
void ReadAfterWrite(benchmark::State& state)
{
    HKEY key = OpenSettings();
    DWORD value = 1;
    RegSetValueEx(key, "AlwaysOnTop", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    for (auto _ : state) {
        state.PauseTiming();
        RegSetValueEx(key, "WindowTop", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        state.ResumeTiming();
        DWORD size = sizeof value;
        if (RegQueryValueEx(key, "AlwaysOnTop", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size))
            state.SkipWithError("read failed");
    }
    RegCloseKey(key);
}
BENCHMARK(ReadAfterWrite);

void ReadMissing(benchmark::State& state)
{
    HKEY key = OpenSettings();
    for (auto _ : state) {
        DWORD size = 0;
        benchmark::DoNotOptimize(RegQueryValueEx(key, "NeverWritten", nullptr, nullptr, nullptr, &size));
    }
    RegCloseKey(key);
}
BENCHMARK(ReadMissing);

void OpenReadClose(benchmark::State& state)
{
    RegCloseKey(OpenSettings());
    DWORD value = 0;
    for (auto _ : state) {
        DWORD size = sizeof value;
        SHGetValue(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro", "AlwaysOnTop", nullptr, &value, &size);
    }
}
BENCHMARK(OpenReadClose);

void WriteDword(benchmark::State& state)
{
    HKEY key = OpenSettings();
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        if (RegSetValueEx(key, "WindowLeft", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value))
            state.SkipWithError("write failed");
    }
    RegCloseKey(key);
}
BENCHMARK(WriteDword);

} // namespace

BENCHMARK_MAIN();
