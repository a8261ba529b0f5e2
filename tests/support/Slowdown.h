#pragma once

// How much slower an instrumented build runs our code than the quiet machine a test's bound was
// set for. A bound on how long our own code takes, which says that the work is done in one pass
// or that a window keeps answering, is multiplied by it: ThreadSanitizer checks every memory
// access and lock, and runs the same code several times slower, which is not the fault such a
// bound looks for. The other builds keep the bound as it was written.

#include <platform/base/Instrumented.h>

namespace testsupport {

inline constexpr int kSlowdown = win::kInstrumentedSlowdown;

} // namespace testsupport
