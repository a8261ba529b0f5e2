#pragma once

// The state of the generator behind NoiseRandom, so that a draw can be replayed: checks that run
// the same noisy filter twice put the state back between the runs.

#include <cstdint>

namespace imaging {

std::uint32_t NoiseState();
void SetNoiseState(std::uint32_t state);

} // namespace imaging
