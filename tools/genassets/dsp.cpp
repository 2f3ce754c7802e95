/*
 * Synthesizes notes and processes sample buffers in place or into new ones. A note from tone can
 * be mixed into a longer buffer with addAt, then run through reverb or echo, while peakOf measures
 * the resulting level. No state survives between calls: delay lines, filters and oscillators are
 * all local, so each call starts from silence.
 */
#include "dsp.h"

namespace gen {

void addAt(Buf& dst, const Buf& src, double at, float gain) {
    // Source samples past the end of dst are dropped, so dst never grows: 20 samples placed at
    // offset 90 of 100 add only their first 10.
    size_t o = nsamp(at);
    for (size_t i = 0; i < src.size() && o + i < dst.size(); ++i) dst[o + i] += src[i] * gain;
}

// Six parallel combs are summed, then pass through two allpass stages in series. The output is as
// long as the input, so a ringing tail needs trailing silence in the input.
Buf reverb(const Buf& in, float wet, float room, float damp) {
    const int combLen[] = {558, 594, 638, 678, 711, 753};
    const int apLen[] = {278, 220};
    std::vector<std::vector<float>> cb;
    std::vector<float> cf(6, 0);
    std::vector<size_t> ci(6, 0);
    for (int l : combLen) cb.emplace_back(size_t(l), 0.f);
    std::vector<std::vector<float>> ab;
    std::vector<size_t> ai(2, 0);
    for (int l : apLen) ab.emplace_back(size_t(l), 0.f);
    Buf out(in.size());
    for (size_t n = 0; n < in.size(); ++n) {
        float x = in[n] * 0.15f, acc = 0;
        for (size_t k = 0; k < cb.size(); ++k) {
            float y = cb[k][ci[k]];
            // One-pole low-pass inside the feedback loop: higher damp makes highs die faster than
            // lows.
            cf[k] = y * (1 - damp) + cf[k] * damp;
            cb[k][ci[k]] = x + cf[k] * room;
            ci[k] = (ci[k] + 1) % cb[k].size();
            acc += y;
        }
        for (size_t k = 0; k < ab.size(); ++k) {
            float b = ab[k][ai[k]];
            float y = -acc + b;
            ab[k][ai[k]] = acc + b * 0.5f;
            ai[k] = (ai[k] + 1) % ab[k].size();
            acc = y;
        }
        out[n] = in[n] * (1 - wet * 0.5f) + acc * wet;
    }
    return out;
}

void echo(Buf& b, double delaySec, float fb, float mix) {
    size_t d = nsamp(delaySec);
    Buf wet(b.size(), 0.f);
    // Feeding wet back into itself gives repeats: with fb 0.5 and mix 0.4, a unit impulse returns
    // at 0.4, 0.2, 0.1.
    for (size_t i = d; i < b.size(); ++i) wet[i] = (b[i - d] + wet[i - d] * fb);
    for (size_t i = 0; i < b.size(); ++i) b[i] += wet[i] * mix;
}

float peakOf(const Buf& b) {
    float p = 0;
    for (float v : b) p = std::max(p, std::fabs(v));
    return p;
}

Buf tone(Ins ins, float f, double dur, float att, float tau, float rel, float vib) {
    size_t n = nsamp(dur + rel);
    Buf b(n);
    // Declared outside the loop so phase and filter memory carry from sample to sample.
    Osc o1, o2, o3;
    Biquad lp;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        float e = envAD(t, att, tau);
        // Linear release after dur: with dur 1 and rel 0.5, the factor at t = 1.25 is 0.5.
        if (t > float(dur)) e *= std::max(0.f, 1 - (t - float(dur)) / rel);
        float ff = f * (1 + vib * smooth(0.1f, 0.25f, t) * rt::sin(2 * kPi * 5.5f * t));
        float x = 0;
        switch (ins) {
            case Ins::Sine:
                x = o1.sine(ff) + 0.15f * o2.sine(ff * 2);
                break;
            case Ins::Tri:
                x = o1.tri(ff) + 0.3f * o2.sine(ff * 2);
                break;
            case Ins::Square:
                x = 0.6f * o1.square(ff) + 0.4f * o2.square(ff * 1.004f);
                break;
            case Ins::Pulse:
                x = o1.square(ff, 0.25);
                break;
            case Ins::Saw:
                x = 0.5f * o1.saw(ff) + 0.5f * o2.saw(ff * 1.005f);
                break;
            case Ins::Brass: {
                // The cutoff multiplier opens from 1.5 towards 7.5 times the pitch, scaled by the
                // envelope, so louder moments sound brighter.
                lp.set(Flt::LP, ff * (1.5f + 6.f * (1 - rt::exp(-t / 0.05f))) * (0.6f + 0.4f * e), 0.8f);
                x = lp.run(0.5f * o1.saw(ff) + 0.4f * o2.saw(ff * 1.006f) + 0.3f * o3.square(ff * 0.5f));
                break;
            }
            case Ins::Bell:
                // The upper partials are inharmonic and fade sooner, leaving mostly the
                // fundamental.
                x = o1.sine(ff) + 0.5f * o2.sine(ff * 2.76f) * rt::exp(-t / 0.12f) +
                    0.25f * o3.sine(ff * 5.4f) * rt::exp(-t / 0.05f);
                break;
        }
        b[i] = x * e;
    }
    return b;
}

}  // namespace gen
