// The player's eighteen cars and the traffic, drawn from one parametric body with per-car paint.
#include "cars.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster.h"
#include "shapes.h"

namespace gen {

namespace {

// Draws the player's cars and the traffic as 128 by 256 sprites, built from signed distances that
// are negative inside a shape. A car is a look, meaning a body style plus paint functions, colours
// and extra drawing hooks. Drawing turns the style into measurements and layers the parts from the
// shadow up, so order decides what covers what. The generator first saves the player's cars, with
// a special path for the phantom. It then reverses the shared light for the traffic, which is
// saved turned round, and puts the light back afterwards.
enum class Style { Hatch, Sedan, Sport, Van, Armored };

// Measurements of one body style in canvas units: x = 64 is the centre line and y grows from nose
// to tail. The defaults suit most styles, so geomFor sets only what differs. The polygons are
// cores that get grown by their radius, so the visible body and glass are larger than the points
// listed.
struct CarGeom {
    Poly body;
    float bodyR = 8;
    Poly glass;
    float glassR = 6;
    V2 roofC, roofH;
    float roofR = 10;
    float axleF = 52, axleR = 198;
    // Half width and half length. With the tyre centres 45 units from the centre line, a half
    // width of 7 reaches 52, which is 4 past a side that is 48 from the centre, so a strip of tyre
    // shows beside the body.
    V2 tyreH{7, 17};
    float noseY = 10, tailY = 246;
    float headY = 17, headX = 27, tailLY = 240, tailLX = 28;
    // Zero or below means the car has no mirrors, as with the armoured style.
    float mirrorY = 86;
    // These repeat the ends of the glass after it has grown by glassR, and are kept in step by
    // hand. The sedan's glass points run from y 80 to 192 with radius 6, giving 74 and 198. Change
    // the points or the radius and these must change too, since the seams and the glass shading
    // are placed from them.
    float glassTop = 74, glassBot = 198;
};

// Each outline point is a y followed by the half width there, mirrored about x = 64. At y 70 the
// sedan's core is 39 wide on each side, and bodyR 9 makes that 48. A new style needs its own case,
// because the defaults leave the body, glass and roof without a shape.
CarGeom geomFor(Style s) {
    CarGeom g;
    const float cx = 64;
    switch (s) {
        case Style::Sedan:
            g.body = mirrored(cx, {{19, 27}, {30, 37}, {70, 39}, {130, 38}, {200, 39}, {228, 37}, {237, 30}});
            g.bodyR = 9;
            g.glass = mirrored(cx, {{80, 23}, {96, 33}, {178, 33}, {192, 25}});
            g.roofC = {cx, 138}, g.roofH = {35, 34};
            g.glassTop = 74, g.glassBot = 198;
            break;
        case Style::Hatch:
            g.body = mirrored(cx, {{20, 26}, {32, 36}, {198, 38}, {230, 37}, {236, 33}});
            g.bodyR = 10;
            g.glass = mirrored(cx, {{80, 23}, {96, 33}, {206, 33}, {216, 26}});
            g.roofC = {cx, 150}, g.roofH = {35, 44};
            g.axleF = 50, g.axleR = 196;
            g.glassTop = 74, g.glassBot = 222;
            g.tailLY = 239;
            break;
        // The lowest and longest-nosed cabin: its glass starts at y 96 instead of 74, so mirrorY
        // moves back to 112 with it.
        case Style::Sport:
            g.body = mirrored(cx, {{16, 16}, {30, 30}, {62, 38}, {122, 36}, {182, 39}, {226, 38}, {237, 32}});
            g.bodyR = 9;
            g.glass = mirrored(cx, {{102, 19}, {118, 29}, {164, 30}, {180, 22}});
            g.roofC = {cx, 142}, g.roofH = {32, 22};
            g.axleF = 56, g.axleR = 200;
            g.noseY = 7, g.headY = 19, g.headX = 20;
            g.mirrorY = 112;
            g.glassTop = 96, g.glassBot = 186;
            break;
        // The windscreen sits far forward, from y 33 to 79, and the roof box behind it runs from
        // 68 to 242, covering nearly the whole load area.
        case Style::Van:
            g.body = mirrored(cx, {{16, 34}, {26, 40}, {238, 40}});
            g.bodyR = 8;
            g.glass = mirrored(cx, {{38, 32}, {48, 38}, {74, 38}, {74, 30}});
            g.glassR = 5;
            g.roofC = {cx, 155}, g.roofH = {43, 87};
            g.roofR = 8;
            g.axleF = 46, g.axleR = 204;
            g.noseY = 8, g.headY = 14, g.headX = 30, g.tailLY = 242, g.tailLX = 34;
            g.mirrorY = 46;
            g.glassTop = 33, g.glassBot = 79;
            break;
        case Style::Armored:
            g.body = mirrored(cx, {{16, 30}, {28, 43}, {226, 43}, {240, 32}});
            g.bodyR = 5;
            g.glass = mirrored(cx, {{78, 30}, {80, 36}, {90, 36}, {92, 30}});
            g.glassR = 3;
            g.roofC = {cx, 156}, g.roofH = {40, 56};
            g.roofR = 6;
            g.axleF = 50, g.axleR = 204;
            g.tyreH = {8, 19};
            g.noseY = 11, g.headY = 18, g.headX = 25, g.tailLY = 239, g.tailLX = 30;
            g.mirrorY = -1;
            g.glassTop = 75, g.glassBot = 95;
            break;
    }
    return g;
}

// What sets one car apart from another of the same style. The paint functions receive canvas
// coordinates, not coordinates relative to a part, so a pattern carries on unbroken from body to
// roof when both use the same paint.
struct CarLook {
    Style style = Style::Sedan;
    // Must be set for every look: drawCar calls it for the body, and calling an empty
    // std::function throws.
    std::function<Col(V2)> paint;
    std::function<Col(V2)> roofPaint;  // empty: same as paint
    float gloss = 0.55f, shin = 24.f;
    Col glass = hex(0x1a2535);
    // Separate opacities for glass, tyres and shadow. glassA also scales the line round the glass,
    // and a shadowA of 0 skips the shadow altogether.
    float glassA = 1, tyreA = 1, shadowA = 0.38f;
    Col outline = hex(0x14151b);
    float outlineW = 0.9f;
    bool lights = true, seams = true;
    // Optional drawing steps. The first runs after the tyres and before the body, so the body
    // covers whatever reaches under it; the second runs after everything else, so it can cover
    // even the outlines.
    std::function<void(Canvas&, const CarGeom&)> under, over;
};

// Paints from back to front, each part going over the ones before. The local lambdas give the
// signed distance to a part, and the same lambda serves for filling, for the bevel's gradient and
// for the outline, so the three cannot drift apart.
void drawCar(Canvas& cv, const CarLook& L) {
    const CarGeom g = geomFor(L.style);
    auto body = [&](V2 p) { return sdPoly(g.body, p) - g.bodyR; };
    auto glass = [&](V2 p) { return sdPoly(g.glass, p) - g.glassR; };
    auto roof = [&](V2 p) { return sdBox(p, g.roofC, g.roofH, g.roofR); };
    // Both choices are the same type and already live in the look, so this binds a reference to
    // one of them without copying the function.
    const auto& roofPaint = L.roofPaint ? L.roofPaint : L.paint;
    // Sampling the body at p - so moves its shape by +so. The added 1 shrinks that shape by one
    // unit before its edge is softened.
    V2 so = shadowDir() * 4.f;
    if (L.shadowA > 0)
        fillSoft(
            cv, [&](V2 p) { return body(p - so) + 1.f; }, Col{0, 0, 0.02f, L.shadowA}, 5.f);

    for (float sx : {-1.f, 1.f})
        for (float ay : {g.axleF, g.axleR}) {
            V2 c{64 + sx * 45, ay};
            auto tyre = [=](V2 p) { return sdBox(p, c, g.tyreH, 4); };
            fill(cv, tyre, [&](V2 p) {
                // Multiplying by sx makes the value grow away from the car on both sides, so the
                // lighter rubber is on the outer half of the left and the right tyres alike.
                float out = (p.x - c.x) * sx;
                Col k = mixRgb(hex(0x1b1c21), hex(0x3a3c44), smooth(1, 6, out));
                return withA(k, L.tyreA);
            });
        }
    if (L.under) L.under(cv, g);

    fill(cv, body,
         [&](V2 p) { return bevelShade(L.paint(p), body(p), gradient(body, p), 16, L.gloss, L.shin); });
    if (L.seams) {
        // Hood and boot lids and door lines: faint dark seams give the body its panels.
        Col seam{0, 0, 0, 0.22f};
        float hy = g.glassTop - 6, by = g.glassBot + 6;
        float hwTop = 30;
        auto seamSd = [&](V2 p) {
            float d = 1e9f;
            d = std::min(d, sdSeg(p, {64 - hwTop, hy}, {64 + hwTop, hy}));
            // The boot line is left out if it would come within 14 units of the tail. With tailY
            // at 246 the limit is 232, and the hatch comes closest with its line at 228.
            if (by < g.tailY - 14) d = std::min(d, sdSeg(p, {64 - hwTop, by}, {64 + hwTop, by}));
            // Short door marks just behind the middle of the glass, 42 to 45 units from the centre
            // line. For the sedan the height is (74 + 198) / 2 + 4 = 140.
            float dy = (g.glassTop + g.glassBot) * 0.5f + 4;
            d = std::min(d, sdSeg(p, {64 - 45, dy}, {64 - 42, dy}));
            d = std::min(d, sdSeg(p, {64 + 42, dy}, {64 + 45, dy}));
            // Taking 0.55 off the distance to the nearest segment turns lines without width into
            // strokes 1.1 units wide.
            return d - 0.55f;
        };
        fillCol(cv, seamSd, seam);
    }

    fill(cv, glass, [&](V2 p) {
        float d = glass(p);
        // Runs from 0 at the front of the glass to 1 at the back, so the lighter tint is at the
        // front. The two limits must differ, as their difference is the divisor.
        float t = clamp01((p.y - g.glassTop) / (g.glassBot - g.glassTop));
        Col c = mixRgb(lift(L.glass, 0.12f), L.glass, t);
        // Diagonal reflections repeating every 46 units of this sum. Only the first 18 percent of
        // each period is lit, and the half sine starts and ends at zero, so the streaks have no
        // hard edges.
        float band = fract((p.x * 0.9f + p.y) / 46.f);
        if (band < 0.18f) c = lift(c, 0.16f * rt::sin(band / 0.18f * kPi));
        // The glass is darkest at its rim, at 0.55 brightness, and reaches full brightness 5 units
        // inside.
        c = shade(c, 0.55f + 0.45f * smooth(0, 5, -d));
        return withA(c, L.glassA);
    });
    // The roof goes over the glass and hides its middle. On the sedan the glass spans y 74 to 198
    // and the roof 104 to 172, so what remains visible reads as windscreen, side windows and rear
    // window.
    fill(cv, roof,
         [&](V2 p) { return bevelShade(roofPaint(p), roof(p), gradient(roof, p), 9, L.gloss, L.shin); });

    if (L.lights) {
        for (float sx : {-1.f, 1.f}) {
            V2 hc{64 + sx * g.headX, g.headY};
            auto head = [=](V2 p) { return sdBox(p, hc, {8, 3.2f}, 3); };
            fill(cv, head, [&](V2 p) {
                Col c = mixRgb(hex(0xfffbe6), hex(0xffd766), smooth(-3, 3, (p.y - hc.y)));
                return bevelShade(c, head(p), gradient(head, p), 2.5f, 0.9f, 12);
            });
            fillCol(
                cv, [&](V2 p) { return std::fabs(head(p)) - 0.5f; }, Col{0, 0, 0, 0.5f});
            V2 tc{64 + sx * g.tailLX, g.tailLY};
            auto tail = [=](V2 p) { return sdBox(p, tc, {9, 2.6f}, 2.4f); };
            fill(cv, tail,
                 [&](V2 p) { return bevelShade(hex(0xff2b2b), tail(p), gradient(tail, p), 2.5f, 0.8f, 12); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(tail(p)) - 0.5f; }, Col{0.2f, 0, 0, 0.6f});
        }
    }
    // The mirrors use the body paint at their own position, so a patterned car continues its
    // pattern out to them.
    if (g.mirrorY > 0) {
        for (float sx : {-1.f, 1.f}) {
            V2 mc{64 + sx * 49.5f, g.mirrorY};
            auto mir = [=](V2 p) { return sdEllipse(p, mc, {5, 3.4f}); };
            fill(cv, mir,
                 [&](V2 p) { return bevelShade(L.paint(p), mir(p), gradient(mir, p), 3, L.gloss, L.shin); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(mir(p)) - 0.6f; }, withA(L.outline, L.outline.a * 0.9f));
        }
    }
    // The absolute distance is zero on the edge itself, so this draws a line reaching outlineW to
    // either side of it. It comes after the fills so that they cannot cover its inner half.
    fillCol(
        cv, [&](V2 p) { return std::fabs(body(p)) - L.outlineW; }, L.outline);
    fillCol(
        cv, [&](V2 p) { return std::fabs(glass(p)) - 0.5f; }, Col{0, 0, 0, 0.35f * L.glassA});
    if (L.over) L.over(cv, g);
}

// The same distance drawCar uses for the body, for code outside it. Adding a number moves the zero
// line inward: std::fabs(bodySd(g, p) + 5) is zero on a contour 5 units inside the edge.
float bodySd(const CarGeom& g, V2 p) {
    return sdPoly(g.body, p) - g.bodyR;
}

// Emissive stroke with a glow around it (neon lines, light bars).
template <class S>
void glowStroke(Canvas& cv, S&& sd, Col c, float width, float glow) {
    // The halo is strongest on the stroke at 0.7 and falls by a factor of e at the distance glow
    // past its edge: with glow 3, about 0.26 remains 3 units out. sd must be a distance to a line.
    // A signed distance to an area would fill its whole inside, so callers wrap such shapes in
    // fabs.
    paintAll(cv, [&](V2 p) {
        float d = std::max(sd(p) - width, 0.f);
        float a = rt::exp(-(d * d) / (glow * glow)) * 0.7f;
        return withA(c, a);
    });
    fillCol(
        cv, [&](V2 p) { return sd(p) - width; }, c);
    // A near-white core 40 percent as wide as the stroke goes on last, which makes the line look
    // lit rather than merely coloured.
    fillCol(
        cv, [&](V2 p) { return sd(p) - width * 0.4f; }, mix(c, Col{1, 1, 1, 1}, 0.7f));
}

// The name is what genCars passes to save. Two names are also compared as strings,
// phantomCarSprite and traffic_white, so renaming either means changing its comparison too.
struct NamedCar {
    std::string name;
    CarLook look;
};

// Chalk strokes for the chalky car: polylines turned into segments.
struct Stroke {
    V2 a, b;
    Col c;
    float w;
};

// Joins neighbouring points only, so n points give n - 1 strokes, and an empty or single-point
// list gives none. A closed figure has to repeat its first point at the end.
void addPolyline(std::vector<Stroke>& out, const std::vector<V2>& pts, Col c, float w) {
    for (size_t i = 1; i < pts.size(); ++i) out.push_back({pts[i - 1], pts[i], c, w});
}

// A paint of one colour all over.
auto plain(Col c) {
    return [c](V2) { return c; };
}

// Stock: plain red hatchback.
NamedCar stockCar() {
    CarLook l;
    l.style = Style::Hatch;
    l.paint = plain(hex(0xe0302b));
    return {"stockCarSprite", l};
}

// Blue: blue saloon with twin white racing stripes.
NamedCar blueCar() {
    CarLook l;
    l.style = Style::Sedan;
    l.paint = [](V2 p) {
        Col c = hex(0x1f63e0);
        float dx = std::fabs(p.x - 64);
        // Two stripes, from 5 to 13 units either side of the centre line, so x 51 to 59 and 69 to
        // 77. The last term makes the value jump from about -1 inside to about +1 outside, which
        // keeps the edges hard.
        return lay(c, hex(0xf4f7ff),
                   std::max(std::fabs(dx - 9) - 4.f, 0.f) - 0.001f + (dx > 13 || dx < 5 ? 1.f : -1.f));
    };
    return {"blueCarSprite", l};
}

// Lucky: green with a four-leaf clover on the roof and hood.
NamedCar luckyCar() {
    CarLook l;
    l.style = Style::Hatch;
    // Distance to a clover of size s centred at c. Each leaf is two circles for the lobes, merged
    // smoothly with a smaller one towards the centre, and the four leaves are quarter turns
    // starting at 45 degrees. The stem is added last.
    auto clover = [](V2 p, V2 c, float s) {
        V2 q = p - c;
        float d = 1e9f;
        for (int i = 0; i < 4; ++i) {
            V2 o = rot(V2{0, -s * 0.52f}, float(i) * kPi * 0.5f + kPi * 0.25f);
            V2 a = rot(V2{-s * 0.22f, -s * 0.66f}, float(i) * kPi * 0.5f + kPi * 0.25f);
            V2 b = rot(V2{s * 0.22f, -s * 0.66f}, float(i) * kPi * 0.5f + kPi * 0.25f);
            float leaf = std::min(sdCircle(q, a, s * 0.3f), sdCircle(q, b, s * 0.3f));
            leaf = smin(leaf, sdCircle(q, o * 0.55f, s * 0.2f), s * 0.15f);
            d = std::min(d, leaf);
        }
        d = std::min(d, sdSeg(q, {0, 0}, {s * 0.35f, s * 1.05f}) - s * 0.07f);
        return d;
    };
    l.paint = [clover](V2 p) {
        Col c = hex(0x2aa24a);
        c = mixRgb(c, hex(0x3fc463), 0.25f * smooth(60, 0, std::fabs(p.x - 64)));
        float d = std::min(clover(p, {64, 46}, 22), clover(p, {64, 150}, 30));
        // The dark green goes on first with its shape grown by 1.6 units, so a rim of that width
        // is left round the pale leaf laid over it.
        c = lay(c, hex(0x125c26), d - 1.6f);
        c = lay(c, hex(0xe8ffd9), d);
        return c;
    };
    return {"luckyCarSprite", l};
}

// Punk: hot pink with metal spikes and a lime mohawk.
NamedCar punkCar() {
    CarLook l;
    l.style = Style::Sport;
    l.paint = [](V2 p) {
        Col c = hex(0xff2f93);
        // Black jagged zig-zag band on the hood.
        float zig = 40 + 6 * std::fabs(fract((p.x - 64) / 16.f) * 2 - 1);
        float d = std::fabs(p.y - zig) - 3.5f;
        c = lay(c, hex(0x141018), d);
        return c;
    };
    l.under = [](Canvas& cv, const CarGeom& g) {
        for (float sx : {-1.f, 1.f})
            for (float y = 70; y <= 180; y += 22) {
                // The spikes' bases lie 47 units from the centre line, close to the body's side,
                // and the tips 11 further out at 58. Being in the under hook, they cover the tyres
                // but are themselves covered by the body.
                float edge = 64 + sx * 47;
                Poly sp{{edge, y - 6}, {edge + sx * 11, y}, {edge, y + 6}};
                auto sd = [sp](V2 p) { return sdPoly(sp, p) - 0.6f; };
                fill(cv, sd,
                     [&](V2 p) { return bevelShade(hex(0xc9ced8), sd(p), gradient(sd, p), 3, 1.0f, 10); });
                fillCol(
                    cv, [&](V2 p) { return std::fabs(sd(p)) - 0.5f; }, hex(0x22232a));
            }
        (void)g;
    };
    l.over = [](Canvas& cv, const CarGeom& g) {
        for (int i = 0; i < 5; ++i) {
            // Five spikes down the roof, 9 units apart but 12 long, so each tip covers the last 3
            // units of the spike before it. On the sport roof the first y is 142 - 22 + 4 = 124.
            float y = g.roofC.y - g.roofH.y + 4 + float(i) * 9.f;
            Poly sp{{64 - 6, y + 10}, {64, y - 2}, {64 + 6, y + 10}};
            auto sd = [sp](V2 p) { return sdPoly(sp, p) - 0.8f; };
            fill(cv, sd,
                 [&](V2 p) { return bevelShade(hex(0xb6ff1a), sd(p), gradient(sd, p), 3, 0.6f, 12); });
            fillCol(
                cv, [&](V2 p) { return std::fabs(sd(p)) - 0.55f; }, hex(0x1c2a05));
        }
        // Silver studs around the nose.
        for (float x : {40.f, 52.f, 76.f, 88.f}) {
            V2 c{x, 26};
            auto sd = [c](V2 p) { return sdCircle(p, c, 2.6f); };
            fill(cv, sd,
                 [&](V2 p) { return bevelShade(hex(0xe6e9ef), sd(p), gradient(sd, p), 2.5f, 1.2f, 10); });
        }
    };
    return {"punkCarSprite", l};
}

// Golden: polished gold with sparkles.
NamedCar goldenCar() {
    CarLook l;
    l.style = Style::Sport;
    l.gloss = 1.3f, l.shin = 14;
    l.paint = [](V2 p) {
        float t = 0.5f + 0.5f * rt::cos((p.x * 0.8f - p.y * 0.35f) * 0.075f);
        return mixRgb(hex(0xa8720c), hex(0xffdb5c), t * 0.85f + 0.1f);
    };
    l.glass = hex(0x2a2210);
    l.over = [](Canvas& cv, const CarGeom&) {
        for (V2 c : {V2{42, 60}, V2{88, 200}, V2{78, 132}}) {
            fillSoft(
                cv, [c](V2 p) { return sdCircle(p, c, 2); }, Col{1, 1, 0.85f, 0.5f}, 4);
            fillCol(
                cv, [c](V2 p) { return sdSparkle(p, c, 9); }, Col{1, 1, 0.95f, 1});
        }
    };
    return {"goldenCarSprite", l};
}

// Armored: grey plated with rivets and slit windows.
NamedCar armoredCar() {
    CarLook l;
    l.style = Style::Armored;
    l.gloss = 0.35f, l.shin = 16;
    // One function serves body and roof so that the seams running lengthwise, at x 42 and 86, line
    // up across both. Passing true for the roof leaves out only the seams across the car; the
    // rivets are drawn either way.
    auto plates = [](V2 p, bool roof) {
        Col c = hex(0x7b838e);
        c = mixRgb(c, hex(0x5d646e), 0.35f * fbm(p * 0.06f, 3, 0, 77));
        float d = 1e9f;
        const float ys[] = {44, 70, 110, 200, 224};
        if (!roof)
            for (float y : ys) d = std::min(d, std::fabs(p.y - y));
        d = std::min(d, std::fabs(std::fabs(p.x - 64) - 22));
        c = lay(c, hex(0x3b4048), d - 0.7f);
        c = lay(c, hex(0xa4acb6), std::fabs(d - 1.6f) - 0.4f);
        // Rivets along the seams.
        float rv = 1e9f;
        for (float y : ys)
            for (float x = 24; x <= 104; x += 10) rv = std::min(rv, sdCircle(p, {x, y - 4}, 1.4f));
        for (float y = 30; y <= 230; y += 12) {
            rv = std::min(rv, sdCircle(p, {64 - 26, y}, 1.4f));
            rv = std::min(rv, sdCircle(p, {64 + 26, y}, 1.4f));
        }
        // As with the seams, dark comes first: the rivet grown by half a unit leaves a thin ring
        // round the light head.
        c = lay(c, hex(0x30343b), rv - 0.5f);
        c = lay(c, hex(0xc8ced6), rv);
        return c;
    };
    l.paint = [plates](V2 p) { return plates(p, false); };
    l.roofPaint = [plates](V2 p) {
        Col c = plates(p, true);
        // A round hatch shown as two rings. The distance is zero at radius 13, and adding 4 puts
        // the inner ring at radius 9.
        float h = sdCircle(p, {64, 150}, 13);
        c = lay(c, hex(0x3a3f47), std::fabs(h) - 1.4f);
        c = lay(c, hex(0x9aa2ac), std::fabs(h + 4) - 0.6f);
        return c;
    };
    l.glass = hex(0x101820);
    l.over = [](Canvas& cv, const CarGeom&) {
        // Front ram bar.
        auto bar = [](V2 p) { return sdBox(p, {64, 7}, {40, 3.2f}, 2.5f); };
        fill(cv, bar,
             [&](V2 p) { return bevelShade(hex(0x3c4048), bar(p), gradient(bar, p), 2.5f, 0.8f, 10); });
        fillCol(
            cv, [&](V2 p) { return std::fabs(bar(p)) - 0.5f; }, hex(0x121317));
    };
    return {"armoredCarSprite", l};
}

// Phantom: ghostly dark violet, drawn translucent with a glowing rim (see genCars).
NamedCar phantomCar() {
    CarLook l;
    l.style = Style::Sport;
    l.paint = [](V2 p) {
        // The noise changes more slowly along y than along x, so its patches stretch along the
        // length of the car.
        float n = fbm(V2{p.x * 0.05f, p.y * 0.02f}, 4, 0, 5150);
        Col c = mixRgb(hex(0x231d3b), hex(0x6d5fa8), smooth(0.45f, 0.8f, n));
        return c;
    };
    l.glass = hex(0x07060d);
    l.gloss = 0.8f;
    l.shadowA = 0.15f;
    return {"phantomCarSprite", l};
}

// Chalky: white with pastel chalk scribbles.
NamedCar chalkyCar() {
    CarLook l;
    l.style = Style::Hatch;
    // Held by a shared pointer because copying the look copies its paint function. The copies then
    // share one list, which also stays alive after this function returns.
    auto strokes = std::make_shared<std::vector<Stroke>>();
    Col pink = hex(0xff7fbf), blue = hex(0x5cb8ff), yellow = hex(0xffd43b), green = hex(0x5fd35f),
        orange = hex(0xff9f43);
    {
        std::vector<V2> z;  // zig-zag across the hood
        for (int i = 0; i <= 8; ++i) z.push_back({26 + float(i) * 9.5f, (i % 2) ? 30.f : 52.f});
        addPolyline(*strokes, z, blue, 1.5f);
        std::vector<V2> sp;  // spiral on the boot
        for (int i = 0; i <= 80; ++i) {
            float t = float(i) / 80.f * 5.5f * kPi;
            // The spiral widens with the angle, up to a radius of about 43, squashed to 0.6 across
            // and 0.3 along. Strokes exist only in the paint, so whatever falls outside the body
            // is cut off.
            float r = 2 + 2.4f * t;
            sp.push_back({84 + r * rt::cos(t) * 0.6f, 232 + r * rt::sin(t) * 0.3f});
        }
        addPolyline(*strokes, sp, pink, 1.4f);
        std::vector<V2> hrt;  // heart on the roof
        for (int i = 0; i <= 60; ++i) {
            float t = float(i) / 60.f * 2 * kPi;
            float x = 16 * rt::pow(rt::sin(t), 3.f);
            float y = 13 * rt::cos(t) - 5 * rt::cos(2 * t) - 2 * rt::cos(3 * t) - rt::cos(4 * t);
            // The curve is worked out with y pointing up, while canvas y points down, hence the
            // minus. The point of the heart, at t = pi, gives y = -17 and lands at 132 + 20.4 =
            // 152.4, below the lobes.
            hrt.push_back({64 + x * 1.2f, 132 - y * 1.2f});
        }
        addPolyline(*strokes, hrt, pink, 1.6f);
        std::vector<V2> st;  // star on the roof
        Poly sp5 = starPoly({64, 178}, 14, 6, 5, 0.2f);
        for (auto v : sp5) st.push_back(v);
        st.push_back(sp5[0]);
        addPolyline(*strokes, st, yellow, 1.5f);
        std::vector<V2> sm;  // smiley on the hood
        for (int i = 0; i <= 40; ++i) {
            float t = float(i) / 40.f * 2 * kPi;
            sm.push_back({42 + 10 * rt::cos(t), 64 + 10 * rt::sin(t)});
        }
        addPolyline(*strokes, sm, green, 1.4f);
        std::vector<V2> mouth;
        for (int i = 0; i <= 12; ++i) {
            // From 0.2 pi to 0.8 pi the sine is positive, which is downwards on the canvas, so the
            // arc lies under the eyes and curves as a smile.
            float t = 0.2f * kPi + float(i) / 12.f * 0.6f * kPi;
            mouth.push_back({42 + 6 * rt::cos(t), 64 + 6 * rt::sin(t)});
        }
        addPolyline(*strokes, mouth, green, 1.3f);
        // The eyes are strokes only 0.2 long, so their width of 1.6 makes them nearly round dots.
        strokes->push_back({{38.5f, 61}, {38.5f, 61.2f}, green, 1.6f});
        strokes->push_back({{45.5f, 61}, {45.5f, 61.2f}, green, 1.6f});
        Rng r(8);
        for (int k = 0; k < 5; ++k) {  // loose squiggles down the sides
            std::vector<V2> q;
            // The side is drawn before the height, and every squiggle takes both from the same
            // generator, so an extra draw here would move all the squiggles after it.
            float x0 = r.uni() < 0.5f ? 22 : 98, y0 = r.range(80, 200);
            for (int i = 0; i <= 14; ++i)
                q.push_back({x0 + 4 * rt::sin(float(i) * 1.7f + float(k)), y0 + float(i) * 2.4f});
            // One colour for each of the five squiggles; k indexes this array directly, so more
            // squiggles need more colours.
            Col cs[] = {blue, orange, yellow, pink, green};
            addPolyline(*strokes, q, cs[k], 1.2f);
        }
        std::vector<V2> ar;  // arrow on the hood
        ar = {{70, 68}, {92, 68}};
        addPolyline(*strokes, ar, orange, 1.5f);
        addPolyline(*strokes, {{86, 63}, {92, 68}, {86, 73}}, orange, 1.5f);
    }
    auto chalk = [strokes](V2 p, Col base) {
        Col c = base;
        // Every sample goes through more than 270 strokes, so the noise is worked out only for
        // those within a unit. Later strokes go over earlier ones, and the grain lets some of the
        // colour beneath show through.
        for (auto& s : *strokes) {
            float d = sdSeg(p, s.a, s.b) - s.w;
            if (d < 1) {
                float grain = 0.55f + 0.45f * vnoise(p * 1.6f, 0, 99);
                c = mixRgb(c, s.c, cov(d) * grain);
            }
        }
        return c;
    };
    l.paint = [chalk](V2 p) {
        Col base = mixRgb(hex(0xf4f2ec), hex(0xe3e0d8), fbm(p * 0.05f, 3, 0, 41) * 0.6f);
        return chalk(p, base);
    };
    return {"chalkyCarSprite", l};
}

// Neon: near-black with glowing cyan and magenta lines.
NamedCar neonCar() {
    CarLook l;
    l.style = Style::Sport;
    l.paint = [](V2) { return hex(0x12121c); };
    l.glass = hex(0x080812);
    l.gloss = 0.7f;
    l.over = [](Canvas& cv, const CarGeom& g) {
        glowStroke(
            cv, [&](V2 p) { return std::fabs(bodySd(g, p) + 5); }, hex(0x18f0ff), 1.0f, 3.0f);
        // A contour inside the roof's edge: 4 units come off each half size and 3 off the corner
        // radius, and fabs turns the box into its outline.
        auto roof = [&](V2 p) { return std::fabs(sdBox(p, g.roofC, g.roofH - V2{4, 4}, g.roofR - 3)); };
        glowStroke(cv, roof, hex(0xff2bd6), 0.9f, 2.5f);
        auto hood = [&](V2 p) {
            return std::min(sdSeg(p, {58, 18}, {58, g.glassTop - 8}),
                            sdSeg(p, {70, 18}, {70, g.glassTop - 8}));
        };
        glowStroke(cv, hood, hex(0xff2bd6), 0.9f, 2.5f);
        auto boot = [&](V2 p) { return sdSeg(p, {44, 214}, {84, 214}); };
        glowStroke(cv, boot, hex(0x18f0ff), 0.9f, 2.5f);
    };
    return {"neonCarSprite", l};
}

// Cross: orange with a big black X stripe.
NamedCar crossCar() {
    CarLook l;
    l.style = Style::Sedan;
    l.paint = [](V2 p) {
        Col c = hex(0xff8a1c);
        V2 a{20, 14}, b{108, 242};
        // The directions must have unit length, because only then is the cross product the
        // distance at right angles to the diagonal. The second line joins the other two corners,
        // from (108, 14) to (20, 242).
        V2 d1 = norm(b - a), d2 = norm(V2{a.x - b.x, b.y - a.y});
        float e1 = std::fabs(cross(p - a, d1));
        float e2 = std::fabs(cross(p - V2{b.x, a.y}, d2));
        float d = std::min(e1, e2);
        // White to 10 units and black to 7.5 leaves a white border 2.5 wide on both sides of the
        // X.
        c = lay(c, hex(0xffffff), d - 10);
        c = lay(c, hex(0x15151a), d - 7.5f);
        return c;
    };
    return {"crossCarSprite", l};
}

// Tri: three-colour body, front to back.
NamedCar triCar() {
    CarLook l;
    l.style = Style::Sedan;
    l.paint = [](V2 p) {
        Col c = p.y < 100 ? hex(0xffcf2e) : (p.y < 170 ? hex(0x22c1d6) : hex(0xff4a6e));
        c = lay(c, hex(0xffffff), std::min(std::fabs(p.y - 100), std::fabs(p.y - 170)) - 1.4f);
        return c;
    };
    return {"triCarSprite", l};
}

// Cinco: powder-blue racer, orange centre stripe, number 5 roundel on the roof.
NamedCar cincoCar(const Font& font) {
    CarLook l;
    l.style = Style::Sport;
    auto five = std::make_shared<Shape>(textShape(font, "5", 44, 44, 0, 0));
    CarGeom g = geomFor(Style::Sport);
    // The roundel is placed from the geometry rather than by fixed numbers, so the large 5 and its
    // disc both follow the sport roof if that moves. The small pair on the hood is fixed at (64,
    // 50).
    five->centreAt(g.roofC);
    auto five2 = std::make_shared<Shape>(textShape(font, "5", 26, 26, 0, 0));
    five2->centreAt({64, 50});
    auto livery = [five, five2, g](V2 p) {
        Col c = hex(0x86c5ea);
        float dx = std::fabs(p.x - 64);
        c = lay(c, hex(0xffffff), dx - 12);
        c = lay(c, hex(0xff7a1a), dx - 10);
        float r1 = sdCircle(p, g.roofC, 19), r2 = sdCircle(p, {64, 50}, 12);
        float r = std::min(r1, r2);
        // Dark disc, then a white one 1.5 units smaller, then the digits: each needs the previous
        // one already beneath it, and all of them cover the centre stripe.
        c = lay(c, hex(0x15151a), r);
        c = lay(c, hex(0xffffff), r + 1.5f);
        float f = std::min(sdShape(*five, p), sdShape(*five2, p));
        c = lay(c, hex(0x15151a), f);
        return c;
    };
    l.paint = livery;
    return {"cincoCarSprite", l};
}

// Navy: deep navy with gold pinstripes.
NamedCar navyCar() {
    CarLook l;
    l.style = Style::Sedan;
    CarGeom g = geomFor(Style::Sedan);
    l.paint = [g](V2 p) {
        Col c = hex(0x1b2c63);
        float d = std::fabs(bodySd(g, p) + 6);
        c = lay(c, hex(0xe8bf4a), d - 0.8f);
        // Folding x twice gives two lines, 4 units either side of the centre at x 60 and 68. The y
        // test keeps them on the hood, ahead of the glass that begins at 74.
        float dx = std::fabs(std::fabs(p.x - 64) - 4);
        if (p.y > 18 && p.y < 70) c = lay(c, hex(0xe8bf4a), dx - 0.8f);
        return c;
    };
    l.roofPaint = [g](V2 p) {
        Col c = hex(0x1b2c63);
        Poly st = starPoly(g.roofC, 12, 5, 5, 0);
        c = lay(c, hex(0xe8bf4a), sdPoly(st, p));
        return c;
    };
    return {"navyCarSprite", l};
}

// Midnight: very dark blue with a starfield.
NamedCar midnightCar() {
    CarLook l;
    l.style = Style::Sport;
    auto stars = std::make_shared<std::vector<std::array<float, 3>>>();
    Rng r(14);
    // Position and radius come from the generator in the order written, which braces guarantee.
    // The list is filled once here; doing so inside the paint would make a new sky for each
    // sample.
    for (int i = 0; i < 90; ++i) stars->push_back({r.range(14, 114), r.range(6, 250), r.range(0.4f, 1.2f)});
    l.paint = [stars](V2 p) {
        float n = fbm(p * 0.03f, 3, 0, 1404);
        Col c = mixRgb(hex(0x070b24), hex(0x2a1850), smooth(0.5f, 0.85f, n) * 0.7f);
        for (auto& s : *stars) {
            float d = sdCircle(p, {s[0], s[1]}, s[2]);
            if (d < 1) c = lay(c, hex(0xf2f6ff), d);
        }
        for (V2 s : {V2{38, 40}, V2{90, 150}, V2{46, 210}, V2{80, 70}})
            c = lay(c, hex(0xffffff), sdSparkle(p, s, 6));
        return c;
    };
    l.glass = hex(0x050712);
    l.gloss = 0.8f;
    return {"midnightCarSprite", l};
}

// Rainbow: diagonal rainbow bands.
NamedCar rainbowCar() {
    CarLook l;
    l.style = Style::Hatch;
    l.paint = [](V2 p) {
        float t = (p.y * 0.8f + p.x * 0.45f) / 250.f;
        // Rounding down to sevenths turns the smooth diagonal into flat bands. At (64, 128) t is
        // about 0.525, which gives 3/7 and a hue near 0.37. The factor 0.86 keeps the hue from
        // coming round to red again.
        float band = std::floor(t * 7.f) / 7.f;
        Col c = hsv(band * 0.86f, 0.78f, 1.0f);
        float e = std::fabs(fract(t * 7.f) - 0.5f);
        (void)e;
        return c;
    };
    return {"rainbowCarSprite", l};
}

// Blaze: black with hot-rod flames licking back from the nose.
NamedCar blazeCar() {
    CarLook l;
    l.style = Style::Sport;
    auto flame = [](V2 p) {
        // Distance-like value: negative inside the flame region.
        float x = p.x - 64;
        float t = fract(x / 17.f + p.y * 0.006f + 0.5f);
        float tip = rt::pow(1 - std::fabs(2 * t - 1), 1.6f);
        float wob = 6 * rt::sin(p.y * 0.07f + x * 0.05f);
        // How far back the flame reaches at this x: 52 units between tongues and up to 95 more at
        // a tip, with a slight waver. It is up to 18 shorter towards the sides. The tongues repeat
        // every 17 units across.
        float limit = 52 + 95 * tip + wob - 18 * smooth(20, 48, std::fabs(x));
        return p.y - limit;
    };
    l.paint = [flame](V2 p) {
        Col c = hex(0x17161b);
        float f = flame(p);
        // flame returns y minus its limit, so subtracting it from y gives the limit back. r is
        // then the share of the flame's length travelled from the nose, and the colours run from
        // yellow through orange to red whatever the length of the tongue.
        float lim = p.y - f;
        float r = clamp01(p.y / std::max(lim, 1.f));
        Col fl = r < 0.45f ? mixRgb(hex(0xfff27a), hex(0xffb300), r / 0.45f)
                           : mixRgb(hex(0xff8c00), hex(0xe0141c), smooth(0.45f, 1.f, r));
        c = lay(c, hex(0x8a0d0d), f - 2.f);
        c = lay(c, fl, f);
        return c;
    };
    // The flames can reach past y 120, where the sport roof begins, so the roof has its own plain
    // black.
    l.roofPaint = [](V2) { return hex(0x17161b); };
    l.gloss = 0.8f;
    return {"blazeCarSprite", l};
}

// Invi: almost invisible glass body with a bright outline.
NamedCar inviCar() {
    CarLook l;
    l.style = Style::Sedan;
    // The alpha rises from 0.1 at the nose to 0.16 at the tail, so the shape is carried mainly by
    // the outlines here and in the over hook.
    l.paint = [](V2 p) { return Col{0.8f, 0.92f, 1.f, 0.1f + 0.06f * smooth(0, 256, p.y)}; };
    l.glass = Col{0.6f, 0.8f, 1.f, 1};
    l.glassA = 0.16f;
    l.tyreA = 0.45f;
    l.shadowA = 0.08f;
    l.outline = Col{0.86f, 0.97f, 1.f, 0.95f};
    l.outlineW = 1.1f;
    l.lights = false;
    l.seams = false;
    l.gloss = 0.2f;
    l.over = [](Canvas& cv, const CarGeom& g) {
        auto gl = [&](V2 p) { return std::fabs(sdPoly(g.glass, p) - g.glassR) - 0.6f; };
        fillCol(cv, gl, Col{0.86f, 0.97f, 1.f, 0.7f});
        auto rf = [&](V2 p) { return std::fabs(sdBox(p, g.roofC, g.roofH, g.roofR)) - 0.6f; };
        fillCol(cv, rf, Col{0.86f, 0.97f, 1.f, 0.7f});
        paintAll(cv, [&](V2 p) {
            float band = fract((p.x * 0.9f + p.y) / 90.f);
            float a = band < 0.12f ? 0.22f * rt::sin(band / 0.12f * kPi) : 0.f;
            // paintAll is not bound to a shape, so the sheen is multiplied by the body's coverage.
            // The added 2 stops it two units short of the edge.
            return Col{1, 1, 1, a * cov(bodySd(g, p) + 2)};
        });
        for (float sx : {-1.f, 1.f}) {
            V2 hc{64 + sx * g.headX, g.headY};
            fillCol(
                cv,
                [=](V2 p) {
                    return std::fabs(sdBox(p, hc, {8, 3.2f}, 3)) - 0.5f;
                },
                Col{1, 1, 0.8f, 0.8f});
        }
    };
    return {"inviCarSprite", l};
}

// Camo: olive camouflage on a rugged armoured body.
NamedCar camoCar() {
    CarLook l;
    l.style = Style::Armored;
    l.gloss = 0.25f, l.shin = 14;
    l.paint = [](V2 p) {
        float n1 = fbm(p * 0.045f, 4, 0, 31), n2 = fbm(p * 0.05f + V2{7, 3}, 4, 0, 57);
        Col c = hex(0x6b7445);
        // The order of the tests decides overlaps: tan covers dark green, and brown covers tan.
        // With n1 = 0.6 and n2 = 0.7 the result is tan; with n1 = 0.3 and n2 = 0.7 it is brown.
        if (n1 > 0.56f) c = hex(0x3a4526);
        if (n2 > 0.6f) c = hex(0xb0a473);
        if (n1 < 0.38f) c = hex(0x6a5235);
        return c;
    };
    l.glass = hex(0x141a12);
    l.over = [](Canvas& cv, const CarGeom&) {
        // Spare wheel on the back and a jerry can rack.
        auto spare = [](V2 p) { return sdBox(p, {64, 243}, {15, 6}, 4); };
        fill(cv, spare,
             [&](V2 p) { return bevelShade(hex(0x23242a), spare(p), gradient(spare, p), 3, 0.4f, 10); });
        fillCol(
            cv,
            [&](V2 p) {
                return sdBox(p, {64, 243}, {6, 2.5f}, 2);
            },
            hex(0x7b8088));
    };
    return {"camoCarSprite", l};
}

// The player's cars in catalogue order.
std::vector<NamedCar> playerCars(const Font& font) {
    // Only Cinco needs the font, to turn its number into shapes while the look is being built.
    return {stockCar(),   blueCar(),     luckyCar(),   punkCar(),  goldenCar(), armoredCar(),
            phantomCar(), chalkyCar(),   neonCar(),    crossCar(), triCar(),    cincoCar(font),
            navyCar(),    midnightCar(), rainbowCar(), blazeCar(), inviCar(),   camoCar()};
}

// A roof light bar: a red and a blue lamp with their glow on a dark base, at height y.
void lightBar(Canvas& cv, float y, float redX, float blueX, V2 lampHalf, V2 baseHalf) {
    auto red = [&](V2 p) { return sdBox(p, {redX, y}, lampHalf, 3); };
    auto blue = [&](V2 p) { return sdBox(p, {blueX, y}, lampHalf, 3); };
    // Both glows come before the base and the lamps. Painted later, they would tint the dark base
    // and wash over the lamp next to them.
    fillSoft(
        cv, [&](V2 p) { return red(p) - 3; }, Col{1, 0.1f, 0.1f, 0.45f}, 7);
    fillSoft(
        cv, [&](V2 p) { return blue(p) - 3; }, Col{0.15f, 0.35f, 1, 0.45f}, 7);
    auto base = [&](V2 p) { return sdBox(p, {64, y}, baseHalf, 4); };
    fill(cv, base, [&](V2 p) { return bevelShade(hex(0x2b2d33), base(p), gradient(base, p), 2, 0.6f, 10); });
    fill(cv, red, [&](V2 p) { return bevelShade(hex(0xff2424), red(p), gradient(red, p), 3, 1.0f, 8); });
    fill(cv, blue, [&](V2 p) { return bevelShade(hex(0x2a64ff), blue(p), gradient(blue, p), 3, 1.0f, 8); });
    fillCol(
        cv, [&](V2 p) { return std::fabs(base(p)) - 0.5f; }, hex(0x0d0e11));
}

std::vector<NamedCar> trafficCars() {
    std::vector<NamedCar> cars;
    struct T {
        const char* name;
        uint32_t col;
        Style st;
    };
    // No traffic car has a body and colour of a player's car: the player's own car must never be
    // mistaken for one coming the other way (the stock car is a red hatchback, Phantom a violet sport).
    const T list[] = {{"traffic_red", 0xa82430, Style::Van},      {"traffic_yellow", 0xf5c21b, Style::Hatch},
                      {"traffic_green", 0x3aa94b, Style::Sport},  {"traffic_white", 0xeceef0, Style::Sedan},
                      {"traffic_purple", 0x8048cc, Style::Hatch}, {"traffic_orange", 0xf07a1c, Style::Van},
                      {"traffic_cyan", 0x25bfd4, Style::Hatch}};
    for (const T& t : list) {
        CarLook l;
        l.style = t.st;
        l.paint = plain(hex(t.col));
        // The over hook holds one function, and the traffic_white test below assigns it as well.
        // The white car is a sedan, so the two do not meet; made a van, it would get the sunroof
        // and lose these bars.
        if (t.st == Style::Van)
            l.over = [](Canvas& cv, const CarGeom& g) {
                // Three bars across the load area, at y 105, 165 and 225 for the van's roof centre
                // of 155.
                for (float y : {g.roofC.y - 50, g.roofC.y + 10, g.roofC.y + 70}) {
                    auto bar = [y](V2 p) { return sdBox(p, {64, y}, {40, 2.4f}, 2); };
                    fill(cv, bar, [&](V2 p) {
                        return bevelShade(hex(0x9aa0a8), bar(p), gradient(bar, p), 2, 0.8f, 10);
                    });
                    fillCol(
                        cv, [&](V2 p) { return std::fabs(bar(p)) - 0.4f; }, hex(0x2a2c31));
                }
            };
        if (std::string(t.name) == "traffic_white")
            l.over = [](Canvas& cv, const CarGeom& g) {
                auto sun = [&](V2 p) { return sdBox(p, g.roofC - V2{0, 6}, {20, 14}, 4); };
                fill(cv, sun, [&](V2 p) {
                    // The tint runs over exactly the sunroof's length. With the roof centre at 138
                    // the panel spans y 118 to 146, and the expression is 0 at the first and 1 at
                    // the second.
                    return shade(mixRgb(hex(0x3a4d63), hex(0x1a2331), clamp01((p.y - g.roofC.y + 20) / 28)),
                                 0.7f + 0.3f * smooth(0, 3, -sun(p)));
                });
                fillCol(
                    cv, [&](V2 p) { return std::fabs(sun(p)) - 0.5f; }, Col{0, 0, 0, 0.5f});
            };
        cars.push_back({t.name, l});
    }
    {  // Police: black and white with a red-blue light bar.
        CarLook l;
        l.style = Style::Sedan;
        // The white middle runs from y 86 to 190 and takes in the whole sedan roof, 104 to 172,
        // which is painted the same white. Hood and boot stay black.
        l.paint = [](V2 p) { return (p.y > 86 && p.y < 190) ? hex(0xf3f4f6) : hex(0x17181d); };
        l.roofPaint = [](V2) { return hex(0xf3f4f6); };
        l.over = [](Canvas& cv, const CarGeom& g) {
            float y = g.roofC.y - 14;
            lightBar(cv, y, 50, 78, {13, 5}, {30, 6.5f});
            // Gold star badge on the bonnet.
            Poly st = starPoly({64, 46}, 9, 4, 5, 0);
            auto sd = [&](V2 p) { return sdPoly(st, p) - 0.6f; };
            fill(cv, sd,
                 [&](V2 p) { return bevelShade(hex(0xf2c230), sd(p), gradient(sd, p), 2, 0.9f, 10); });
            // Push bar.
            auto bar = [](V2 p) { return sdBox(p, {64, 6}, {24, 2.6f}, 2); };
            fillCol(cv, bar, hex(0x2a2b30));
        };
        cars.push_back({"police", l});
    }
    {  // Ambulance: white van with a red stripe, red cross and lights.
        CarLook l;
        l.style = Style::Van;
        l.paint = [](V2 p) {
            Col c = hex(0xf5f6f8);
            float dx = std::fabs(p.x - 64);
            // A stripe along each side, 41 to 47 units from the centre line. It starts at y 80,
            // just behind the windscreen, which ends at 79.
            if (p.y > 80) c = lay(c, hex(0xe3262a), std::fabs(dx - 44) - 3);
            return c;
        };
        CarGeom vg = geomFor(Style::Van);
        l.roofPaint = [vg](V2 p) {
            Col c = hex(0xf5f6f8);
            V2 cc = vg.roofC + V2{0, 12};
            // The smaller of two box distances is their union, so a wide bar and a tall bar form
            // the cross.
            float arm = std::min(sdBox(p, cc, {24, 8}, 1.5f), sdBox(p, cc, {8, 24}, 1.5f));
            c = lay(c, hex(0xe3262a), arm);
            float band = std::fabs(p.y - (vg.roofC.y + vg.roofH.y - 14)) - 5;
            c = lay(c, hex(0xe3262a), band);
            return c;
        };
        l.over = [](Canvas& cv, const CarGeom& g) {
            float y = g.roofC.y - g.roofH.y + 9;
            lightBar(cv, y, 48, 80, {13, 4.5f}, {33, 6});
            for (float sx : {-1.f, 1.f}) {  // amber markers at the back corners
                V2 c{64 + sx * 40, 236};
                auto am = [c](V2 p) { return sdCircle(p, c, 3); };
                fill(cv, am,
                     [&](V2 p) { return bevelShade(hex(0xffa41a), am(p), gradient(am, p), 2, 1.0f, 8); });
            }
        };
        cars.push_back({"ambulance", l});
    }
    return cars;
}

}  // namespace

void genCars(Output& out, const Font& font) {
    std::printf("cars\n");
    for (auto& c : playerCars(font)) {
        Canvas cv(128, 256, 3);
        // The phantom is finished on a canvas of its own and then laid down at 0.66, so the car
        // fades as a whole. Drawing its parts translucent one by one would let tyres and glass
        // show through the body.
        if (c.name == "phantomCarSprite") {
            Canvas layer(128, 256, 3);
            drawCar(layer, c.look);
            CarGeom g = geomFor(c.look.style);
            // Wisps trailing off the back and sides.
            paintAll(cv, [&](V2 p) {
                float d = bodySd(g, p);
                // These wisps are painted before the car and only outside its body. They fade by a
                // factor of e every 7 units, and the noise breaks them up into trails. The rim
                // glow follows the composite, so it keeps its full strength.
                float n = fbm(V2{p.x * 0.08f, p.y * 0.03f - 0.5f}, 4, 0, 1707);
                float a =
                    rt::exp(-std::max(d, 0.f) / 7.f) * smooth(0.35f, 0.75f, n) * 0.55f * (d > 0 ? 1.f : 0.f);
                return Col{0.72f, 0.64f, 1.f, a};
            });
            composite(cv, layer, 0.66f);
            glowStroke(
                cv, [&](V2 p) { return std::fabs(bodySd(g, p)); }, hex(0xb9a6ff), 0.6f, 3.5f);
        } else {
            drawCar(cv, c.look);
        }
        save(out, cv, c.name);
    }
    std::printf("traffic\n");
    // The light is shared by everything drawn, so it has to be put back after the loop, or
    // whatever is drawn next would be lit from the wrong side. A half turn reverses x and y, so
    // reversing them beforehand makes the turned traffic match the light on the player's cars.
    V3 keep = g_light;
    g_light = {-keep.x, -keep.y, keep.z};  // drawn nose up, then turned to face down the screen
    for (auto& c : trafficCars()) {
        Canvas cv(128, 256, 3);
        drawCar(cv, c.look);
        save(out, cv, c.name, true);
    }
    g_light = keep;
}

}  // namespace gen
