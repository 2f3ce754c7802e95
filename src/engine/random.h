// The game's one seedable random generator (PCG32), identical on every platform.
#pragma once

#include <cstdint>

namespace vel {

class Random {
  public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    // Integer from `a` up to but not including `b`; `a` when the range is empty.
    int32_t Range(int32_t a, int32_t b);
    // Real number between `a` and `b`, both included.
    float Range(float a, float b);
    uint32_t next();

  private:
    uint64_t state_ = 0, inc_ = 0, seed_ = 0;
};

}  // namespace vel
