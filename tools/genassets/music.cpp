// Background music: 16 bars at 120 bpm in A minor (32 s); effect tails wrap round to the start.
#include "music.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace gen {

// Renders five separate tracks (drums, bass, lead, arp, pad) by adding short note buffers at their
// start times in seconds, then treats, mixes and folds them into one seamless loop.
Buf sMusic() {
    const double beat = 0.5, bar = 4 * beat;
    const int bars = 16;
    const double total = bars * bar, tailSec = 3.0;
    // N is the 32 s loop that is returned, T the 35 s working length. The extra 3 s catch
    // releases, echoes and reverb running past the last bar; sound beyond T is lost.
    const size_t N = nsamp(total), T = nsamp(total + tailSec);
    Buf drums(T, 0.f), bass(T, 0.f), lead(T, 0.f), arp(T, 0.f), pad(T, 0.f);
    // One generator supplies the noise for all the drums, so adding, removing or reordering a
    // single hit changes the noise of every later one, and with it the output bytes.
    Rng r(1234);

    auto kick = [&](double at, float g) {
        Buf k(nsamp(0.35));
        Osc o;
        for (size_t i = 0; i < k.size(); ++i) {
            float t = float(i) / kRate;
            // The pitch drops from 168 Hz at the start towards 48 Hz, passing about 92 Hz after 28
            // ms; tanh flattens the peaks, and a very short noise burst adds the click.
            k[i] = rt::tanh(1.5f * o.sine(48 + 120 * rt::exp(-t / 0.028f)) * envAD(t, 0.001f, 0.2f)) +
                   white(r) * envAD(t, 0.0002f, 0.002f) * 0.3f;
        }
        addAt(drums, k, at, g);
    };
    auto snare = [&](double at, float g) {
        Buf s(nsamp(0.3));
        Osc o;
        Biquad bp;
        bp.set(Flt::BP, 2200, 0.7f);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / kRate;
            s[i] = 0.5f * o.sine(190 * (1 + 0.2f * rt::exp(-t / 0.01f))) * envAD(t, 0.001f, 0.05f) +
                   bp.run(white(r)) * envAD(t, 0.001f, 0.11f) * 1.6f;
        }
        addAt(drums, s, at, g);
    };
    auto hat = [&](double at, float g, float tau) {
        // The length follows the decay, so a closed hat (0.025) takes 0.125 s and an open one
        // (0.12) takes 0.6 s.
        Buf h(nsamp(tau * 5));
        Biquad hp;
        hp.set(Flt::HP, 7500, 0.7f);
        for (size_t i = 0; i < h.size(); ++i) h[i] = hp.run(white(r)) * envAD(float(i) / kRate, 0.0005f, tau);
        addAt(drums, h, at, g);
    };
    auto crash = [&](double at, float g) {
        Buf c(nsamp(1.8));
        Biquad hp;
        hp.set(Flt::HP, 4500, 0.7f);
        for (size_t i = 0; i < c.size(); ++i) c[i] = hp.run(white(r)) * envAD(float(i) / kRate, 0.001f, 0.6f);
        addAt(drums, c, at, g);
    };

    struct Chord {
        float root;
        std::array<float, 3> tri;
    };
    // MIDI note numbers. The triads are inverted to stay within 65..76, so the pad and arpeggio
    // move by small steps between chords; the roots are used by the bass alone.
    const Chord Am{45, {69, 72, 76}}, F{41, {65, 69, 72}}, C{48, {67, 72, 76}}, G{43, {67, 71, 74}},
        Em{40, {67, 71, 76}}, Dm{38, {65, 69, 74}}, E{40, {68, 71, 76}};
    // One chord per bar. The closing E major contains G sharp (68), which pulls back to the A
    // minor of bar 0 when the loop restarts.
    const Chord prog[bars] = {Am, F, C, G, Am, F, C, G, F, G, Em, Am, Dm, F, G, E};

    // Lead melody: (bar, beat in bar, length in beats, midi).
    struct Mel {
        // A bar index from 0, multiplied later by the outer `bar`, which is a length in seconds.
        int bar;
        double at, len;
        float m;
    };
    std::vector<Mel> mel;
    auto phrase = [&](int b, std::initializer_list<std::array<double, 3>> notes) {
        for (auto& n : notes) mel.push_back({b, n[0], n[1], float(n[2])});
    };
    auto motifA = [&](int b) {
        phrase(b, {{0, .5, 69}, {.5, .5, 72}, {1, .5, 76}, {1.5, 1, 81}, {2.5, .5, 79}, {3, 1, 76}});
    };
    motifA(0);
    phrase(1, {{0, .75, 77}, {.75, .25, 76}, {1, .5, 72}, {1.5, .5, 69}, {2, 1.5, 72}});
    phrase(2, {{0, .5, 67}, {.5, .5, 72}, {1, .5, 76}, {1.5, 1, 79}, {2.5, .5, 81}, {3, 1, 79}});
    phrase(3, {{0, .5, 74}, {.5, .5, 79}, {1, 1, 71}, {2, .5, 74}, {2.5, .5, 71}, {3, 1, 67}});
    motifA(4);
    phrase(5, {{0, .5, 77}, {.5, .5, 81}, {1, 1, 84}, {2, .5, 81}, {2.5, .5, 77}, {3, 1, 81}});
    phrase(6, {{0, .5, 79}, {.5, .5, 76}, {1, .5, 72}, {1.5, .5, 76}, {2, 1, 79}, {3, 1, 84}});
    phrase(7, {{0, 1.5, 83}, {1.5, .5, 81}, {2, .5, 79}, {2.5, .5, 74}, {3, 1, 71}});
    phrase(
        8,
        {{0, .5, 84}, {.5, .5, 81}, {1, .5, 77}, {1.5, .5, 81}, {2, .75, 84}, {2.75, .25, 86}, {3, 1, 84}});
    phrase(
        9,
        {{0, .5, 83}, {.5, .5, 79}, {1, .5, 74}, {1.5, .5, 79}, {2, .75, 83}, {2.75, .25, 84}, {3, 1, 83}});
    phrase(10,
           {{0, .5, 79}, {.5, .5, 76}, {1, .5, 71}, {1.5, .5, 76}, {2, .5, 79}, {2.5, .5, 83}, {3, 1, 88}});
    phrase(11, {{0, 1, 84}, {1, .5, 83}, {1.5, 1.5, 81}, {3, 1, 76}});
    phrase(12, {{0, .5, 74}, {.5, .5, 77}, {1, .5, 81}, {1.5, 1, 86}, {2.5, .5, 84}, {3, 1, 81}});
    phrase(13, {{0, .5, 84}, {.5, .5, 81}, {1, .5, 77}, {1.5, 1, 84}, {2.5, .5, 86}, {3, 1, 84}});
    phrase(14, {{0, .5, 86}, {.5, .5, 83}, {1, .5, 79}, {1.5, .5, 83}, {2, 1, 86}, {3, 1, 88}});
    phrase(15, {{0, 1, 80}, {1, 1, 83}, {2, .5, 88}, {2.5, .5, 86}, {3, .5, 83}, {3.5, .5, 80}});

    for (int b = 0; b < bars; ++b) {
        double t0 = b * bar;
        const Chord& ch = prog[b];
        // Drums: four on the floor, backbeat snare, off-beat hats, fills at the end of each half.
        for (int q = 0; q < 4; ++q) kick(t0 + q * beat, 0.85f);
        snare(t0 + 1 * beat, 0.55f);
        bool fill = (b % 8 == 7);
        if (fill) {
            // The fill replaces the last backbeat with four snares 0.125 s apart, rising in gain
            // from 0.28 to 0.52.
            for (int s = 0; s < 4; ++s) snare(t0 + 3 * beat + s * beat / 4, 0.28f + 0.08f * float(s));
        } else {
            snare(t0 + 3 * beat, 0.55f);
        }
        for (int e = 0; e < 8; ++e) {
            double at = t0 + e * beat / 2;
            bool open = (e == 7 && b % 2 == 1);
            hat(at + beat / 2 * 0, e % 2 ? 0.2f : 0.1f, open ? 0.12f : 0.025f);
            // The second half adds quiet hats between the eighths, making a run of sixteenths.
            if (b >= 8) hat(at + beat / 4, 0.06f, 0.02f);
        }
        if (b % 8 == 0) crash(t0, 0.28f);
        // Bass: driving octave eighths.
        for (int e = 0; e < 8; ++e) {
            float m = ch.root + ((e % 2) ? 12.f : 0.f);
            double at = t0 + e * beat / 2;
            Buf n(nsamp(0.26));
            Osc o1, o2;
            Biquad lp;
            float f = mtof(m);
            for (size_t i = 0; i < n.size(); ++i) {
                float t = float(i) / kRate;
                // The cutoff is recomputed for each sample, falling from 1760 Hz towards 260 Hz to
                // give each note a plucked start.
                lp.set(Flt::LP, 260 + 1500 * rt::exp(-t / 0.06f), 1.3f);
                // The fade reaches zero at 0.25 s, exactly when the next eighth begins, so notes
                // neither overlap nor end in a click.
                float e2 = envAD(t, 0.003f, 0.25f) * (1 - smooth(0.2f, 0.25f, t));
                n[i] = lp.run(0.6f * o1.saw(f) + 0.5f * o2.square(f * 0.5f, 0.5)) * e2;
            }
            addAt(bass, n, at, 0.5f);
        }
        // Pad: soft saw chord for the whole bar.
        for (float m : ch.tri) {
            Buf n(nsamp(bar + 0.3));
            Osc o1, o2;
            Biquad lp;
            lp.set(Flt::LP, 1100, 0.7f);
            float f = mtof(m - 12);
            for (size_t i = 0; i < n.size(); ++i) {
                float t = float(i) / kRate;
                // The fade-out runs from 1.95 s to 2.3 s, over the next chord's 0.25 s rise, so
                // the chords crossfade without a gap.
                float e2 = smooth(0, 0.25f, t) * (1 - smooth(float(bar) - 0.05f, float(bar) + 0.3f, t));
                // Two saws 0.3% either side of the note beat slowly against each other: about 1.3
                // Hz at 220 Hz.
                n[i] = lp.run(0.5f * o1.saw(f * 0.997f) + 0.5f * o2.saw(f * 1.003f)) * e2;
            }
            addAt(pad, n, t0, 0.12f);
        }
        // Arpeggio in sixteenths, from bar 5 on.
        if (b >= 4) {
            const int pat[16] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 2, 1, 3};
            for (int s = 0; s < 16; ++s) {
                int k = pat[s];
                // Index 3 stands for the lowest chord note one octave above index 0. A minor
                // therefore gives 81, 84, 88 and 93.
                float m = k < 3 ? ch.tri[size_t(k)] + 12 : ch.tri[0] + 24;
                Buf n = tone(Ins::Pulse, mtof(m), 0.09, 0.002f, 0.06f, 0.02f);
                addAt(arp, n, t0 + s * beat / 4, b >= 8 ? 0.16f : 0.11f);
            }
        }
    }
    for (auto& m : mel) {
        // Holding 92% of the written length separates repeated notes: one beat sounds for 0.46 s
        // of its 0.5 s, before the release.
        double at = m.bar * bar + m.at * beat, len = m.len * beat * 0.92;
        addAt(lead, tone(Ins::Square, mtof(m.m), len, 0.008f, 1.2f, 0.06f, 0.005f), at, 0.4f);
        addAt(lead, tone(Ins::Sine, mtof(m.m + 12), len, 0.01f, 0.4f, 0.06f, 0.005f), at, 0.05f);
    }
    Biquad llp;
    llp.set(Flt::LP, 4200, 0.7f);
    for (auto& v : lead) v = llp.run(v);
    // Delays are in step with the tempo: 0.375 s is three sixteenths, and the arpeggio's 0.25 s is
    // one eighth. The lead is filtered first, so its echoes are equally soft.
    echo(lead, 0.375, 0.32f, 0.3f);
    echo(arp, 0.25, 0.25f, 0.25f);

    Buf mixb(T, 0.f);
    for (size_t i = 0; i < T; ++i) mixb[i] = drums[i] * 0.8f + bass[i] + lead[i] + arp[i] + pad[i];
    Buf wet = reverb(mixb, 0.12f);
    // Limits samples to -1..1, but the tail added below can push the opening seconds past that, so
    // the result still needs its level set by the caller.
    for (auto& v : wet) v = rt::tanh(v * 1.1f);
    Buf out(wet.begin(), wet.begin() + long(N));
    // Reads wet up to T, so the reverb must return at least that many samples. Sample N lands on
    // sample 0, and a sound at 32.5 s is heard at 0.5 s.
    for (size_t i = N; i < T; ++i) out[i - N] += wet[i];  // tails of the last bar continue into the first
    return out;
}

}  // namespace gen
