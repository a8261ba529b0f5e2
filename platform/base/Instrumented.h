#pragma once

// How much slower an instrumented build runs our code than the build members get. ThreadSanitizer
// checks every memory access and lock, and runs the same code about five times slower; the other
// builds run at their own pace. A deadline that is there to end a peer that hangs, not to hurry
// the work, grows by it, so that the instrumented build does not give up on a peer that merely
// waited on our slower code.

namespace win {

#if defined(__SANITIZE_THREAD__)
inline constexpr int kInstrumentedSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr int kInstrumentedSlowdown = 5;
#else
inline constexpr int kInstrumentedSlowdown = 1;
#endif
#else
inline constexpr int kInstrumentedSlowdown = 1;
#endif

} // namespace win
