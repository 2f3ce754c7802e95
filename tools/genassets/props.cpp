// Everything on the road that is not a car: the rocket, pickups and icons, the shield orb, the
// explosion frames and the road tile.
#include "props.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster.h"

namespace gen {

// Rocket

// Rocket with its nose along -y in local space (sprite 48x160: body 10..118, flame below);
// placed at `at` (the local point (24,80)), turned by `ang` and scaled by `sc`.
void drawRocket(Canvas& cv, V2 at, float ang, float sc, bool flame) {
    auto toL = [=](V2 p) { return rot(p - at, -ang) / sc + V2{24, 80}; };
    auto wrap = [=](auto f) { return [=](V2 p) { return f(toL(p)) * sc; }; };
    auto bodyL = [](V2 q) {
        float tube = sdBox(q, {24, 72}, {10.5f, 36}, 3);
        float nose = sdEllipse(q, {24, 40}, {10.5f, 30});
        nose = std::max(nose, q.y - 42);
        return std::min(tube, nose);
    };
    auto finL = [](V2 q) {
        Poly f1{{15, 82}, {4, 106}, {4, 114}, {15, 106}};
        Poly f2{{33, 82}, {44, 106}, {44, 114}, {33, 106}};
        return std::min(sdPoly(f1, q), sdPoly(f2, q)) - 1.2f;
    };
    auto body = wrap(bodyL);
    auto fin = wrap(finL);
    auto nozzle = wrap([](V2 q) { return sdBox(q, {24, 111}, {7, 4}, 1.5f); });
    auto sgrad = [&](auto& f, V2 p) { return gradient(f, p); };
    if (flame) {
        auto fl = wrap([](V2 q) { return sdEllipse(q, {24, 128}, {7.5f, 26}); });
        fillSoft(
            cv, [&](V2 p) { return fl(p) - 2; }, Col{1, 0.55f, 0.1f, 0.5f}, 8);
        fill(cv, fl, [&](V2 p) {
            V2 q = toL(p);
            float t = clamp01((q.y - 112) / 42);
            float n = fbm(V2{q.x * 0.3f, q.y * 0.12f}, 3, 0, 4242);
            Col c = t < 0.35f ? mixRgb(hex(0xffffff), hex(0xfff070), t / 0.35f)
                              : mixRgb(hex(0xffb020), hex(0xff3d00), smooth(0.35f, 1.f, t));
            return withA(c, (1 - smooth(0.5f, 1.f, t + 0.25f * (n - 0.5f))) * 1.0f);
        });
        auto core = wrap([](V2 q) { return sdEllipse(q, {24, 121}, {3.5f, 11}); });
        fillSoft(cv, core, Col{1, 1, 0.95f, 0.9f}, 2);
    }
    fill(cv, fin, [&](V2 p) { return bevelShade(hex(0xe8262b), fin(p), sgrad(fin, p), 3, 0.8f, 12); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(fin(p)) - 0.6f * sc; }, hex(0x2a0b0c));
    fill(cv, nozzle,
         [&](V2 p) { return bevelShade(hex(0x50545c), nozzle(p), sgrad(nozzle, p), 2, 0.8f, 10); });
    fill(cv, body, [&](V2 p) {
        V2 q = toL(p);
        Col c = hex(0xeef0f4);
        if (q.y < 36) c = hex(0xe8262b);
        c = lay(c, hex(0x2c2f36), std::fabs(q.y - 36) - 0.8f);
        c = lay(c, hex(0xe8262b), std::fabs(q.y - 98) - 2.5f);
        return bevelShade(c, body(p), sgrad(body, p), 7 * sc, 0.9f, 14);
    });
    auto win = wrap([](V2 q) { return sdCircle(q, {24, 56}, 4.5f); });
    fill(cv, win, [&](V2 p) { return bevelShade(hex(0x3db8ff), win(p), sgrad(win, p), 3 * sc, 1.2f, 10); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(win(p)) - 0.9f * sc; }, hex(0x50545c));
    fillCol(
        cv, [&](V2 p) { return std::fabs(body(p)) - 0.7f * sc; }, hex(0x1d1f25));
}

void genRocket(Output& out) {
    Canvas cv(48, 160, 4);
    drawRocket(cv, {24, 80}, 0, 1, true);
    save(out, cv, "rocket");
}

// ---------------------------------------------------------------------------------------------
// Pickups and icons

Poly shieldPoly(V2 c, float s) {
    Poly p;
    const int n = 24;
    p.push_back({c.x, c.y - s * 0.98f});
    p.push_back({c.x + s * 0.42f, c.y - s * 0.88f});
    p.push_back({c.x + s * 0.78f, c.y - s * 0.68f});
    for (int i = 0; i <= n; ++i) {  // right flank curving to the point
        float t = float(i) / float(n);
        V2 a{c.x + s * 0.78f, c.y - s * 0.68f}, ctl{c.x + s * 0.8f, c.y + s * 0.45f}, b{c.x, c.y + s * 1.0f};
        float u = 1 - t;
        p.push_back(a * (u * u) + ctl * (2 * u * t) + b * (t * t));
    }
    for (int i = n - 1; i >= 0; --i) {
        float t = float(i) / float(n);
        V2 a{c.x - s * 0.78f, c.y - s * 0.68f}, ctl{c.x - s * 0.8f, c.y + s * 0.45f}, b{c.x, c.y + s * 1.0f};
        float u = 1 - t;
        p.push_back(a * (u * u) + ctl * (2 * u * t) + b * (t * t));
    }
    p.push_back({c.x - s * 0.42f, c.y - s * 0.88f});
    return p;
}

namespace {

// Round glowing token with a white symbol.
void drawToken(Canvas& cv, Col light, Col dark, const std::function<float(V2)>& sym,
               const std::function<void(Canvas&)>& extra = nullptr) {
    V2 c{80, 80};
    paintAll(cv, [&](V2 p) {
        float r = len(p - c);
        float a = 0.75f * rt::exp(-rt::pow(std::max(r - 58, 0.f) / 10.f, 2.f)) * (1 - smooth(74, 80, r));
        return withA(light, a);
    });
    auto coin = [&](V2 p) { return sdCircle(p, c, 62); };
    fill(cv, coin, [&](V2 p) {
        Col col = mixRgb(lift(light, 0.15f), dark, clamp01((p.y - 20) / 120));
        return bevelShade(col, coin(p), gradient(coin, p), 12, 0.9f, 18);
    });
    auto inner = [&](V2 p) { return sdCircle(p, c, 49); };
    fill(cv, inner, [&](V2 p) {
        Col col = mixRgb(dark, light, clamp01((p.y - 35) / 90));
        float k = 0.8f + 0.2f * smooth(0, 8, -inner(p));
        return shade(col, k);
    });
    fillCol(
        cv, [&](V2 p) { return std::fabs(inner(p)) - 1.2f; }, withA(lift(light, 0.35f), 0.9f));
    fillCol(
        cv, [&](V2 p) { return std::fabs(coin(p)) - 1.2f; }, shade(dark, 0.45f));
    fillSoft(
        cv,
        [&](V2 p) {
            return sym(p - V2{2.5f, 3.5f}) - 2.5f;
        },
        Col{0, 0, 0, 0.4f}, 2.5f);
    fillCol(
        cv, [&](V2 p) { return sym(p) - 3.2f; }, shade(dark, 0.45f));
    fill(cv, sym, [&](V2 p) {
        return mixRgb(hex(0xffffff), mix(hex(0xffffff), light, 0.35f), clamp01((p.y - 50) / 60));
    });
    if (extra) extra(cv);
    // Gloss across the top of the coin.
    paintAll(cv, [&](V2 p) {
        float d = std::max(coin(p) + 3, sdEllipse(p, {80, 44}, {46, 26}));
        return Col{1, 1, 1, 0.22f * cov(d) * smooth(70, 20, p.y)};
    });
}

}  // namespace

void genPickups(Output& out, const Font& font) {
    std::printf("pickups\n");
    auto textSym = [&](const char* t) {
        auto s = std::make_shared<Shape>(textShape(font, t, 68, 70, 0.08f, -2));
        s->centreAt({80, 80});
        return std::function<float(V2)>([s](V2 p) { return sdShape(*s, p); });
    };
    {
        Canvas cv(160, 160, 3);
        drawToken(cv, hex(0xffc21a), hex(0xe0600a), textSym("x2"));
        save(out, cv, "pick2x");
    }
    {
        Canvas cv(160, 160, 3);
        drawToken(cv, hex(0xf04cff), hex(0x7a16b0), textSym("x3"));
        save(out, cv, "pick3x");
    }
    {
        Canvas cv(160, 160, 3);
        auto sp = std::make_shared<Poly>(shieldPoly({80, 80}, 34));
        drawToken(
            cv, hex(0x36dcff), hex(0x0a5fd0), [sp](V2 p) { return sdPoly(*sp, p) - 1; },
            [sp](Canvas& c) {
                auto in = std::make_shared<Poly>(shieldPoly({80, 80}, 24));
                fill(
                    c, [in](V2 p) { return std::max(sdPoly(*in, p), p.x - 80); },
                    [](V2) { return hex(0x8fe9ff); });
            });
        save(out, cv, "pickshield");
    }
    {
        Canvas cv(160, 160, 3);
        auto sym = [](V2 p) {
            V2 q = rot(p - V2{80, 80}, -kPi / 4) + V2{0, 0};
            float body = sdBox(q, {0, 6}, {9, 20}, 3);
            float nose = std::max(sdEllipse(q, {0, -14}, {9, 22}), q.y + 12);
            nose = std::max(sdEllipse(q, {0, -12}, {9, 24}), q.y - 4);
            float r = std::min(body, nose);
            Poly f1{{-9, 8}, {-19, 28}, {-19, 32}, {-9, 26}}, f2{{9, 8}, {19, 28}, {19, 32}, {9, 26}};
            r = std::min(r, std::min(sdPoly(f1, q), sdPoly(f2, q)) - 1);
            r = std::max(r, -sdCircle(q, {0, -6}, 4.5f));
            return r;
        };
        drawToken(cv, hex(0xff6a4d), hex(0xb3161c), sym, [](Canvas& c) {
            auto fl = [](V2 p) {
                V2 q = rot(p - V2{80, 80}, -kPi / 4);
                return sdEllipse(q, {0, 38}, {6, 11});
            };
            fillSoft(c, fl, Col{1, 0.85f, 0.2f, 1}, 1.5f);
            fillSoft(
                c, [fl](V2 p) { return fl(p) + 3; }, Col{1, 1, 0.9f, 1}, 1.5f);
        });
        save(out, cv, "pickrocket");
    }
}

void genShieldOrb(Output& out) {
    Canvas cv(256, 256, 2);
    V2 c{128, 128};
    const float R = 116;
    paintAll(cv, [&](V2 p) {
        V2 q = p - c;
        float r = len(q) / R;
        Col col = hex(0x4fe6ff);
        float a;
        if (r < 1) {
            a = 0.10f + 0.55f * rt::pow(r, 5.f);
            // Faint hexagonal cells, stronger towards the rim.
            V2 h = q / 18.f;
            V2 hq{h.x * 1.1547f, h.y + h.x * 0.57735f};
            V2 fi{fract(hq.x), fract(hq.y)};
            float e = std::min({fi.x, fi.y, 1 - fi.x, 1 - fi.y, std::fabs(fi.x - fi.y)});
            a += 0.12f * (1 - smooth(0.0f, 0.06f, e)) * smooth(0.3f, 0.95f, r);
        } else {
            a = 0.5f * rt::exp(-rt::pow((r - 1) * R / 5.f, 2.f));
        }
        a *= 1 - smooth(124, 128, len(q));
        return withA(col, clamp01(a));
    });
    fillCol(
        cv, [&](V2 p) { return std::fabs(len(p - c) - R) - 1.4f; }, Col{0.75f, 0.98f, 1, 0.85f});
    fillSoft(
        cv, [&](V2 p) { return sdArc(p, c, R - 14, -2.35f, 0.55f, 6); }, Col{1, 1, 1, 0.55f}, 4);
    fillSoft(
        cv,
        [&](V2 p) {
            return sdEllipse(p, {78, 70}, {14, 8});
        },
        Col{1, 1, 1, 0.6f}, 5);
    fillSoft(
        cv, [&](V2 p) { return sdArc(p, c, R - 12, 0.8f, 0.35f, 3); }, Col{1, 1, 1, 0.3f}, 3);
    save(out, cv, "shieldOrb");
}

// ---------------------------------------------------------------------------------------------
// Explosion frames

void genExplosions(Output& out) {
    std::printf("explosion\n");
    const float fireR[] = {38, 64, 88, 102, 106, 108, 108, 108};
    const float fireA[] = {1, 1, 0.95f, 0.8f, 0.5f, 0.22f, 0.07f, 0};
    const float smokeR[] = {20, 46, 74, 92, 104, 112, 118, 122};
    const float smokeA[] = {0, 0.25f, 0.5f, 0.72f, 0.8f, 0.62f, 0.38f, 0.16f};
    V2 c{128, 128};
    Rng rng(2024);
    struct Puff {
        V2 off;
        float r;
    };
    std::vector<Puff> puffs;
    for (int i = 0; i < 9; ++i) {
        float a = float(i) / 9.f * 2 * kPi + rng.range(-0.3f, 0.3f);
        puffs.push_back({V2{rt::cos(a), rt::sin(a)} * rng.range(0.35f, 0.55f), rng.range(0.42f, 0.58f)});
    }
    puffs.push_back({{0, 0}, 0.6f});
    std::vector<std::pair<float, float>> sparks;  // angle, speed factor
    for (int i = 0; i < 11; ++i)
        sparks.push_back({float(i) / 11.f * 2 * kPi + rng.range(-0.25f, 0.25f), rng.range(0.5f, 1.15f)});
    for (int f = 0; f < 8; ++f) {
        Canvas cv(256, 256, 2);
        float t = float(f) / 7.f;
        // Smoke.
        if (smokeA[f] > 0) {
            paintAll(cv, [&](V2 p) {
                float dens = 0;
                for (auto& pf : puffs) {
                    V2 pc = c + pf.off * smokeR[f] + V2{0, -t * 14};
                    float r = pf.r * smokeR[f];
                    float d = len(p - pc) / r;
                    dens = std::max(dens, 1 - smooth(0.7f, 1.0f, d));
                }
                float n = fbm((p - c) * 0.035f + V2{t * 2, t}, 4, 0, 900);
                dens *= smooth(0.2f, 0.6f, n + 0.25f * dens);
                float lit = clamp01(0.5f + 0.5f * dot(norm(p - c), V2{-0.6f, -0.8f}));
                Col col = mixRgb(hex(0x242226), hex(0x6a6670), lit * 0.7f + 0.3f * n);
                float edge = 1 - smooth(118, 127, len(p - c));
                return withA(col, clamp01(dens * smokeA[f] * 1.3f) * edge);
            });
        }
        // Shock ring.
        if (f >= 1 && f <= 2) {
            float rr = 74 + float(f) * 14;
            float a = 0.22f * (1 - float(f - 1) / 2.f);
            paintAll(cv, [&](V2 p) {
                float d = std::fabs(len(p - c) - rr);
                return Col{1, 0.92f, 0.75f, a * rt::exp(-d * d / 30.f)};
            });
        }
        // Fireball: turbulent heat cooling from white through orange to dark red.
        if (fireA[f] > 0) {
            paintAll(cv, [&](V2 p) {
                V2 q = p - c;
                float r = len(q);
                float n = fbm(q * 0.028f + V2{float(f) * 0.7f, 0}, 5, 0, 333);
                float n2 = fbm(q * 0.065f + V2{0, float(f) * 0.9f}, 4, 0, 334);
                float R = fireR[f] * (0.74f + 0.5f * n);
                float heat = clamp01(1 - r / R);
                heat = rt::pow(heat, 0.65f) * (0.5f + 0.95f * n2);
                float h = clamp01(heat * (1.25f - t * 0.95f));
                Col col;
                if (h > 0.78f)
                    col = mixRgb(hex(0xfff1a8), hex(0xffffff), (h - 0.78f) / 0.22f);
                else if (h > 0.5f)
                    col = mixRgb(hex(0xffa01c), hex(0xfff1a8), (h - 0.5f) / 0.28f);
                else if (h > 0.25f)
                    col = mixRgb(hex(0xe2380a), hex(0xffa01c), (h - 0.25f) / 0.25f);
                else
                    col = mixRgb(hex(0x4a0c06), hex(0xe2380a), h / 0.25f);
                float a = smooth(0.0f, 0.12f, heat) * fireA[f];
                a *= 1 - smooth(118, 127, r);
                return withA(col, a);
            });
            if (f == 0)
                fillSoft(
                    cv, [&](V2 p) { return len(p - c) - 14; }, Col{1, 1, 0.95f, 0.95f}, 12);
        }
        // Glowing sparks flying out.
        if (f >= 1 && f <= 5) {
            for (auto& [a, sp] : sparks) {
                V2 d{rt::cos(a), rt::sin(a)};
                float r1 = std::min((40 + 95 * std::sqrt(t / 0.71f)) * sp, 116.f);
                float rad = 3.4f * (1.2f - t) * (0.6f + 0.4f * sp);
                float alpha = 1 - float(f - 1) / 5.f;
                V2 hp = c + d * r1, tl = c + d * (r1 - 6 * sp);
                fillSoft(
                    cv, [&](V2 p) { return sdSeg(p, tl, hp) - rad; }, Col{1, 0.55f, 0.1f, 0.5f * alpha}, 4);
                fillSoft(
                    cv, [&](V2 p) { return sdSeg(p, tl, hp) - rad * 0.6f; }, Col{1, 0.95f, 0.6f, alpha},
                    1.2f);
            }
        }
        save(out, cv, "explosion_" + std::to_string(f));
    }
    {  // Spark: the shards that fly where two cars meet, round a white-hot point.
        Canvas cv(128, 128, 3);
        const V2 sc{64, 64};
        Rng r(515);
        std::vector<Poly> shards;
        for (int i = 0; i < 10; ++i) {
            const float a = float(i) / 10.f * 2 * kPi + r.range(-0.2f, 0.2f);
            const V2 d{rt::cos(a), rt::sin(a)}, n{-d.y, d.x};
            const float r0 = r.range(9, 15), r1 = r.range(i % 2 ? 36.f : 48.f, i % 2 ? 46.f : 60.f);
            const float w = r.range(3.f, 5.5f), mid = r.range(0.3f, 0.45f);
            // A splinter: narrow at the core, widest a third of the way out, sharp at its tip.
            const V2 m = sc + d * (r0 + (r1 - r0) * mid);
            shards.push_back({sc + d * r0, m + n * w, sc + d * r1, m - n * w * 0.7f});
        }
        auto sd = [&](V2 p) {
            float m = 1e9f;
            for (const Poly& sh : shards) m = std::min(m, sdPoly(sh, p));
            return m;
        };
        paintAll(cv, [&](V2 p) {
            const float d = len(p - sc);
            return Col{1, 0.78f, 0.4f, 0.5f * rt::exp(-d * d / 260.f)};
        });
        fillSoft(
            cv, [&](V2 p) { return sd(p) - 2.5f; }, Col{1, 0.5f, 0.1f, 0.45f}, 3);
        fill(cv, sd,
             [&](V2 p) { return mixRgb(hex(0xfffbe6), hex(0xff9a22), clamp01((len(p - sc) - 12) / 46)); });
        fillSoft(
            cv, [&](V2 p) { return len(p - sc) - 7; }, Col{1, 1, 0.96f, 1}, 4);
        save(out, cv, "spark");
    }
}

// ---------------------------------------------------------------------------------------------
// Road tile: 512x128 = 8x2 world units at 64 px a unit, x = 0 at pixel 256. Four of them stand for
// one 8-unit copy of the road's texture (the scene says so), so the picture is a quarter of the
// size it used to be. Asphalt to |x| = 2.5, a red and white kerb to 2.64, the verge beyond: the
// cars stay on the asphalt (the traffic spawns within |x| <= 2, the car is held within 2.2) and the
// kerb and verge show at the edges of a portrait screen.

namespace {

constexpr float kTilePx = 64;  // pixels per world unit of the road tile and the roadside
constexpr float kRoadHalf = 2.5f, kKerbOut = 2.64f;

// Grass: colour noise that tiles every 128 px, mowing bands and a few flowers.
Col grass(V2 p, uint32_t seed) {
    float n = fbm(p / 32.f, 4, 4, seed);
    Col c = mixRgb(hex(0x3c8f35), hex(0x5cb848), n);
    float stripe = std::fmod(p.y + 32, 128.f) < 64 ? 1.0f : 0.93f;  // mowing bands
    c = shade(c, stripe);
    float cell = 32;
    int ci = int(std::floor(p.x / cell)), cj = ((int(std::floor(p.y / cell)) % 4) + 4) % 4;
    float h = hash2(ci, cj, seed + 1);
    V2 fc{(float(ci) + 0.2f + 0.6f * hash2(ci, cj, seed + 2)) * cell, (float(cj) + 0.2f + 0.6f * h) * cell};
    float fd = len(V2{p.x, std::fmod(p.y, 128.f)} - fc);
    if (h > 0.7f && fd < 2.2f) c = mixRgb(c, h > 0.85f ? hex(0xfff27a) : hex(0xffffff), cov(fd - 1.6f));
    return c;
}

}  // namespace

void genRoad(Output& out) {
    Canvas cv(512, 128, 2);
    paintAll(cv, [](V2 p) {
        const float y = p.y;
        const float u = (p.x - 256) / kTilePx;  // world x
        const float a = std::fabs(u);
        Col c;
        if (a >= kKerbOut) {
            c = grass(p, 11);
            c = shade(c, 0.78f + 0.22f * smooth(0, 0.18f, a - kKerbOut));  // darker beside the kerb
        } else if (a >= kRoadHalf) {
            // Red and white kerb blocks, half a unit long.
            bool red = int(std::floor((y + 16) / 32.f)) % 2 == 0;
            c = red ? hex(0xd93636) : hex(0xf2f2f2);
            float t = (a - kRoadHalf) / (kKerbOut - kRoadHalf);  // 0 at the road, 1 at the grass
            c = shade(c, 0.8f + 0.25f * rt::sin(t * kPi));
            float seam = std::fmod(y + 16, 32.f);
            c = shade(c, 1 - 0.25f * (1 - smooth(0, 1.2f, std::min(seam, 32 - seam))));
        } else {
            float n = fbm(V2{p.x, y} / 64.f, 4, 2, 21);
            c = mixRgb(hex(0x363940), hex(0x44474f), n);
            // Darker tyre tracks in the middle of each lane (lanes 1.25 units wide).
            float lane = std::fmod(u + kRoadHalf, 1.25f);
            float track = rt::exp(-rt::pow((lane - 0.38f) / 0.11f, 2.f)) +
                          rt::exp(-rt::pow((lane - 0.87f) / 0.11f, 2.f));
            c = shade(c, 1 - 0.06f * track);
            // Edge lines.
            float e = (std::fabs(a - 2.36f) - 0.05f) * kTilePx;
            c = mixRgb(c, hex(0xf4f4f0), cov(e) * 0.9f);
            // Dashed lane dividers: one-unit dashes every two units.
            for (float lx : {-1.25f, 0.f, 1.25f}) {
                float dd = sdBox(V2{p.x, y}, {256 + lx * kTilePx, 64}, {3, 32}, 3);
                c = mixRgb(c, hex(0xf4f4f0), cov(dd) * 0.9f);
            }
            // Slight shadow along the kerb.
            c = shade(c, 0.84f + 0.16f * smooth(0, 0.1f, kRoadHalf - a));
        }
        c.a = 1;
        return c;
    });
    save(out, cv, "road");
}

// Roadside: what stands on the verge, drawn over the road tile and under everything on the road,
// one strip a side (roadside_left, roadside_right): 96x256 = 1.5 x 4 units from |x| = 2.45 outwards.
// Street lamps lean over the kerb and trees stand behind them; the strips scroll a little faster than
// the road, as tall things near the eye do.
void genRoadside(Output& out) {
    for (int side = 0; side < 2; ++side) {
        Canvas cv(96, 256, 3);
        // Local x grows away from the road: pixel column of a local x (0 = |x| 2.45).
        auto px = [side](float d) { return side ? d * kTilePx : 96 - d * kTilePx; };
        const uint32_t seed = 40 + uint32_t(side) * 10;
        // Trees: round canopies that wrap across the tile's top and bottom edges.
        Rng rng(seed);
        struct Tree {
            float d, y, r;
        };
        std::vector<Tree> trees;
        for (int k = 0; k < 3; ++k) {
            float y = (float(k) + 0.25f + 0.5f * rng.uni()) * 256.f / 3.f + (side ? 40.f : 0.f);
            trees.push_back(
                {0.6f + 0.2f * rng.uni(), std::fmod(y, 256.f), (0.4f + 0.12f * rng.uni()) * kTilePx});
        }
        for (const Tree& t : trees)
            for (float dy : {-256.f, 0.f, 256.f}) {
                V2 c{px(t.d), t.y + dy};
                fillSoft(
                    cv,
                    [&](V2 p) {
                        return sdCircle(p, c + V2{side ? 6.f : -6.f, 8}, t.r);
                    },
                    Col{0, 0.05f, 0, 0.45f}, 8);  // shadow on the grass
                fill(
                    cv, [&](V2 p) { return sdCircle(p, c, t.r) + 2.5f * fbm(p / 6.f, 2, 0, seed + 3); },
                    [&](V2 p) {
                        V2 q = (p - c) / t.r;
                        float lit = clamp01(0.55f - 0.45f * (q.x * (side ? 0.6f : -0.6f) + q.y * 0.8f));
                        float n = fbm(p / 7.f, 3, 0, seed + 4);
                        Col k = mixRgb(hex(0x1f5a23), hex(0x5fae3e), clamp01(lit * 0.8f + n * 0.4f));
                        return k;
                    });
            }
        // Street lamps every two units: a post on the verge, an arm over the kerb, a lit head.
        for (float y0 : {64.f, 192.f}) {
            V2 base{px(0.5f), y0};
            V2 head{px(0.12f), y0};
            fillSoft(
                cv, [&](V2 p) { return sdCircle(p, head, 10); }, Col{1, 0.95f, 0.7f, 0.35f}, 10);
            fillCol(
                cv, [&](V2 p) { return sdSeg(p, base, head) - 2.2f; }, hex(0x9aa0a8));
            fillCol(
                cv, [&](V2 p) { return sdCircle(p, base, 5); }, hex(0x5e646c));
            fillCol(
                cv,
                [&](V2 p) {
                    return sdBox(p, head, {6, 4}, 3);
                },
                hex(0xd8dce2));
            fillCol(
                cv,
                [&](V2 p) {
                    return sdBox(p, head, {3.5f, 2}, 2);
                },
                hex(0xfff6c8));
        }
        save(out, cv, side ? "roadside_right" : "roadside_left");
    }
}

// The daily road's ghost: a dashed glowing ring around a car (128 x 256 in its own sprite, so the ring's
// 160 x 288 leaves 16 pixels all round) and a small BEST tag. Both white and grey, for the game to tint.
void genGhostMarks(Output& out, const Font& font) {
    std::printf("ghost\n");
    {
        Canvas cv(160, 288, 3);
        const V2 c{80, 144};
        auto edge = [c](V2 p) { return sdBox(p, c, {58, 128}, 36); };
        auto ring = [edge](V2 p) { return std::fabs(edge(p)) - 5.5f; };
        // Dashes: twenty around the ring, by the angle about the middle (the long sides stretched).
        auto dash = [c](V2 p) {
            const float a = std::atan2(p.y - c.y, (p.x - c.x) * 2.2f);
            return (std::cos(a * 20) - 0.25f) * -6.0f;
        };
        paintAll(cv, [&](V2 p) {
            const float d = std::max(std::fabs(edge(p)) - 2.0f, 0.0f);
            return Col{1, 1, 1, 0.7f * rt::exp(-d / 5.0f)};
        });
        fillCol(
            cv, [&](V2 p) { return std::max(ring(p), dash(p)); }, Col{1, 1, 1, 1});
        save(out, cv, "ghostRing");
    }
    {
        Canvas cv(128, 56, 3);
        auto pill = [](V2 p) { return sdBox(p, {64, 28}, {60, 24}, 24); };
        fillCol(cv, pill, Col{1, 1, 1, 1});
        fillCol(
            cv, [&](V2 p) { return std::fabs(pill(p)) - 1.2f; }, grey(0.7f, 1));
        auto word = std::make_shared<Shape>(textShape(font, "BEST", 34, 34, 0, 1));
        word->centreAt({64, 28});
        fillCol(
            cv, [word](V2 p) { return sdShape(*word, p); }, grey(0.08f, 1));
        save(out, cv, "ghostTag");
    }
}

}  // namespace gen
