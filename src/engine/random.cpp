#include "engine/random.h"

namespace vel {

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    // The increment must be odd for the generator to reach its full period.
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += seed;
    next();
}

uint32_t Random::next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int32_t Random::Range(int32_t a, int32_t b) {
    if (b <= a) return a;
    // Widened first, as b - a can overflow 32 bits.
    const uint64_t span = static_cast<uint64_t>(int64_t{b} - int64_t{a});
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    // For a span of 10 the limit is 4294967290, so the top six draws are thrown away and redrawn.
    uint64_t r;
    do r = next();
    while (r >= limit);
    return static_cast<int32_t>(int64_t{a} + static_cast<int64_t>(r % span));
}

float Random::Range(float a, float b) {
    // 24 random bits over [0, 1] with both ends reachable.
    const float t = static_cast<float>(next() >> 8) / static_cast<float>((1u << 24) - 1);
    return a + (b - a) * t;
}

}  // namespace vel
