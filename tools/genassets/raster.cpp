/*
 * Turns finished drawing layers into sprite files. composite merges one canvas into another while
 * both hold premultiplied samples, and resolve reduces a canvas to 8-bit pixels. save runs
 * resolve, the optional half turn and savePng in that order, so the turn works on final pixels.
 */
#include "raster.h"

#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace gen {

// Opacity scales colour directly because colour is already multiplied by alpha: opaque white at
// 0.5 over opaque black gives 0.5 grey with alpha 1.
void composite(Canvas& dst, const Canvas& src, float opacity) {
    for (size_t i = 0; i < dst.px.size(); ++i) {
        const Col& s = src.px[i];
        Col& d = dst.px[i];
        float a = s.a * opacity;
        d.r = s.r * opacity + d.r * (1 - a);
        d.g = s.g * opacity + d.g * (1 - a);
        d.b = s.b * opacity + d.b * (1 - a);
        d.a = a + d.a * (1 - a);
    }
}

Image resolve(const Canvas& cv) {
    Image im{cv.w, cv.h, std::vector<uint8_t>(size_t(cv.w) * size_t(cv.h) * 4)};
    const float n = float(cv.ss * cv.ss);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            // Averaging premultiplied colour keeps empty samples from darkening edges. With ss 3
            // and three opaque white samples out of nine, colour divides back to 255 and alpha
            // becomes 85.
            Col s;
            for (int j = 0; j < cv.ss; ++j)
                for (int i = 0; i < cv.ss; ++i) {
                    const Col& c = cv.px[size_t(y * cv.ss + j) * size_t(cv.sw) + size_t(x * cv.ss + i)];
                    s.r += c.r, s.g += c.g, s.b += c.b, s.a += c.a;
                }
            s.r /= n, s.g /= n, s.b /= n, s.a /= n;
            uint8_t* o = &im.rgba[(size_t(y) * size_t(cv.w) + size_t(x)) * 4];
            float a = clamp01(s.a);
            auto q = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.f)); };
            if (a > 1e-5f) {
                o[0] = q(s.r / a), o[1] = q(s.g / a), o[2] = q(s.b / a);
            } else {
                o[0] = o[1] = o[2] = 0;
            }
            o[3] = q(a);
        }
    return im;
}
// Swapping pixel i with n - 1 - i reverses rows and columns together; with an odd count the middle
// pixel stays.
void rotate180(Image& im) {
    size_t n = size_t(im.w) * size_t(im.h);
    for (size_t i = 0; i < n / 2; ++i)
        for (int k = 0; k < 4; ++k)
            std::swap(im.rgba[i * 4 + size_t(k)], im.rgba[(n - 1 - i) * 4 + size_t(k)]);
}
void savePng(Output& out, const Image& im, const std::string& name) {
    const std::string path = out.path("sprites", name + ".png");
    if (!stbi_write_png(path.c_str(), im.w, im.h, 4, im.rgba.data(), im.w * 4)) {
        out.fail("cannot write " + path);
        return;
    }
    std::printf("  %-28s %4dx%-4d %7ju bytes\n", (name + ".png").c_str(), im.w, im.h,
                std::uintmax_t(std::filesystem::file_size(path)));
}
void save(Output& out, const Canvas& cv, const std::string& name, bool rotated) {
    Image im = resolve(cv);
    if (rotated) rotate180(im);
    savePng(out, im, name);
}

}  // namespace gen
