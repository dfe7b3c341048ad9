#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace radiosim {

// A small seeded generator (SplitMix64) whose sequence is the same on every
// platform and whose state is one number, cheap to keep per module.
class Random {
public:
    explicit Random(uint64_t seed = 0)
        : m_state(seed)
    {
    }

    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Normal spread, mean 0, deviation 1 (Box-Muller).
    double normal()
    {
        double u1 = 1.0 - unit();
        double u2 = unit();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    uint64_t m_state;
};

// A seed of its own for each (a, b), so that one pair's numbers never depend on
// how many numbers another pair used.
inline uint64_t mixSeed(uint64_t seed, uint64_t a, uint64_t b = 0)
{
    return Random(seed ^ (a * 0xD1B54A32D192ED03ull) ^ (b * 0x8CB92BA72F3D8DD7ull)).next();
}

} // namespace radiosim
