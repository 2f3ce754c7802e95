// The menus' pieces: panels, buttons, bars, icons, the logo and the menu background.
#include "ui.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "props.h"
#include "raster.h"

namespace gen {

namespace {

// White glyph with a soft dark halo so it reads on any background.
const auto glyph = [](Canvas& cv, const std::function<float(V2)>& sd, Col col) {
    // Shapes are signed distances, negative inside. Sampling at p minus an offset moves the shape
    // right and down, and subtracting 2 grows it by 2 units. This halo goes first so that the rim
    // and the glyph cover its middle.
    fillSoft(
        cv,
        [&](V2 p) {
            return sd(p - V2{1.5f, 2.5f}) - 2;
        },
        Col{0, 0, 0, 0.45f}, 4);
    // The same shape grown by 2.5 units. The next fill covers its inside, so what stays visible is
    // a dark rim around the glyph.
    fillCol(
        cv, [&](V2 p) { return sd(p) - 2.5f; }, Col{0.08f, 0.09f, 0.13f, 0.85f});
    // The tint runs from col at y = 20 to 0.86 of it at y = 120, which suits the 128-unit canvases
    // of the callers.
    fill(cv, sd, [&](V2 p) { return mixRgb(col, shade(col, 0.86f), clamp01((p.y - 20) / 100)); });
};

// The union of a box and a cone, taken with min. The box reaches x = 40 and the cone starts at 36,
// so the two overlap and no seam shows.
const auto speaker = [](V2 p) {
    float box = sdBox(p, {30, 64}, {10, 14}, 3);
    Poly cone{{36, 52}, {62, 30}, {62, 98}, {36, 76}};
    return std::min(box, sdPoly(cone, p) - 2);
};

// Panel: white rounded rectangle, shaded in grey only so the game can tint it.
void uiPanel(Output& out) {
    Canvas cv(256, 256, 2);
    // The half size of 122 around 128 leaves 6 units free on each side, which gives the soft
    // shadow below room to fade before the canvas ends.
    auto sd = [](V2 p) { return sdBox(p, {128, 128}, {122, 122}, 34); };
    fillSoft(
        cv,
        [&](V2 p) {
            return sd(p - V2{0, 2});
        },
        Col{0, 0, 0, 0.25f}, 3);
    fill(cv, sd, [&](V2 p) { return grey(1.0f - 0.08f * clamp01((p.y - 8) / 240)); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(sd(p) + 3) - 1; }, grey(1, 0.7f));
    fillCol(
        cv, [&](V2 p) { return std::fabs(sd(p)) - 0.8f; }, grey(0.78f, 0.8f));
    save(out, cv, "panel");
}

// Button: white pill with a lip.
void uiButton(Output& out) {
    Canvas cv(256, 96, 3);
    auto sd = [](V2 p) { return sdBox(p, {128, 46}, {122, 40}, 40); };
    // Both boxes start at y = 6, but the base ends at 46 + 40 = 86 and this face at 44 + 38 = 82.
    // The 4 units of darker base left below the face are the lip, so keep the top edges equal when
    // resizing.
    auto top = [](V2 p) { return sdBox(p, {128, 44}, {122, 38}, 38); };
    fillSoft(
        cv,
        [&](V2 p) {
            return sd(p - V2{0, 3});
        },
        Col{0, 0, 0, 0.3f}, 3);
    fillCol(cv, sd, grey(0.72f));
    fill(cv, top, [&](V2 p) { return grey(mixf(1.0f, 0.88f, clamp01((p.y - 6) / 76))); });
    // The max intersects the face, shrunk by 5 units, with the half plane above y = 40. The gloss
    // fades from 0.5 at y = 10 to 0 at y = 40, so the straight cut doesn't show.
    fill(
        cv, [&](V2 p) { return std::max(top(p) + 5, p.y - 40); },
        [&](V2 p) { return grey(1, 0.5f * (1 - clamp01((p.y - 10) / 30))); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(sd(p)) - 0.8f; }, grey(0.6f, 0.8f));
    save(out, cv, "button");
}

// Bar: rounded white bar.
void uiBar(Output& out) {
    Canvas cv(256, 32, 3);
    auto sd = [](V2 p) { return sdBox(p, {128, 16}, {126, 14}, 14); };
    fill(cv, sd, [](V2 p) { return grey(mixf(1.0f, 0.84f, clamp01((p.y - 3) / 26))); });
    // Unlike the button's gloss this one has a constant strength, so its lower edge at y = 13 is a
    // visible step.
    fill(
        cv, [&](V2 p) { return std::max(sd(p) + 3, p.y - 13); }, [](V2) { return grey(1, 0.5f); });
    save(out, cv, "bar");
}

void uiIconPause(Output& out) {
    Canvas cv(128, 128, 3);
    glyph(
        cv,
        [](V2 p) {
            // The bars cover x = 34 to 58 and 70 to 94, which puts the 12-unit gap exactly around
            // the canvas centre at 64.
            return std::min(sdBox(p, {46, 64}, {12, 40}, 6), sdBox(p, {82, 64}, {12, 40}, 6));
        },
        hex(0xffffff));
    save(out, cv, "icon_pause");
}

void uiSoundOn(Output& out) {
    Canvas cv(128, 128, 3);
    glyph(
        cv,
        [](V2 p) {
            float d = speaker(p);
            // Both waves share one centre near the mouth of the cone. The outer one has twice the
            // radius and a slightly heavier stroke.
            d = std::min(d, sdArc(p, {60, 64}, 16, 0, 0.8f, 4));
            d = std::min(d, sdArc(p, {60, 64}, 32, 0, 0.8f, 4.5f));
            return d;
        },
        hex(0xffffff));
    save(out, cv, "soundOn");
}

void uiSoundOff(Output& out) {
    Canvas cv(128, 128, 3);
    glyph(cv, speaker, hex(0xffffff));
    // The cross needs its own glyph call after the speaker's: its halo and dark rim then fall on
    // the white speaker and keep the red apart from it. Joining both shapes in one call would give
    // them one colour and no rim between them.
    glyph(
        cv,
        [](V2 p) {
            return std::min(sdSeg(p, {76, 46}, {108, 82}), sdSeg(p, {108, 46}, {76, 82})) - 5.5f;
        },
        hex(0xff4b4b));
    save(out, cv, "soundOff");
}

// Trophy.
void uiTrophy(Output& out) {
    Canvas cv(128, 128, 3);
    auto cup = [](V2 p) {
        Poly bowl;
        // Traces the right side from the rim at (94, 22) down to the bottom at (64, 66). The next
        // loop counts backwards to climb the left side to (34, 22), so the outline goes round once
        // without crossing itself.
        for (int i = 0; i <= 20; ++i) {
            float t = float(i) / 20.f;
            bowl.push_back({64 + 30 * rt::cos(t * kPi * 0.5f), 22 + 44 * rt::sin(t * kPi * 0.5f)});
        }
        for (int i = 20; i >= 0; --i) {
            float t = float(i) / 20.f;
            bowl.push_back({64 - 30 * rt::cos(t * kPi * 0.5f), 22 + 44 * rt::sin(t * kPi * 0.5f)});
        }
        float d = sdPoly(bowl, p) - 2;
        d = std::min(d, sdArc(p, {34, 40}, 13, kPi, 1.5f, 3.5f));
        d = std::min(d, sdArc(p, {94, 40}, 13, 0, 1.5f, 3.5f));
        d = std::min(d, sdBox(p, {64, 78}, {5, 12}, 2));
        // smin melts the foot plate into the stem over about 3 units. The base is added afterwards
        // with a plain min, which keeps its corners crisp.
        d = smin(d, sdBox(p, {64, 92}, {16, 4}, 2), 3);
        d = std::min(d, sdBox(p, {64, 104}, {26, 8}, 3));
        return d;
    };
    fillSoft(
        cv,
        [&](V2 p) {
            return cup(p - V2{2, 3});
        },
        Col{0, 0, 0, 0.4f}, 3);
    fill(cv, cup, [&](V2 p) {
        // The base box starts at 104 - 8 = 96, so this test colours it brown and leaves the rest
        // gold. Move both numbers together.
        Col c = p.y > 96 ? hex(0x8a4b1c) : mixRgb(hex(0xffe066), hex(0xd99a0b), clamp01((p.y - 20) / 70));
        return bevelShade(c, cup(p), gradient(cup, p), 6, 1.0f, 14);
    });
    Poly st = starPoly({64, 44}, 12, 5, 5, 0);
    auto sd = [&](V2 p) { return sdPoly(st, p) - 0.8f; };
    fill(cv, sd, [&](V2 p) { return bevelShade(hex(0xfff4b8), sd(p), gradient(sd, p), 3, 0.8f, 10); });
    fill(
        cv,
        [](V2 p) {
            return sdBox(p, {64, 104}, {14, 3}, 1.5f);
        },
        [](V2) { return hex(0xf5cf4a); });
    // Drawn after the fills so that the outline lies over their edges.
    fillCol(
        cv, [&](V2 p) { return std::fabs(cup(p)) - 0.9f; }, hex(0x4a2c06));
    save(out, cv, "trophy");
}

// Shield icon.
void uiIconShield(Output& out) {
    Canvas cv(96, 96, 3);
    Poly sp = shieldPoly({48, 48}, 40);
    auto sd = [&](V2 p) { return sdPoly(sp, p) - 1; };
    fillSoft(
        cv,
        [&](V2 p) {
            return sd(p - V2{1.5f, 2.5f});
        },
        Col{0, 0, 0, 0.4f}, 3);
    fill(cv, sd, [&](V2 p) {
        Col c = mixRgb(hex(0x7ff0ff), hex(0x0a8fd6), clamp01((p.y - 10) / 80));
        // Darkens the right half before the bevel is applied, which gives a crease down the middle
        // at x = 48.
        if (p.x > 48) c = shade(c, 0.85f);
        return bevelShade(c, sd(p), gradient(sd, p), 7, 0.9f, 14);
    });
    Poly in = shieldPoly({48, 48}, 27);
    fillCol(
        cv, [&](V2 p) { return std::fabs(sdPoly(in, p)) - 1.5f; }, Col{1, 1, 1, 0.8f});
    fillCol(
        cv, [&](V2 p) { return std::fabs(sd(p)) - 0.9f; }, hex(0x06344f));
    save(out, cv, "icon_shield");
}

void uiIconRocket(Output& out) {
    Canvas cv(96, 96, 3);
    drawRocket(cv, {48, 48}, kPi / 4, 0.78f, true);
    save(out, cv, "icon_rocket");
}

// Steering buttons.
void uiSteeringArrows(Output& out) {
    for (int dir : {-1, 1}) {  // Steering buttons.
        Canvas cv(160, 160, 3);
        V2 c{80, 80};
        fillSoft(
            cv,
            [&](V2 p) {
                return sdCircle(p, c + V2{0, 3}, 72);
            },
            Col{0, 0, 0, 0.3f}, 5);
        // The disc stays translucent, from 0.3 opacity near the top to 0.5 near the bottom, so the
        // scene behind the button shows through.
        fill(
            cv, [&](V2 p) { return sdCircle(p, c, 72); },
            [&](V2 p) {
                return Col{0.05f, 0.07f, 0.12f, mixf(0.3f, 0.5f, clamp01((p.y - 10) / 140))};
            });
        // The ring is centred on radius 69 with 3 units either way, so its outer edge at 72 meets
        // the edge of the disc.
        fillCol(
            cv, [&](V2 p) { return std::fabs(sdCircle(p, c, 69)) - 3; }, Col{1, 1, 1, 0.85f});
        auto arrow = [&](V2 p) {
            // Mirrors x for the left button, so one arrow pointing to +x serves both. With dir =
            // -1, p.x = 40 gives q.x = 40, the tip. The shadow's offset is applied to p before the
            // mirroring, so it falls to the right on both buttons.
            V2 q{(p.x - 80) * float(dir), p.y - 80};
            Poly head{{40, 0}, {0, -38}, {0, 38}};
            float d = sdPoly(head, q) - 5;
            d = std::min(d, sdBox(q, {-18, 0}, {22, 13}, 4));
            return d;
        };
        fillSoft(
            cv,
            [&](V2 p) {
                return arrow(p - V2{1.5f, 3});
            },
            Col{0, 0, 0, 0.4f}, 3);
        fill(cv, arrow, [&](V2 p) { return grey(mixf(1.0f, 0.85f, clamp01((p.y - 40) / 80))); });
        save(out, cv, dir < 0 ? "arrow_left" : "arrow_right");
    }
}

// Notification banner background.
void uiNotification(Output& out) {
    Canvas cv(512, 128, 2);
    auto sd = [](V2 p) { return sdBox(p, {256, 62}, {246, 52}, 28); };
    fillSoft(
        cv,
        [&](V2 p) {
            return sd(p - V2{0, 4});
        },
        Col{0, 0, 0, 0.4f}, 5);
    fill(cv, sd, [&](V2 p) {
        // Two blends joined at the middle: t * 2 runs from 0 to 1 in the left half and t * 2 - 1
        // in the right. At t = 0.5 both give the same pink, so there is no seam.
        float t = clamp01((p.x - 10) / 492);
        Col c = t < 0.5f ? mixRgb(hex(0x5b1fd1), hex(0xc2188f), t * 2)
                         : mixRgb(hex(0xc2188f), hex(0xff6a2b), t * 2 - 1);
        c = shade(c, mixf(1.15f, 0.82f, clamp01((p.y - 10) / 104)));
        return c;
    });
    fill(
        cv, [&](V2 p) { return std::max(sd(p) + 6, p.y - 58); },
        [](V2 p) {
            return Col{1, 1, 1, 0.22f * (1 - clamp01((p.y - 14) / 44))};
        });
    fillCol(
        cv, [&](V2 p) { return std::fabs(sd(p)) - 3; }, hex(0xffd24a));
    // Sits 6 units inside the edge. The gold border reaches 3 units inwards, so a strip of the
    // gradient stays visible between the two lines.
    fillCol(
        cv, [&](V2 p) { return std::fabs(sd(p) + 6) - 0.8f; }, Col{1, 1, 1, 0.45f});
    for (V2 s : {V2{40, 40}, V2{60, 86}, V2{472, 42}, V2{452, 88}, V2{30, 70}, V2{484, 72}}) {
        // The size follows from the x position: 60 and 30 divide by 3 and get radius 9, the other
        // four get 6. Moving a sparkle sideways can therefore change its size.
        float r = (int(s.x) % 3 == 0) ? 9.f : 6.f;
        fillSoft(
            cv, [&](V2 p) { return sdCircle(p, s, 1); }, Col{1, 1, 0.8f, 0.6f}, r * 0.6f);
        fillCol(
            cv, [&](V2 p) { return sdSparkle(p, s, r); }, Col{1, 1, 0.92f, 1});
    }
    save(out, cv, "notification");
}

// Logo.
void uiLogo(Output& out, const Font& font) {
    const int W = 900, H = 300;
    Shape txt = textShape(font, "VELMORA", 150, 205, 0.2f, -4);
    txt.centreAt({462, 140});
    // Samples the letters' distance into a field once. The shadow, outline, rim, fill and bevel
    // below read tf instead of evaluating the text shape again. The field takes the same W and H
    // as the canvas.
    Field tf = bake(W, H, 2, [&](V2 p) { return sdShape(txt, p); });
    Canvas cv(W, H, 2);
    auto swoosh = [](V2 p) {
        // Tapered streak under the letters, thick on the right.
        float t = clamp01((p.x - 70) / 760);
        // From x = 70 to 830 the centre line rises from y = 246 to 236 while the half height grows
        // from 2 to 13. The distance is measured vertically, which is close enough for so slight a
        // slope.
        float yc = 246 - 10 * t;
        float hw = 2 + 11 * t;
        float d = std::fabs(p.y - yc) - hw;
        return std::max(d, std::max(70 - p.x, p.x - 830));
    };
    // Speed streaks to the left of the V.
    auto streaks = [](V2 p) {
        float d = 1e9f;
        const float ys[] = {92, 124, 156, 188};
        const float x0s[] = {80, 30, 56, 100};
        // Each streak ends at x = 150 and starts at its own x0s entry, so both arrays need one
        // entry per streak. Odd ones are 5 units thick to each side, even ones 4.
        for (int i = 0; i < 4; ++i)
            d = std::min(d, sdSeg(p, {x0s[i], ys[i]}, {150, ys[i]}) - (i % 2 ? 5.f : 4.f));
        return d;
    };
    auto all = [&](V2 p) { return std::min({tf(p), swoosh(p), streaks(p)}); };
    fillSoft(
        cv,
        [&](V2 p) {
            return all(p - V2{7, 9}) - 10;
        },
        Col{0, 0, 0.05f, 0.5f}, 7);
    // One dark backing for letters, swoosh and streaks. Growing the union by 11 units closes the
    // small gaps between them and ties the logo together.
    fillCol(
        cv, [&](V2 p) { return all(p) - 11; }, hex(0x11153a));
    fill(
        cv, [&](V2 p) { return std::min(swoosh(p), streaks(p)) - 2; },
        [](V2 p) {
            float t = clamp01((p.x - 30) / 800);
            return mixRgb(hex(0x19d3ff), hex(0xff2fb4), t);
        });
    // Painted after the streaks so that the letters lie on top. The white rim reaches 6 units out
    // and the dark backing 11, which leaves a dark border of 5.
    fillCol(
        cv, [&](V2 p) { return tf(p) - 6; }, hex(0xffffff));
    fill(
        cv, [&](V2 p) { return tf(p); },
        [&](V2 p) {
            float t = clamp01((p.y - 50) / 170);
            Col c = t < 0.5f ? mixRgb(hex(0xfff17a), hex(0xffa41c), t * 2)
                             : mixRgb(hex(0xffa41c), hex(0xff3b3b), t * 2 - 1);
            c = bevelShade(c, tf(p), gradient(tf, p, 0.5f), 7, 0.8f, 16);
            // Gloss on the upper half of the letters.
            float gl = 96 + 8 * rt::sin(p.x * 0.01f);
            // The gloss ends on a gentle wave between y = 88 and 104. Adding 7 to the distance
            // keeps it off the outer 7 units of each letter, the same figure as is passed to
            // bevelShade.
            if (p.y < gl) c = lift(c, 0.12f * cov(tf(p) + 7));
            return c;
        });
    save(out, cv, "logo");
}

// The application's icon (desktop menus): the logo's V and streaks on a night-blue tile.
void uiIconApp(Output& out, const Font& font) {
    const int S = 256;
    Shape v = textShape(font, "V", 170, 225, 0.2f, 0);
    v.centreAt({146, 126});
    Field vf = bake(S, S, 3, [&](V2 p) { return sdShape(v, p); });
    Canvas cv(S, S, 3);
    auto tile = [](V2 p) { return sdBox(p, {128, 128}, {120, 120}, 46); };
    auto streaks = [](V2 p) {
        float d = 1e9f;
        const float ys[] = {86, 118, 150};
        const float x0s[] = {40, 26, 46};
        for (int i = 0; i < 3; ++i) d = std::min(d, sdSeg(p, {x0s[i], ys[i]}, {112, ys[i]}) - 6.f);
        return d;
    };
    fillSoft(
        cv,
        [&](V2 p) {
            return tile(p - V2{0, 4});
        },
        Col{0, 0, 0.05f, 0.45f}, 5);
    fill(cv, tile, [](V2 p) {
        float t = clamp01((p.y - 8) / 240);
        return mixRgb(hex(0x2b3488), hex(0x11153a), t);
    });
    // The max clips the streaks to the tile, so they can't spill over its rounded edge if their
    // ends are moved.
    fill(
        cv, [&](V2 p) { return std::max(streaks(p), tile(p)); },
        [](V2 p) { return mixRgb(hex(0x19d3ff), hex(0xff2fb4), clamp01((p.x - 22) / 90)); });
    fillCol(
        cv, [&](V2 p) { return vf(p) - 10; }, hex(0x0b0e2a));
    fillCol(
        cv, [&](V2 p) { return vf(p) - 6; }, hex(0xffffff));
    fill(
        cv, [&](V2 p) { return vf(p); },
        [&](V2 p) {
            float t = clamp01((p.y - 30) / 200);
            Col c = t < 0.5f ? mixRgb(hex(0xfff17a), hex(0xffa41c), t * 2)
                             : mixRgb(hex(0xffa41c), hex(0xff3b3b), t * 2 - 1);
            return bevelShade(c, vf(p), gradient(vf, p, 0.5f), 8, 0.8f, 16);
        });
    save(out, cv, "icon_app");
}

// Speech cloud.
void uiCloud(Output& out) {
    Canvas cv(600, 400, 2);
    auto sd = [](V2 p) {
        struct C3 {
            float x, y, r;
        };
        // Bumps around an ellipse, like a cartoon thought-cloud.
        float d = sdEllipse(p, {300, 190}, {205, 112});
        const int n = 13;
        // The bumps sit on the ellipse's own outline and alternate between radius 70 and 58. As 13
        // is odd, the last and the first are both large. For i = 0 the centre is near (501, 212),
        // so that bump reaches x = 571 of 600; check the margins before enlarging.
        for (int i = 0; i < n; ++i) {
            float a = float(i) / float(n) * 2 * kPi + 0.2f;
            C3 c{300 + 205 * rt::cos(a), 190 + 112 * rt::sin(a), (i % 2) ? 58.f : 70.f};
            d = smin(d, sdCircle(p, {c.x, c.y}, c.r), 6);
        }
        Poly tail{{150, 262}, {78, 384}, {232, 290}};
        // The tail's upper corners lie inside the body, and the wider blend of 10 gives it a soft
        // root.
        d = smin(d, sdPoly(tail, p) - 4, 10);
        return d;
    };
    fillSoft(
        cv,
        [&](V2 p) {
            return sd(p - V2{4, 7});
        },
        Col{0, 0, 0, 0.25f}, 7);
    fillCol(
        cv, [&](V2 p) { return sd(p) - 3; }, grey(0.8f));
    fill(cv, sd, [](V2 p) { return grey(mixf(1.0f, 0.92f, clamp01((p.y - 40) / 320))); });
    save(out, cv, "cloud");
}

// Menu background: night sky, glowing horizon and a road racing into it.
void uiMenuBg(Output& out) {
    Canvas cv(540, 960, 2);
    // A local generator with a fixed seed keeps the stars independent of the other images.
    // Changing the order or number of draws moves the stars.
    Rng r(77);
    std::vector<std::array<float, 3>> stars;
    for (int i = 0; i < 140; ++i) stars.push_back({r.range(0, 540), r.range(0, 400), r.range(0.4f, 1.3f)});
    const V2 vp{270, 400};
    paintAll(cv, [&](V2 p) {
        Col c;
        if (p.y < vp.y) {
            float t = p.y / vp.y;
            c = t < 0.6f ? mixRgb(hex(0x070a22), hex(0x22104a), t / 0.6f)
                         : mixRgb(hex(0x22104a), hex(0xb02a74), (t - 0.6f) / 0.4f);
            // The factor 1 - t dims the stars towards the horizon, where the sky is brightest.
            for (auto& s : stars) {
                float d = sdCircle(p, {s[0], s[1]}, s[2]);
                if (d < 1.5f) c = mixRgb(c, hex(0xe8ecff), cov(d) * (1 - t) * 0.9f);
            }
            // Setting sun with stripes.
            float sd = sdCircle(p, {270, 400}, 120);
            float stripe = std::fmod(400 - p.y, 22.f);
            // Stripes repeat every 22 units up from the horizon, and their gaps widen from 0 at y
            // = 330 to 9 at y = 400. At y = 375 the stripe value is 3 and the gap about 5.8, so
            // the sky shows; at y = 380 it is 20 against 6.4, so the sun does.
            bool gap = p.y > 330 && stripe < (p.y - 330) / 70 * 9;
            if (sd < 0 && !gap)
                c = mixRgb(c, mixRgb(hex(0xffd34d), hex(0xff3d7f), clamp01((p.y - 280) / 120)), cov(sd));
            c = lift(c, 0.25f * rt::exp(-rt::pow((vp.y - p.y) / 40, 2.f)));
        } else {
            float depth = (p.y - vp.y) / (960 - vp.y);  // 0 at horizon, 1 at the bottom
            c = mixRgb(hex(0x1a0b2e), hex(0x0b0716), depth);
            // Perspective grid on the ground.
            float z = 1.f / std::max(depth, 0.002f);
            float gx = (p.x - vp.x) * (z / 60.f);
            float gz = z * 3.f;
            // Dividing by how fast gx and gz change per screen unit turns the offset from a grid
            // line into screen units, doubled. Lines thus fade out 0.6 units from their centre at
            // any distance. For gz = 3 / depth that rate is 3 * z * z / 560.
            float lx = std::fabs(fract(gx) - 0.5f) / std::max(z / 60.f, 1e-3f) * 2;
            float lz = std::fabs(fract(gz) - 0.5f) / (z * z * 3 / (960 - vp.y)) * 2;
            float line = std::min(lx * 0.02f, lz * 0.02f);
            (void)line;
            float gl = std::max(1 - smooth(0.0f, 1.2f, lx), 1 - smooth(0.0f, 1.2f, lz));
            // The last factor fades the grid out near the horizon, where the lines crowd together.
            c = mixRgb(c, hex(0xff3fbf), gl * 0.55f * smooth(0, 0.25f, depth));
            // Road: a wedge from the vanishing point.
            float half = 20 + 330 * depth;
            float rx = std::fabs(p.x - vp.x);
            if (rx < half) {
                // Replaces the colour instead of blending, so the grid has to be drawn before the
                // road to stay hidden under it.
                c = mixRgb(hex(0x24222e), hex(0x34323e), depth);
                float u = (p.x - vp.x) / half;  // -1..1 across the road
                // Multiplying by half turns the offset in u into screen units. The line at 0.92 of
                // the half width then thickens from 0.5 to 3.5 units to each side as it comes
                // closer.
                float e = (std::fabs(std::fabs(u) - 0.92f)) * half - 3 * depth - 0.5f;
                c = mixRgb(c, hex(0x19e6ff), cov(e));
                for (float lu : {-0.46f, 0.f, 0.46f}) {
                    float dd = std::fabs(u - lu) * half - (0.5f + 3.5f * depth);
                    // Dashes are cut in z, not in y, so they shorten towards the horizon as the
                    // perspective demands. The first half of each period is painted.
                    float dash = fract(z * 0.9f);
                    if (dash < 0.5f) c = mixRgb(c, hex(0xf2f2f2), cov(dd) * smooth(0.0f, 0.08f, depth));
                }
            }
            c = lift(c, 0.3f * rt::exp(-rt::pow((p.y - vp.y) / 18, 2.f)));
        }
        // Speed streaks radiating from the vanishing point.
        V2 d = p - vp;
        float ang = rt::atan2(d.y, d.x);
        // Splits the full turn into 80 sectors, numbered from -40. The 100 added below keeps the
        // hash input positive.
        float k = ang * 40.f / kPi;
        float idx = std::floor(k);
        float hsh = hash2(int(idx) + 100, 3, 5);
        float rr = len(d);
        if (hsh > 0.78f) {
            float w = std::fabs(fract(k) - 0.5f);
            float start = 150 + 500 * hash2(int(idx) + 100, 4, 5);
            // A streak lies in the middle of its sector, fades in over 60 units from start, and
            // fades out between 160 and 300 units after it. Its width is a share of the sector, so
            // it widens with distance from the vanishing point.
            float a = (1 - smooth(0.05f, 0.12f, w)) * smooth(start, start + 60, rr) *
                      (1 - smooth(start + 160, start + 300, rr));
            c = lift(c, 0.12f * a);
        }
        // Full brightness at (270, 520), falling with the square of the distance: the lower
        // corners keep about 0.58 and the upper ones about 0.5.
        float vig = 1 - 0.45f * rt::pow(len(V2{(p.x - 270) / 400, (p.y - 520) / 640}), 2.f);
        c = shade(c, vig);
        c.a = 1;
        return c;
    });
    save(out, cv, "menu_bg");
}

// Padlock.
void uiLock(Output& out) {
    Canvas cv(96, 96, 3);
    auto shackle = [](V2 p) {
        V2 c{48, 40};
        if (p.y < c.y) return std::fabs(len(p - c) - 17) - 5;
        // The legs stand at 48 - 17 = 31 and 48 + 17 = 65 with the arc's thickness, so they join
        // it flush at y = 40. Changing the radius means moving the legs as well.
        return std::min(sdSeg(p, {31, 40}, {31, 56}), sdSeg(p, {65, 40}, {65, 56})) - 5;
    };
    auto body = [](V2 p) { return sdBox(p, {48, 62}, {28, 22}, 6); };
    auto all = [&](V2 p) { return std::min(shackle(p), body(p)); };
    fillSoft(
        cv,
        [&](V2 p) {
            return all(p - V2{1.5f, 2.5f});
        },
        Col{0, 0, 0, 0.4f}, 3);
    // The shackle and its outline come before the body, which starts at y = 40 and hides the legs.
    fill(cv, shackle,
         [&](V2 p) { return bevelShade(hex(0xb9c0ca), shackle(p), gradient(shackle, p), 5, 1.0f, 14); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(shackle(p)) - 0.8f; }, hex(0x2d3139));
    fill(cv, body, [&](V2 p) {
        Col c = mixRgb(hex(0xffd54a), hex(0xd48a0a), clamp01((p.y - 40) / 46));
        return bevelShade(c, body(p), gradient(body, p), 6, 0.9f, 14);
    });
    auto hole = [](V2 p) {
        Poly t{{45, 62}, {51, 62}, {53, 76}, {43, 76}};
        return std::min(sdCircle(p, {48, 60}, 6), sdPoly(t, p) - 1);
    };
    fillCol(cv, hole, hex(0x3a2406));
    fillCol(
        cv, [&](V2 p) { return std::fabs(body(p)) - 0.9f; }, hex(0x4a2c06));
    save(out, cv, "lock");
}

// Star.
void uiStar(Output& out) {
    Canvas cv(64, 64, 4);
    Poly st = starPoly({32, 34}, 29, 13, 5, 0);
    // Growing the polygon by 2.5 units rounds off the star's points.
    auto sd = [&](V2 p) { return sdPoly(st, p) - 2.5f; };
    fillSoft(
        cv,
        [&](V2 p) {
            return sd(p - V2{1, 1.5f});
        },
        Col{0, 0, 0, 0.35f}, 2);
    fill(cv, sd, [&](V2 p) {
        Col c = mixRgb(hex(0xfff07a), hex(0xf0a000), clamp01((p.y - 6) / 56));
        return bevelShade(c, sd(p), gradient(sd, p), 6, 1.0f, 12);
    });
    fillCol(
        cv, [&](V2 p) { return std::fabs(sd(p)) - 0.8f; }, hex(0x8a4b00));
    save(out, cv, "star");
}

}  // namespace

// Each call paints its own canvas and saves it under its own name, so the order doesn't affect the
// images. The font is needed just for the logo and the application's icon.
void genUi(Output& out, const Font& font) {
    std::printf("ui\n");
    uiPanel(out);
    uiButton(out);
    uiBar(out);
    uiIconPause(out);
    uiSoundOn(out);
    uiSoundOff(out);
    uiTrophy(out);
    uiIconShield(out);
    uiIconRocket(out);
    uiSteeringArrows(out);
    uiNotification(out);
    uiLogo(out, font);
    uiIconApp(out, font);
    uiCloud(out);
    uiMenuBg(out);
    uiLock(out);
    uiStar(out);
}

}  // namespace gen
