// Blending rows of pixels over the composed frame, which is opaque ARGB: plain, tinted and one-colour
// rows, four pixels at a time where the CPU allows. Only the software blitter includes this.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where the CPU may have AVX2 (x86-64 built for any x86-64), the rows are also done eight pixels at a
// time when it has: the same integer arithmetic, so the same pixels.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__) && !defined(__AVX2__)
#define VELMORA_BLEND_AVX2 1
#include <immintrin.h>
#endif

namespace vel::sdl {

#if defined(VELMORA_BLEND_AVX2)
inline bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

__attribute__((target("avx2"))) inline __m256i div255x16(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// s * a + d * (255 - a) / 255 for sixteen channels; `a` holds each pixel's alpha in its four channels.
__attribute__((target("avx2"))) inline __m256i over16(__m256i s, __m256i d, __m256i a) {
    return div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s, a),
                                      _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a))));
}

__attribute__((target("avx2"))) inline __m256i alphas16(__m256i x) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xff), 0xff);
}

// The rows below, eight pixels at a time; each returns how many pixels it did (a multiple of eight).
__attribute__((target("avx2"))) inline int blendRowAvx2(uint32_t* d, const uint32_t* s, int n) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i alpha = _mm256_srli_epi32(sp, 24);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;  // all clear
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, full)) == -1) {          // all solid
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sp);
            continue;
        }
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i slo = _mm256_unpacklo_epi8(sp, zero), shi = _mm256_unpackhi_epi8(sp, zero);
        const __m256i lo = over16(slo, _mm256_unpacklo_epi8(dp, zero), alphas16(slo));
        const __m256i hi = over16(shi, _mm256_unpackhi_epi8(dp, zero), alphas16(shi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    }
    return i;
}

__attribute__((target("avx2"))) inline int blendRowTintedAvx2(uint32_t* d, const uint32_t* s, int n,
                                                              uint32_t tint) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i t = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tint)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(sp, 24), zero)) == -1) continue;
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i slo = div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sp, zero), t));
        const __m256i shi = div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sp, zero), t));
        const __m256i lo = over16(slo, _mm256_unpacklo_epi8(dp, zero), alphas16(slo));
        const __m256i hi = over16(shi, _mm256_unpackhi_epi8(dp, zero), alphas16(shi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    }
    return i;
}

__attribute__((target("avx2"))) inline int fillRowAvx2(uint32_t* d, int n, uint32_t v) {
    const uint32_t a = v >> 24;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(v)), zero);
    const __m256i ca = _mm256_mullo_epi16(c, _mm256_set1_epi16(static_cast<short>(a)));
    const __m256i ia = _mm256_set1_epi16(static_cast<short>(255 - a));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo =
            div255x16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), ia), ca));
        const __m256i hi =
            div255x16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), ia), ca));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    }
    return i;
}
#endif

// x / 255 for x up to 255 * 255, exact after rounding.
inline uint32_t div255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// The frame is opaque: d = s * a + d * (1 - a) per channel, alpha kept at 255.
inline uint32_t over(uint32_t p, uint32_t q) {
    const uint32_t a = p >> 24, ia = 255 - a;
    return 0xff000000u | (div255(((p >> 16) & 0xff) * a + ((q >> 16) & 0xff) * ia) << 16) |
           (div255(((p >> 8) & 0xff) * a + ((q >> 8) & 0xff) * ia) << 8) |
           div255((p & 0xff) * a + (q & 0xff) * ia);
}

#if defined(__SSE2__)
inline __m128i div255x8(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// s * a + d * (255 - a) / 255 for eight channels; `a` holds each pixel's alpha in its four channels.
inline __m128i over8(__m128i s, __m128i d, __m128i a) {
    return div255x8(
        _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))));
}

inline __m128i alphas8(__m128i x) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xff), 0xff);
}
#endif

// Blends a row of straight-alpha pixels over the frame; four at a time where the CPU allows.
inline void blendRow(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#if defined(VELMORA_BLEND_AVX2)
    if (hasAvx2()) i = blendRowAvx2(d, s, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u)), full = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i alpha = _mm_srli_epi32(sp, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) continue;  // all clear
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, full)) == 0xffff) {          // all solid
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sp);
            continue;
        }
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i slo = _mm_unpacklo_epi8(sp, zero), shi = _mm_unpackhi_epi8(sp, zero);
        const __m128i lo = over8(slo, _mm_unpacklo_epi8(dp, zero), alphas8(slo));
        const __m128i hi = over8(shi, _mm_unpackhi_epi8(dp, zero), alphas8(shi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t a = s[i] >> 24;
        if (a == 255)
            d[i] = s[i];
        else if (a)
            d[i] = over(s[i], d[i]);
    }
}

// Multiplies straight-alpha pixel `p` by `tint` channel by channel (alpha too).
inline uint32_t tinted(uint32_t p, uint32_t tint) {
    return (div255((p >> 24) * (tint >> 24)) << 24) |
           (div255(((p >> 16) & 0xff) * ((tint >> 16) & 0xff)) << 16) |
           (div255(((p >> 8) & 0xff) * ((tint >> 8) & 0xff)) << 8) | div255((p & 0xff) * (tint & 0xff));
}

// blendRow for pixels multiplied by `tint` first: the same result as blending pixels baked with the
// tint, so that one baked image serves every tint and fade.
inline void blendRowTinted(uint32_t* d, const uint32_t* s, int n, uint32_t tint) {
    int i = 0;
#if defined(VELMORA_BLEND_AVX2)
    if (hasAvx2()) i = blendRowTintedAvx2(d, s, n, tint);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i t = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), zero);
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sp, 24), zero)) == 0xffff) continue;
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i slo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(sp, zero), t));
        const __m128i shi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(sp, zero), t));
        const __m128i lo = over8(slo, _mm_unpacklo_epi8(dp, zero), alphas8(slo));
        const __m128i hi = over8(shi, _mm_unpackhi_epi8(dp, zero), alphas8(shi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < n; ++i) {
        if (!(s[i] >> 24)) continue;
        const uint32_t p = tinted(s[i], tint);
        if ((p >> 24) == 255)
            d[i] = p;
        else
            d[i] = over(p, d[i]);
    }
}

// Blends one colour (straight alpha `v`) over a row of the frame.
inline void fillRow(uint32_t* d, int n, uint32_t v) {
    int i = 0;
#if defined(VELMORA_BLEND_AVX2)
    if (hasAvx2()) i = fillRowAvx2(d, n, v);
#endif
#if defined(__SSE2__)
    const uint32_t a = v >> 24, ia = 255 - a;
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(v)), zero);
    const __m128i ca = _mm_mullo_epi16(c, _mm_set1_epi16(static_cast<short>(a)));
    const __m128i iav = _mm_set1_epi16(static_cast<short>(ia));
    for (; i + 4 <= n; i += 4) {
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = div255x8(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), iav), ca));
        const __m128i hi = div255x8(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), iav), ca));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < n; ++i) d[i] = over(v, d[i]);
}

}  // namespace vel::sdl
