/*
 * Builds outlines and measures how far a point lies from them. mirrored and starPoly make single
 * polygons for sdPoly, while textShape turns glyph curves into closed polylines that sdShape
 * measures as one even-odd shape. textShape needs a Font that loadFont returned with ok set.
 * bevelShade takes such a distance and its gradient and lights the rim.
 */
#include "shapes.h"

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace gen {

// Keeps the smallest squared distance to an edge and takes one root at the end. The sign flips at
// each edge that a horizontal ray from p crosses, so an odd count means inside. Neighbouring
// points must differ, since dot(e, e) is a divisor.
float sdPoly(const Poly& v, V2 p) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        V2 e = v[j] - v[i], w = p - v[i];
        V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        d = std::min(d, dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float sdShape(const Shape& s, V2 p) {
    float bx = std::max({s.x0 - p.x, p.x - s.x1, 0.f}), by = std::max({s.y0 - p.y, p.y - s.y1, 0.f});
    float bd = std::sqrt(bx * bx + by * by);
    // Far points get the distance to the bounding box, which never exceeds the true one, so
    // bounds() must be current. A shape without contours also ends here, far outside.
    if (bd > 48) return bd;
    float d = 1e30f, sg = 1;
    for (auto& v : s.contours) {
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            V2 e = v[j] - v[i], w = p - v[i];
            float ee = dot(e, e);
            // Repeated points make an edge of no length, which would divide by zero.
            if (ee < 1e-12f) continue;
            V2 b = w - e * clamp01(dot(w, e) / ee);
            d = std::min(d, dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sg = -sg;
        }
    }
    return sg * std::sqrt(d);
}

Font loadFont(const char* path) {
    Font f;
    std::ifstream in(path, std::ios::binary);
    if (!in) return f;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size <= 0) return f;
    f.data.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(f.data.data()), size)) f.data.clear();
    // An empty buffer or short read leaves ok false before any parsing. info keeps a pointer into
    // data, so the buffer must outlive it and must not be resized.
    f.ok = !f.data.empty() &&
           stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0));
    return f;
}

Shape textShape(const Font& f, const std::string& text, float emX, float emY, float skew, float track) {
    Shape s;
    int unitsPerEm = 0;
    {
        float sc = stbtt_ScaleForMappingEmToPixels(&f.info, 1.f);
        unitsPerEm = int(std::lround(1.f / sc));
    }
    float kx = emX / float(unitsPerEm), ky = emY / float(unitsPerEm);
    float pen = 0;
    for (size_t ci = 0; ci < text.size(); ++ci) {
        int g = stbtt_FindGlyphIndex(&f.info, text[ci]);
        stbtt_vertex* v = nullptr;
        int n = stbtt_GetGlyphShape(&f.info, g, &v);
        // Font y points up and canvas y down, hence the minus. With skew 0.2 a point 100 pixels
        // above the baseline moves 20 to the right.
        auto tp = [&](float x, float y) { return V2{pen + x * kx + skew * y * ky, -y * ky}; };
        V2 last;
        for (int i = 0; i < n; ++i) {
            const stbtt_vertex& e = v[i];
            V2 to = tp(e.x, e.y);
            if (e.type == STBTT_vmove) {
                s.contours.emplace_back();
                s.contours.back().push_back(to);
            } else if (e.type == STBTT_vline) {
                s.contours.back().push_back(to);
            } else if (e.type == STBTT_vcurve) {
                V2 c = tp(e.cx, e.cy);
                // Starts at 1 because the curve's first point is already in the contour.
                for (int k = 1; k <= 10; ++k) {
                    float t = float(k) / 10.f, u = 1 - t;
                    s.contours.back().push_back(last * (u * u) + c * (2 * u * t) + to * (t * t));
                }
            } else if (e.type == STBTT_vcubic) {
                V2 c1 = tp(e.cx, e.cy), c2 = tp(e.cx1, e.cy1);
                for (int k = 1; k <= 14; ++k) {
                    float t = float(k) / 14.f, u = 1 - t;
                    s.contours.back().push_back(last * (u * u * u) + c1 * (3 * u * u * t) +
                                                c2 * (3 * u * t * t) + to * (t * t * t));
                }
            }
            last = to;
        }
        stbtt_FreeShape(&f.info, v);
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&f.info, g, &adv, &lsb);
        pen += float(adv) * kx + track;
        if (ci + 1 < text.size())
            pen += float(stbtt_GetGlyphKernAdvance(&f.info, g, stbtt_FindGlyphIndex(&f.info, text[ci + 1]))) *
                   kx;
    }
    // Drops a last point that repeats the first, since the distance loops close the contour
    // themselves.
    for (auto& c : s.contours)
        if (c.size() > 1 && len(c.front() - c.back()) < 1e-4f) c.pop_back();
    s.bounds();
    return s;
}

// About cx 24, the pairs (0, 10) and (20, 5) give (34, 0), (29, 20), (19, 20), (14, 0).
Poly mirrored(float cx, std::initializer_list<std::pair<float, float>> right) {
    Poly p;
    for (auto& [y, hw] : right) p.push_back({cx + hw, y});
    std::vector<std::pair<float, float>> r(right);
    for (auto it = r.rbegin(); it != r.rend(); ++it) p.push_back({cx - it->second, it->first});
    return p;
}

// Outer and inner points alternate every pi / n; a0 = 0 puts the first one straight up.
Poly starPoly(V2 c, float ro, float ri, int n, float a0) {
    Poly p;
    for (int i = 0; i < 2 * n; ++i) {
        float a = a0 + kPi * float(i) / float(n);
        float r = (i % 2 == 0) ? ro : ri;
        p.push_back({c.x + r * rt::sin(a), c.y - r * rt::cos(a)});
    }
    return p;
}

Col bevelShade(Col base, float d, V2 g, float bevel, float gloss, float shin) {
    float s = clamp01(-d / bevel), u = 1 - s;
    // The rim follows a quarter circle: steep at the edge, where the slope is capped at 3, about
    // 0.58 halfway in, and flat from `bevel` pixels inwards.
    float slope = std::min(u / std::sqrt(std::max(1 - u * u, 0.04f)), 3.f);
    V3 n = norm3({g.x * slope, g.y * slope, 1});
    const float amb = 0.42f;
    float ndl = std::max(0.f, dot3(n, g_light));
    // Dividing by the light on a flat surface makes k exactly 1 there, so flat areas keep their
    // base colour before the highlight is added.
    float k = (amb + (1 - amb) * ndl) / (amb + (1 - amb) * g_light.z);
    V3 hv = norm3({g_light.x, g_light.y, g_light.z + 1});
    float specular = rt::pow(std::max(0.f, dot3(n, hv)), shin) * gloss;
    return {base.r * k + specular, base.g * k + specular, base.b * k + specular, base.a};
}

}  // namespace gen
