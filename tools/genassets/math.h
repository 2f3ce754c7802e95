// Small maths for the generator: vectors, colours, integer hashes, value noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gen {

// Transcendental functions as calls into the C library that the compiler never evaluates itself: a
// value folded at compile time may differ from the library's in its last bit, and whether the
// compiler folds depends on inlining and the optimisation level. The assets must not, so the
// generator calls these instead of std:: (defined out of line in math.cpp).
namespace rt {
float sin(float x);
double sin(double x);
float cos(float x);
double cos(double x);
float exp(float x);
double exp(double x);
float pow(float x, float y);
double pow(double x, double y);
float tanh(float x);
double tanh(double x);
float atan2(float y, float x);
double log10(double x);
}  // namespace rt

constexpr float kPi = 3.14159265358979f;

struct V2 {
    float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline V2 operator-(V2 a) {
    return {-a.x, -a.y};
}
inline V2 operator*(V2 a, float s) {
    return {a.x * s, a.y * s};
}
inline V2 operator*(float s, V2 a) {
    return {a.x * s, a.y * s};
}
inline V2 operator/(V2 a, float s) {
    return {a.x / s, a.y / s};
}
inline float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float cross(V2 a, V2 b) {
    return a.x * b.y - a.y * b.x;
}
inline float len(V2 a) {
    return std::sqrt(dot(a, a));
}
inline V2 vabs(V2 a) {
    return {std::fabs(a.x), std::fabs(a.y)};
}
inline V2 norm(V2 a) {
    float l = len(a);
    return l > 1e-9f ? a / l : V2{0, 0};
}
inline V2 rot(V2 p, float a) {
    float c = rt::cos(a), s = rt::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}
inline float clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}
inline float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float fract(float x) {
    return x - std::floor(x);
}

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 norm3(V3 v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
inline float dot3(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Colours are straight (not premultiplied) RGBA in 0..1.
struct Col {
    float r = 0, g = 0, b = 0, a = 0;
};
inline Col hex(uint32_t h, float a = 1) {
    return {float((h >> 16) & 255) / 255.f, float((h >> 8) & 255) / 255.f, float(h & 255) / 255.f, a};
}
inline Col mix(Col a, Col b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), mixf(a.a, b.a, t)};
}
inline Col mixRgb(Col a, Col b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), a.a};
}
inline Col shade(Col c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
inline Col withA(Col c, float a) {
    return {c.r, c.g, c.b, a};
}
inline Col lift(Col c, float k) {
    return {c.r + k, c.g + k, c.b + k, c.a};
}
inline Col grey(float v, float a = 1) {
    return {v, v, v, a};
}
inline Col hsv(float h, float s, float v) {
    h = fract(h) * 6;
    int i = int(h);
    float f = h - float(i), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

// Deterministic hashing and random numbers (no library distributions, so output is stable).
inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
inline float hash2(int x, int y, uint32_t seed) {
    uint32_t h = hash32(uint32_t(x) * 0x8da6b343U ^ hash32(uint32_t(y) * 0xd8163841U ^ seed));
    return float(h >> 8) / 16777216.f;
}
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ULL + 0x1234567ULL) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 11);
    }
    float uni() { return float(next() & 0xFFFFFF) / 16777216.f; }
    float range(float a, float b) { return a + (b - a) * uni(); }
};

// Value noise on a lattice of unit cells; `period` > 0 wraps the lattice so the noise tiles.
inline float vnoise(V2 p, int period, uint32_t seed) {
    float fx = std::floor(p.x), fy = std::floor(p.y);
    int ix = int(fx), iy = int(fy);
    float tx = p.x - fx, ty = p.y - fy;
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    auto w = [&](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    float a = hash2(w(ix), w(iy), seed), b = hash2(w(ix + 1), w(iy), seed);
    float c = hash2(w(ix), w(iy + 1), seed), d = hash2(w(ix + 1), w(iy + 1), seed);
    return mixf(mixf(a, b, tx), mixf(c, d, tx), ty);
}
// Fractal sum of value noise in 0..1; `period` (in cells of the first octave) keeps it tileable.
inline float fbm(V2 p, int oct, int period, uint32_t seed) {
    float s = 0, amp = 0.5f, tot = 0;
    for (int i = 0; i < oct; ++i) {
        s += amp * vnoise(p, period, seed + uint32_t(i) * 101U);
        tot += amp;
        p = p * 2.f;
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    return s / tot;
}

}  // namespace gen
