#include <platform/base/Tick.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace win {

namespace {

DWORD offset_from_environment()
{
    const char* text = std::getenv("ZUNT_TICK_OFFSET");
    return text ? static_cast<DWORD>(std::strtoull(text, nullptr, 10)) : 0;
}

std::atomic<DWORD>& tick_offset()
{
    static std::atomic<DWORD> offset{offset_from_environment()};
    return offset;
}

} // namespace

ULONGLONG GetTickCount64()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()) + tick_offset().load(std::memory_order_relaxed); }

void SetTickCountOffset(DWORD offset) { tick_offset().store(offset, std::memory_order_relaxed); }

} // namespace win
