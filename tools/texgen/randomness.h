#pragma once

// Deterministic randomness: a lattice hash for values tied to a place, and a PRNG for
// placing strokes. Neither reads rand() or the clock, so every run gives the same bytes.

#include <cstdint>

namespace texgen {

inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}
inline uint32_t hash2(int a, int b, uint32_t seed) {
    return hash32(static_cast<uint32_t>(a) * 0x8da6b343u ^
                  hash32(static_cast<uint32_t>(b) * 0xd8163841u ^ hash32(seed)));
}
inline float unitFromHash(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }
// Uniform in [0,1) for an integer lattice point.
inline float hashUnit(int a, int b, uint32_t seed) { return unitFromHash(hash2(a, b, seed)); }

// splitmix64: tiny, fast and good enough for placing strokes.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

  private:
    uint64_t state_;
};

} // namespace texgen
