// The game's sound effects, synthesised from fixed seeds, and the list of every sound file.
#include "sounds.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dsp.h"
#include "music.h"
#include "vorbis.h"

namespace gen {

namespace {

// The noise is drawn into a table of one period up front and read back with i % per, so the same
// noise returns whenever i passes the period. Drawing it inside the callback would leave a seam at
// the loop point.
Buf sEngine() {
    const size_t n = nsamp(2.0);
    Rng r(101);
    Buf tab(n);
    for (auto& v : tab) v = white(r);
    Osc a, b, c;
    Biquad lp, nb, body;
    lp.set(Flt::LP, 520, 0.9f);
    nb.set(Flt::BP, 160, 1.4f);
    body.set(Flt::BP, 95, 2.0f);
    // Firing rate 46 Hz and every modulation are whole cycles in 2 s, so the loop is exact.
    return periodic(2.0, [&](size_t i, size_t per) {
        double t = double(i) / kRate;
        double wob = 1 + 0.012 * rt::sin(2 * M_PI * 1.5 * t);
        // In 2 s the saw makes 92 cycles, the half-rate square 46 and the double-rate sine 184.
        // The wobble completes 3 turns, so its pitch changes cancel out. A new rate here has to be
        // a multiple of 0.5 Hz to keep the loop closed.
        double f0 = 46 * wob;
        // Swings between 0.44 and 1 at half the firing rate. The noise below follows it less
        // deeply, between about 0.78 and 1.
        float chug = 0.72f + 0.28f * float(rt::sin(2 * M_PI * 23 * t));
        float x = 0.55f * a.saw(f0) + 0.4f * b.square(f0 * 0.5, 0.4) + 0.3f * c.sine(f0 * 2);
        x = lp.run(x) * chug;
        float nz = nb.run(tab[i % per]) * (0.6f + 0.4f * chug);
        float y = x + 0.9f * nz;
        y += 0.6f * body.run(y);
        return rt::tanh(0.8f * y);
    });
}

// The pitch starts at 620 Hz, peaks at 0.5 s and is back after 1 s. Its mean of 950 Hz makes 1900
// cycles in 2 s; a new mean must also give a whole number, or the oscillators meet the loop point
// out of phase.
Buf sSiren() {
    Osc o, p;
    Biquad bp, lp;
    bp.set(Flt::BP, 1100, 0.7f);
    lp.set(Flt::LP, 3500, 0.7f);
    // Wail 620..1280 Hz, two sweeps in 2 s; the phase advances a whole number of cycles.
    return periodic(2.0, [&](size_t i, size_t) {
        double t = double(i) / kRate;
        double f = 950 - 330 * rt::cos(2 * M_PI * t);
        float x = 0.35f * o.square(f, 0.5) + 0.65f * p.tri(f);
        x = bp.run(x) * 1.2f + 0.35f * x;
        return rt::tanh(lp.run(x));
    });
}

// boomF sets the pitch of both low hits, bright the opening of the blast filter and crackle the
// level of the debris. One generator supplies the blast noise first and the debris after it, so a
// change of dur also changes the debris pattern.
Buf sBoom(double dur, uint64_t seed, float boomF, float bright, float crackle) {
    Buf b(nsamp(dur));
    Rng r(seed);
    Osc o, o2;
    Biquad lp, rum, hp;
    rum.set(Flt::LP, 140, 0.8f);
    hp.set(Flt::HP, 1800, 0.7f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // With boomF 120 the pitch falls from 162 Hz towards 42 Hz.
        float f = boomF * 0.35f + boomF * rt::exp(-t / 0.14f);
        float boom = o.sine(f) * envAD(t, 0.004f, 0.55f);
        // A second, weaker hit follows 0.13 s later. Until then o2 is not run at all, so its phase
        // starts with the hit, and the exponential never sees a negative time, where it would
        // exceed 1.
        float t2 = t - 0.13f;
        float boom2 = t2 > 0 ? o2.sine(boomF * 0.3f + boomF * 0.6f * rt::exp(-t2 / 0.1f)) *
                                   envAD(t2, 0.004f, 0.35f) * 0.6f
                             : 0;
        // Retuned for every sample so that the blast grows duller as it fades: with bright 5000
        // the cutoff drops from 5180 Hz towards 180 Hz.
        lp.set(Flt::LP, 180 + bright * rt::exp(-t / 0.22f), 0.7f);
        float nz = white(r);
        float blast = lp.run(nz) * (envAD(t, 0.003f, 0.28f) * 0.9f + 0.25f * envAD(t, 0.01f, 0.9f));
        float rumble = rum.run(nz) * 2.5f * envAD(t, 0.05f, 1.0f);
        b[i] = 0.9f * boom + 0.5f * boom2 + blast + rumble;
    }
    // Debris crackle.
    Buf cr(b.size(), 0.f);
    double tt = 0.04;
    // Bursts of 2 to 8 ms are scattered over the first three quarters of the sound. They may
    // overlap, so they are added, and the bound on at + k cuts off one that would run past the
    // end.
    while (tt < dur * 0.75) {
        size_t at = nsamp(tt), len = nsamp(r.range(0.002f, 0.008f));
        float amp = crackle * rt::exp(-float(tt) / 0.6f) * r.range(0.3f, 1.f);
        for (size_t k = 0; k < len && at + k < cr.size(); ++k)
            cr[at + k] += white(r) * amp * (1 - float(k) / float(len));
        // The gaps widen with time: 4 to 40 ms near the start, three times that at 1 s.
        tt += double(r.range(0.004f, 0.04f)) * (1 + tt * 2);
    }
    // The high-pass touches the debris alone, so the low hits keep their weight. tanh then rounds
    // the sum into -1..1 before the reverb.
    for (size_t i = 0; i < b.size(); ++i) b[i] += hp.run(cr[i]);
    for (auto& v : b) v = rt::tanh(1.4f * v);
    return reverb(b, 0.3f, 0.86f, 0.4f);
}

Buf sCrash() {
    const double dur = 1.6;
    Buf b(nsamp(dur), 0.f);
    Rng r(77);
    Biquad hp, lp;
    hp.set(Flt::HP, 900, 0.7f);
    // Impact, metal ringing, low thump and body noise.
    const float part[] = {523, 1187, 1731, 2489, 3310, 4150, 780};
    // part, amp and dec are parallel arrays, one entry per oscillator in po, so they must grow
    // together with the loop bound. The levels sum to 3.95, which the factor 0.22 in the mix
    // brings down to about 0.87.
    const float amp[] = {1, 0.7f, 0.6f, 0.45f, 0.35f, 0.25f, 0.6f};
    const float dec[] = {0.35f, 0.25f, 0.2f, 0.15f, 0.12f, 0.1f, 0.3f};
    Osc po[7], th;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        float nz = white(r);
        float impact = hp.run(nz) * envAD(t, 0.001f, 0.035f) * 1.4f;
        float metal = 0;
        for (int k = 0; k < 7; ++k)
            metal += po[k].sine(part[k] * (1 + 0.004f * rt::sin(t * 37.f * float(k + 1)))) * amp[k] *
                     envAD(t, 0.002f, dec[k]);
        // Drops from 110 Hz towards 40 Hz, while the body noise below closes from 3400 Hz towards
        // 400 Hz.
        float thump = th.sine(40 + 70 * rt::exp(-t / 0.06f)) * envAD(t, 0.003f, 0.3f);
        lp.set(Flt::LP, 400 + 3000 * rt::exp(-t / 0.15f), 0.7f);
        float bodyN = lp.run(nz) * envAD(t, 0.002f, 0.4f);
        b[i] = impact + 0.22f * metal + 1.0f * thump + 0.8f * bodyN;
    }
    // Glass tinkles.
    for (int k = 0; k < 28; ++k) {
        // The power 1.5 crowds the tinkles towards the impact: a random value of 0.5 starts one at
        // about 0.2 s rather than 0.27 s. Later ones are also quieter, through the decay in a.
        double at = 0.02 + 0.5 * rt::pow(r.uni(), 1.5f);
        float f = r.range(2800, 6500), a = r.range(0.05f, 0.14f) * float(rt::exp(-at / 0.4));
        Buf p(nsamp(0.06));
        Osc o;
        for (size_t i = 0; i < p.size(); ++i) p[i] = o.sine(f) * envAD(float(i) / kRate, 0.0008f, 0.015f);
        addAt(b, p, at, a);
    }
    for (auto& v : b) v = rt::tanh(1.3f * v);
    return reverb(b, 0.22f);
}

// One note of a sequence: start and length in seconds, pitch as a MIDI note number (12 per octave)
// and level in the mix.
struct NoteAt {
    double at, dur;
    float midi;
    float gain;
};
// Notes are added into one buffer, so equal start times make a chord. Envelope and vibrato are
// shared by the whole call, and a layer that needs others takes a second call. Callers add layers
// index by index, which works because the same total gives the same length.
Buf sequence(Ins ins, const std::vector<NoteAt>& notes, double total, float att, float tau, float vib = 0) {
    Buf b(nsamp(total), 0.f);
    for (auto& nt : notes) addAt(b, tone(ins, mtof(nt.midi), nt.dur, att, tau, 0.03f, vib), nt.at, nt.gain);
    return b;
}

// Two notes seven semitones apart, the second starting 10 ms before the first ends. The quiet sine
// layer doubles both an octave higher.
Buf sScore() {
    Buf b = sequence(Ins::Tri, {{0, 0.07, 88, 0.8f}, {0.06, 0.14, 95, 1.0f}}, 0.24, 0.002f, 0.06f);
    Buf s = sequence(Ins::Sine, {{0, 0.07, 100, 0.25f}, {0.06, 0.14, 107, 0.25f}}, 0.24, 0.002f, 0.04f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += s[i];
    return b;
}

Buf sHighScore() {
    std::vector<NoteAt> n;
    const float arp[] = {60, 64, 67, 72, 76, 79};
    // The run climbs a C major chord in steps of 0.075 s and ends at 0.475 s, just before the held
    // chord at 0.5 s. Chord notes get a lower gain because four of them sound together.
    for (int i = 0; i < 6; ++i) n.push_back({0.075 * i, 0.1, arp[i], 0.7f});
    for (float m : {72.f, 76.f, 79.f, 84.f}) n.push_back({0.5, 0.75, m, 0.45f});
    Buf b = sequence(Ins::Brass, n, 1.9, 0.006f, 0.6f, 0.006f);
    Buf sp = sequence(Ins::Bell, {{0.5, 0.5, 96, 0.25f}, {0.62, 0.5, 100, 0.2f}, {0.74, 0.5, 103, 0.18f}},
                      1.9, 0.002f, 0.25f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += sp[i];
    return reverb(b, 0.28f);
}

// Rising pickup jingles: x2 simple, x3 brighter, x5 a full sparkling run.
Buf sPick(int level) {
    if (level == 2) {
        Buf b(nsamp(0.36), 0.f);
        Osc o;
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            // Each of the two notes slides up from two semitones below, 77 to 79 and then 84 to
            // 86. One oscillator plays both, so the phase runs on across the change at 0.08 s
            // while the envelope starts again.
            float m = t < 0.08f ? 79 - 2 * rt::exp(-t / 0.012f) : 86 - 2 * rt::exp(-(t - 0.08f) / 0.012f);
            float e = t < 0.08f ? envAD(t, 0.003f, 0.2f) : envAD(t - 0.08f, 0.003f, 0.09f);
            b[i] = o.square(mtof(m), 0.25) * e * 0.7f;
        }
        echo(b, 0.07, 0.3f, 0.35f);
        return b;
    }
    if (level == 3) {
        Buf b = sequence(Ins::Square, {{0, 0.07, 84, 0.7f}, {0.06, 0.07, 88, 0.75f}, {0.12, 0.22, 91, 0.85f}},
                         0.46, 0.003f, 0.1f);
        // Doubles the last and longest note, 91, an octave higher.
        Buf h = sequence(Ins::Sine, {{0.12, 0.22, 103, 0.2f}}, 0.46, 0.003f, 0.08f);
        for (size_t i = 0; i < b.size(); ++i) b[i] += h[i];
        echo(b, 0.06, 0.3f, 0.3f);
        return b;
    }
    // Every level other than 2 and 3 ends up here. The run finishes at 0.295 s and the held notes
    // enter at 0.3 s.
    std::vector<NoteAt> n;
    const float run[] = {84, 86, 88, 91, 96, 100};
    for (int i = 0; i < 6; ++i) n.push_back({0.045 * i, 0.07, run[i], 0.6f});
    n.push_back({0.3, 0.45, 96, 0.45f});
    n.push_back({0.3, 0.45, 103, 0.35f});
    Buf b = sequence(Ins::Saw, n, 1.0, 0.003f, 0.12f, 0.01f);
    Buf s = sequence(Ins::Square, {{0.3, 0.4, 91, 0.3f}}, 1.0, 0.004f, 0.2f, 0.01f);
    Rng r(55);
    // Notes of one pentatonic scale, so whichever ones the generator picks fit the held chord.
    const float pent[] = {96, 98, 100, 103, 105, 108};
    std::vector<NoteAt> sh;
    // The shimmer starts just before the held notes. Dividing by 16 rather than 14 leaves the last
    // note a gain of about 0.05 instead of fading it almost to nothing.
    for (int i = 0; i < 14; ++i)
        sh.push_back({0.28 + 0.035 * i, 0.05, pent[r.next() % 6], 0.25f * (1 - float(i) / 16.f)});
    Buf bell = sequence(Ins::Bell, sh, 1.0, 0.001f, 0.08f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += s[i] + bell[i];
    return reverb(b, 0.3f);
}

Buf sShield(bool up) {
    const double dur = up ? 0.75 : 0.65;
    Buf b(nsamp(dur), 0.f);
    Osc o1, o2, o3;
    Biquad bp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        float u = clamp01(t / 0.5f);
        // Powers make the glide even in pitch rather than in Hz: up climbs two octaves from 220 to
        // 880 Hz, down falls from 900 to 180 Hz. u stops at 1 after 0.5 s, so the final pitch
        // holds through the fade.
        float f = up ? 220 * rt::pow(4.f, u) : 900 * rt::pow(0.2f, u);
        float trem = up ? 18.f : mixf(20.f, 6.f, u);
        float tr = 0.75f + 0.25f * rt::sin(2 * kPi * trem * t);
        // The second saw is 1% sharp and beats against the first, about 2 times a second at 220 Hz
        // and 9 at 880 Hz. The sine adds the octave below.
        float x = 0.4f * o1.saw(f) + 0.4f * o2.saw(f * 1.01f) + 0.5f * o3.sine(f * 0.5f);
        // The band follows the glide at 2.5 times its pitch, so the tone colour stays alike from
        // start to end.
        bp.set(Flt::BP, f * 2.5f, 2.0f);
        x = 0.6f * bp.run(x) + 0.4f * x;
        float e = up ? smooth(0, 0.05f, t) * (1 - smooth(0.5f, float(dur), t))
                     : smooth(0, 0.01f, t) * (1 - smooth(0.35f, float(dur), t));
        b[i] = x * tr * e;
    }
    if (up) {
        Buf ting = sequence(Ins::Bell, {{0.42, 0.3, 100, 0.3f}, {0.48, 0.3, 107, 0.2f}}, dur, 0.002f, 0.1f);
        for (size_t i = 0; i < b.size(); ++i) b[i] += ting[i];
    } else {
        Rng r(9);
        Biquad lp;
        lp.set(Flt::LP, 600, 0.7f);
        // The falling version ends with a dull burst of noise at 0.5 s. The time passed to the
        // envelope is shifted by the same 0.5 s so that its attack falls on the first sample
        // written.
        for (size_t i = nsamp(0.5); i < b.size(); ++i)
            b[i] += lp.run(white(r)) * envAD(float(i) / kRate - 0.5f, 0.002f, 0.03f) * 1.5f;
    }
    return reverb(b, 0.2f);
}

Buf sShieldHit() {
    Buf b(nsamp(0.4), 0.f);
    Rng r(31);
    Osc zap, th;
    Biquad bp;
    bp.set(Flt::BP, 2500, 1.0f);
    float jitter = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // The random value is held for 7 samples, which makes the pitch jump in small steps and
        // gives the zap its rough buzz. New noise at every sample would blur the tone much more.
        if (i % 7 == 0) jitter = white(r);
        float f = (120 + 1800 * rt::exp(-t / 0.06f)) * (1 + 0.35f * jitter);
        float z = zap.square(f, 0.5) * envAD(t, 0.001f, 0.09f) * 0.6f;
        float thump = th.sine(55 + 90 * rt::exp(-t / 0.03f)) * envAD(t, 0.001f, 0.1f);
        float crack = bp.run(white(r)) * envAD(t, 0.0005f, 0.04f) * 2.f;
        b[i] = rt::tanh(1.5f * (z + thump + crack));
    }
    return reverb(b, 0.15f);
}

// Short mechanical click: noise tick plus a damped resonance at `f`.
Buf clickTick(float f, float tickF, float len, uint64_t seed) {
    Buf b(nsamp(len), 0.f);
    Rng r(seed);
    Biquad bp;
    // The noise is narrowed to a band around tickF, apart from the resonance at f, so tick and
    // body can be tuned separately. Callers pass different seeds to keep paired clicks from
    // sharing the same noise.
    bp.set(Flt::BP, tickF, 2.5f);
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        b[i] = bp.run(white(r)) * envAD(t, 0.0003f, 0.0025f) * 2.5f +
               o.sine(f) * envAD(t, 0.0005f, 0.012f) * 0.6f;
    }
    return b;
}

// Two clicks 90 ms apart, the second one lower, then two beeps rising five semitones.
Buf sMissilePick() {
    Buf b(nsamp(0.46), 0.f);
    addAt(b, clickTick(1500, 3200, 0.05f, 1), 0.0, 1.0f);
    addAt(b, clickTick(900, 2000, 0.06f, 2), 0.09, 1.0f);
    Buf beep = sequence(Ins::Pulse, {{0.18, 0.07, 88, 0.35f}, {0.27, 0.14, 93, 0.4f}}, 0.46, 0.003f, 0.1f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += beep[i];
    return b;
}

Buf sMissileLaunch() {
    const double dur = 1.0;
    Buf b(nsamp(dur), 0.f);
    Rng r(5);
    Biquad bp, hp;
    hp.set(Flt::HP, 4000, 0.7f);
    Osc th, scream;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // The band climbs from 300 to 3500 Hz in 0.35 s, then decays from 3900 Hz towards 400 Hz,
        // so the noise seems to rush up and pass by.
        float fc = t < 0.35f ? 300 + 3200 * (t / 0.35f) : 3500 * rt::exp(-(t - 0.35f) / 0.4f) + 400;
        bp.set(Flt::BP, fc, 1.3f);
        float nz = white(r);
        // max holds the decay factor at 1 until 0.25 s; without it the exponential would begin at
        // about 2.4.
        float whoosh = bp.run(nz) * smooth(0, 0.05f, t) * rt::exp(-std::max(0.f, t - 0.25f) / 0.28f) * 2.2f;
        float hiss = hp.run(nz) * envAD(t, 0.01f, 0.2f) * 0.35f;
        float thump = th.sine(45 + 90 * rt::exp(-t / 0.04f)) * envAD(t, 0.002f, 0.09f) * 0.9f;
        float sc =
            scream.sine(1300 * rt::exp(-t / 0.9f)) * smooth(0.03f, 0.1f, t) * rt::exp(-t / 0.3f) * 0.15f;
        b[i] = whoosh + hiss + thump + sc;
    }
    return reverb(b, 0.18f);
}

// Two clicks that fall in pitch, with a short 210 Hz thud under the second at 0.11 s.
Buf sMissileEmpty() {
    Buf b(nsamp(0.3), 0.f);
    addAt(b, clickTick(2200, 3800, 0.04f, 11), 0.0, 1.0f);
    addAt(b, clickTick(1300, 2400, 0.05f, 12), 0.11, 0.9f);
    Buf th(nsamp(0.04));
    Osc o;
    for (size_t i = 0; i < th.size(); ++i) th[i] = o.sine(210) * envAD(float(i) / kRate, 0.001f, 0.008f);
    addAt(b, th, 0.11, 0.5f);
    return b;
}

Buf sUnlocked() {
    const double dur = 2.4;
    // Three equal pickup notes lead to a longer one at 0.36 s, and two more climb to the chord at
    // 1.18 s.
    std::vector<NoteAt> n = {{0, 0.1, 67, 0.6f},     {0.12, 0.1, 67, 0.6f},  {0.24, 0.1, 67, 0.6f},
                             {0.36, 0.45, 72, 0.8f}, {0.88, 0.14, 76, 0.7f}, {1.03, 0.14, 79, 0.7f}};
    for (float m : {72.f, 76.f, 79.f, 84.f}) n.push_back({1.18, 0.9, m, 0.45f});
    Buf b = sequence(Ins::Brass, n, dur, 0.01f, 0.8f, 0.008f);
    Osc o1, o2;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // Low hits under the long note and the chord start 30% sharp and settle within some 20 ms
        // steps. The comparison multiplies the bend by 0 before the hit, where the exponential
        // would be huge. The envelope gets negative times until then, so it has to give silence
        // for them.
        b[i] += 0.6f * o1.sine(98 * (1 + 0.3f * rt::exp(-(t - 0.36f) / 0.02f) * (t > 0.36f))) *
                envAD(t - 0.36f, 0.002f, 0.25f);
        b[i] += 0.7f * o2.sine(65.4f * (1 + 0.3f * rt::exp(-(t - 1.18f) / 0.02f) * (t > 1.18f))) *
                envAD(t - 1.18f, 0.002f, 0.4f);
    }
    Buf sp = sequence(
        Ins::Bell,
        {{1.18, 0.6, 96, 0.2f}, {1.3, 0.6, 100, 0.18f}, {1.42, 0.6, 103, 0.16f}, {1.54, 0.6, 108, 0.14f}},
        dur, 0.002f, 0.3f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += sp[i];
    return reverb(b, 0.3f);
}

Buf sAdSuccess() {
    const double dur = 1.2;
    Buf b(nsamp(dur), 0.f);
    for (int k = 0; k < 3; ++k) {  // three coins, each B then E
        double at = 0.13 * k;
        // Each coin sits two semitones above the one before: 83 and 88, then 85 and 90, then 87
        // and 92. The jump inside a coin stays at five semitones.
        float up = float(k) * 2;
        addAt(b, tone(Ins::Square, mtof(83 + up), 0.06, 0.002f, 0.5f, 0.005f), at, 0.35f);
        addAt(b, tone(Ins::Square, mtof(88 + up), 0.3, 0.002f, 0.12f, 0.05f), at + 0.06, 0.35f);
    }
    Buf ch = sequence(Ins::Bell, {{0.45, 0.6, 91, 0.5f}, {0.45, 0.6, 98, 0.3f}, {0.55, 0.5, 103, 0.25f}}, dur,
                      0.001f, 0.35f);
    for (size_t i = 0; i < b.size(); ++i) b[i] += ch[i];
    return reverb(b, 0.22f);
}

Buf sUseCar() {
    Buf b(nsamp(0.5), 0.f);
    addAt(b, clickTick(1800, 4000, 0.03f, 21), 0.0, 0.8f);
    // The bell enters 15 ms after the click so that the click stays audible as the attack; the
    // sine doubles it an octave higher.
    addAt(b, tone(Ins::Bell, mtof(88), 0.4, 0.002f, 0.18f, 0.05f), 0.015, 0.6f);
    addAt(b, tone(Ins::Sine, mtof(100), 0.3, 0.002f, 0.1f, 0.05f), 0.015, 0.15f);
    return b;
}

Buf sClick() {
    Buf b(nsamp(0.07), 0.f);
    Rng r(3);
    Biquad bp;
    bp.set(Flt::BP, 3000, 2.f);
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // A noise tick covers the attack of a tone that drops from 1800 Hz towards 1200 Hz.
        b[i] = bp.run(white(r)) * envAD(t, 0.0003f, 0.003f) * 2.f +
               o.sine(1200 + 600 * rt::exp(-t / 0.01f)) * envAD(t, 0.0005f, 0.012f) * 0.7f;
    }
    return b;
}

}  // namespace

// The effects above keep their oscillators, filters and seeded generators in local variables, so
// reordering these calls or adding one does not alter their random draws. The final true goes with
// the engine, the siren and the music; the first two are built by periodic so that they can repeat
// without a seam.
void genSounds(Output& out) {
    std::printf("sounds\n");
    writeSound(out, "carSound", sEngine(), -3, true);
    writeSound(out, "carExplosionFinalSound", sBoom(2.6, 4, 120, 5000, 0.6f), -3);
    writeSound(out, "carScore", sScore(), -3);
    writeSound(out, "highScoreSound", sHighScore(), -3);
    writeSound(out, "x2pickSound", sPick(2), -3);
    writeSound(out, "x3pickSound", sPick(3), -3);
    writeSound(out, "x5pickSound", sPick(5), -3);
    writeSound(out, "deathBoom", sCrash(), -3);
    writeSound(out, "siren", sSiren(), -3, true);
    writeSound(out, "shieldup", sShield(true), -3);
    writeSound(out, "shielddown", sShield(false), -3);
    writeSound(out, "shieldCarHit", sShieldHit(), -3);
    writeSound(out, "misslePick", sMissilePick(), -3);
    writeSound(out, "missleLaunch", sMissileLaunch(), -3);
    writeSound(out, "missleEmpty", sMissileEmpty(), -3);
    writeSound(out, "carUnlocked", sUnlocked(), -3);
    writeSound(out, "adSuccess", sAdSuccess(), -3);
    writeSound(out, "useCar", sUseCar(), -3);
    writeSound(out, "click", sClick(), -3);
    writeSound(out, "bgmusic", sMusic(), -6, true);
}

}  // namespace gen
