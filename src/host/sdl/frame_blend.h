// Blending rows of pixels over the composed frame, which is opaque ARGB: plain, tinted and one-colour
// rows, four pixels at a time where the CPU allows. Only the software blitter includes this.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vel::sdl {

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
#endif

// Blends a row of straight-alpha pixels over the frame; four at a time where the CPU allows.
inline void blendRow(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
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
        const __m128i dlo = _mm_unpacklo_epi8(dp, zero), dhi = _mm_unpackhi_epi8(dp, zero);
        const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff);
        const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff);
        const __m128i rlo = div255x8(
            _mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(k255, alo))));
        const __m128i rhi = div255x8(
            _mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(k255, ahi))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(rlo, rhi), opaque));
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
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i t = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), zero);
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sp, 24), zero)) == 0xffff) continue;
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i slo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(sp, zero), t));
        const __m128i shi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(sp, zero), t));
        const __m128i dlo = _mm_unpacklo_epi8(dp, zero), dhi = _mm_unpackhi_epi8(dp, zero);
        const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff);
        const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff);
        const __m128i rlo = div255x8(
            _mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(k255, alo))));
        const __m128i rhi = div255x8(
            _mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(k255, ahi))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(rlo, rhi), opaque));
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
    const uint32_t a = v >> 24, ia = 255 - a;
    int i = 0;
#if defined(__SSE2__)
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
