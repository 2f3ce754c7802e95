// The blitter's cache of baked images: found by image, source, size, flip, turn and sector (or a
// pixel's size off, for an unturned image), kept while used and dropped when unused for a while or
// over the budget.
#include <algorithm>
#include <cmath>

#include "host/sdl/sdl_blit.h"

namespace vel::sdl {

size_t Blitter::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<uint64_t>()(k.image);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, k.flip, k.angle, k.radial})
        h = h * 1000003u ^ static_cast<size_t>(static_cast<unsigned>(v));
    return h;
}

Blitter::Key Blitter::keyOf(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip, double angle,
                            float radial) {
    return {tex.id,
            s.x,
            s.y,
            s.w,
            s.h,
            dw,
            dh,
            flip,
            static_cast<int>(std::lround(angle * 16)),
            radial < 0 ? -1 : static_cast<int>(std::lround(radial * 1024))};
}

const Blitter::Baked& Blitter::baked(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip,
                                     double angle, float radial) {
    const Key key = keyOf(tex, s, dw, dh, flip, angle, radial);
    auto it = baked_.find(key);
    if (it == baked_.end()) {
        Baked b;
        bake(b, tex, s, dw, dh, flip, key.angle / 16.0,
             key.radial < 0 ? -1.0f : static_cast<float>(key.radial) / 1024);
        bytes_ += b.px.size() * 4;
        it = baked_.emplace(key, std::move(b)).first;
    }
    it->second.lastUsed = frameCount_;
    return it->second;
}

const Blitter::Baked* Blitter::nearBake(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip) {
    // This size first (what a still image always finds), then a pixel either way.
    static constexpr int kTries[9][2] = {{0, 0},   {-1, 0}, {1, 0},  {0, -1}, {0, 1},
                                         {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Small images are baked again instead: there a pixel is a large part of the picture.
    const int tries = dw >= kNearMin && dh >= kNearMin ? 9 : 1;
    for (int i = 0; i < tries; ++i) {
        const int* d = kTries[i];
        auto it = baked_.find(keyOf(tex, s, dw + d[0], dh + d[1], flip, 0, -1));
        if (it == baked_.end()) continue;
        it->second.lastUsed = frameCount_;
        return &it->second;
    }
    return nullptr;
}

void Blitter::prepare(const TexRef& tex, const SDL_Rect& s, int dw, int dh, int flip, double angle) {
    if (angle == 0) {
        if (nearBake(tex, s, dw, dh, flip)) return;
    } else if (auto it = baked_.find(keyOf(tex, s, dw, dh, flip, angle, -1)); it != baked_.end()) {
        it->second.lastUsed = frameCount_;
        return;
    }
    if (preparing_->allow()) baked(tex, s, dw, dh, flip, angle, -1);
}

size_t Blitter::budgetBytes() const {
    const size_t frame = static_cast<size_t>(std::max(fw_, 0)) * static_cast<size_t>(std::max(fh_, 0)) * 4;
    return std::clamp(kBudgetFrames * frame, kMinBudgetBytes, kMaxBudgetBytes);
}

void Blitter::endFrame() {
    ++frameCount_;
    const size_t budget = budgetBytes();
    if (frameCount_ % 30 != 0 && bytes_ <= budget) return;
    auto drop = [this](uint64_t olderThan) {
        std::erase_if(baked_, [&](const auto& kv) {
            if (kv.second.lastUsed >= olderThan) return false;
            bytes_ -= kv.second.px.size() * 4;
            return true;
        });
    };
    if (frameCount_ > kKeepFrames) drop(frameCount_ - kKeepFrames);
    // Over the budget even so (a fade baking an image per step, a window resized many times in a
    // short while): the oldest go first, never what the last frame used.
    while (bytes_ > budget && !baked_.empty()) {
        uint64_t oldest = frameCount_;
        for (const auto& kv : baked_) oldest = std::min(oldest, kv.second.lastUsed);
        if (oldest + 1 >= frameCount_) break;
        drop(oldest + 1);
    }
}

}  // namespace vel::sdl
