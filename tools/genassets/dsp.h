// Sound synthesis at 22050 Hz in mono floats: oscillators, filters, envelopes, reverb and echo, and
// the instruments the effects and the music play.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "math.h"

namespace gen {

constexpr int kRate = 22050;
using Buf = std::vector<float>;

inline size_t nsamp(double sec) {
    return size_t(std::llround(sec * kRate));
}
inline float mtof(float m) {
    return 440.f * rt::pow(2.f, (m - 69.f) / 12.f);
}
inline float white(Rng& r) {
    return r.uni() * 2 - 1;
}
// Linear attack, then exponential decay with time constant `tau`.
inline float envAD(float t, float att, float tau) {
    if (t < 0) return 0;
    return t < att ? t / att : rt::exp(-(t - att) / tau);
}

struct Osc {
    double ph = 0;
    static float blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return float(t + t - t * t - 1);
        }
        if (t > 1 - dt) {
            t = (t - 1) / dt;
            return float(t * t + t + t + 1);
        }
        return 0;
    }
    void adv(double f) {
        ph += f / kRate;
        ph -= std::floor(ph);
    }
    float sine(double f) {
        float v = float(rt::sin(2 * M_PI * ph));
        adv(f);
        return v;
    }
    float saw(double f) {
        double dt = std::min(f / kRate, 0.5);
        float v = float(2 * ph - 1) - blep(ph, dt);
        adv(f);
        return v;
    }
    float square(double f, double duty = 0.5) {
        double dt = std::min(f / kRate, 0.5);
        float v = ph < duty ? 1.f : -1.f;
        v += blep(ph, dt);
        v -= blep(std::fmod(ph + 1 - duty, 1.0), dt);
        adv(f);
        return v - float(2 * duty - 1);  // no DC for narrow pulses
    }
    float tri(double f) {
        float v = float(4 * std::fabs(ph - 0.5) - 1);
        adv(f);
        return v;
    }
};

enum class Flt { LP, HP, BP };
// RBJ biquad, transposed direct form II.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void set(Flt type, float f, float q) {
        f = std::clamp(f, 10.f, kRate * 0.45f);
        float w = 2 * kPi * f / kRate, cs = rt::cos(w), sn = rt::sin(w), al = sn / (2 * q);
        float a0 = 1 + al;
        switch (type) {
            case Flt::LP:
                b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = b0;
                break;
            case Flt::HP:
                b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = b0;
                break;
            case Flt::BP:
                b0 = al, b1 = 0, b2 = -al;
                break;
        }
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2 * cs / a0, a2 = (1 - al) / a0;
    }
    float run(float x) {
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Mixes `src` into `dst` from `at` seconds on, scaled by `gain`.
void addAt(Buf& dst, const Buf& src, double at, float gain);
// Small Schroeder reverb; returns dry/wet mix of the same length.
Buf reverb(const Buf& in, float wet, float room = 0.82f, float damp = 0.35f);
void echo(Buf& b, double delaySec, float fb, float mix);
// The largest magnitude of a sample.
float peakOf(const Buf& b);

// Renders three periods of a strictly periodic process and keeps the last, so filter states have
// settled and the end joins the start exactly.
template <class F>
Buf periodic(double period, F&& sample) {
    size_t n = nsamp(period);
    Buf all(3 * n);
    for (size_t i = 0; i < all.size(); ++i) all[i] = sample(i, n);
    return Buf(all.begin() + long(2 * n), all.end());
}

// A single tone with its own envelope and instrument colour.
enum class Ins { Sine, Tri, Square, Pulse, Saw, Brass, Bell };
Buf tone(Ins ins, float f, double dur, float att, float tau, float rel = 0.02f, float vib = 0);

}  // namespace gen
