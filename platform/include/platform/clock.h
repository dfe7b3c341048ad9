#pragma once

#include <cstdint>

namespace platform {

// Milliseconds on a clock that never jumps (not the wall clock).
uint64_t monotonicMs();

void sleepMs(uint32_t ms);

} // namespace platform
