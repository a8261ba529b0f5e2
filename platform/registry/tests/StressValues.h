#pragma once

// What the writer program puts in the registry, so that a test can check every value it reported.

#include <string>

namespace win::registry::testing {

inline constexpr const char* kStressKey = "Software\\Stress";
// Large enough that a write spends a while inside its transaction, where a kill may catch it.
inline constexpr std::size_t kStressValueSize = 4096;

inline std::string StressValueName(const std::string& tag, unsigned n) { return tag + "-" + std::to_string(n); }

inline std::string StressValueData(const std::string& tag, unsigned n)
{
    std::string seed = StressValueName(tag, n) + ";";
    std::string data;
    while (data.size() < kStressValueSize)
        data += seed;
    data.resize(kStressValueSize);
    return data;
}

} // namespace win::registry::testing
