#include "host/sdl/decode_budget.h"

#include <algorithm>
#include <vector>

namespace vel::sdl {

namespace {

std::string megabytes(uint64_t bytes) {
    char text[32];
    SDL_snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Rates and channel counts of real sounds; a header outside them is damaged or hostile.
bool plausible(uint32_t rate, uint32_t channels, std::string& why) {
    if (rate >= 8000 && rate <= 192000 && channels >= 1 && channels <= 8) return true;
    why = "claims " + std::to_string(rate) + " Hz and " + std::to_string(channels) +
          " channels, which no sound of the game has";
    return false;
}

uint64_t converted(uint64_t frames, uint32_t rate, const SoundFormat& out) {
    // Resampling rounds up a little; one frame more per second is plenty.
    const uint64_t outFrames = frames * static_cast<uint64_t>(out.rate) / rate + 1 + frames / rate;
    return outFrames * static_cast<uint64_t>(out.channels) * static_cast<uint64_t>(out.bytesPerSample);
}

std::vector<unsigned char> readAt(SDL_RWops* rw, Sint64 at, size_t n) {
    std::vector<unsigned char> bytes(n);
    if (SDL_RWseek(rw, at, RW_SEEK_SET) != at) return {};
    bytes.resize(SDL_RWread(rw, bytes.data(), 1, n));
    return bytes;
}

// Ogg Vorbis: the identification header in the first page gives the rate and channels; the last page's
// granule position is the number of frames the stream holds.
uint64_t vorbis(SDL_RWops* rw, Sint64 size, const std::vector<unsigned char>& head, const SoundFormat& out,
                std::string& why) {
    static const unsigned char kId[7] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto id = std::search(head.begin(), head.end(), kId, kId + 7);
    if (head.end() - id < 16) {
        why = "is an Ogg file without a Vorbis header";
        return 0;
    }
    const unsigned char* p = &*id;
    const uint32_t channels = p[11], rate = le32(p + 12);
    if (!plausible(rate, channels, why)) return 0;
    // A page is at most 27 + 255 + 255 * 255 bytes: the last one starts in the file's last 65307.
    constexpr Sint64 kMaxPage = 27 + 255 + 255 * 255;
    const Sint64 from = std::max<Sint64>(0, size - kMaxPage);
    const std::vector<unsigned char> tail = readAt(rw, from, static_cast<size_t>(size - from));
    // The last page: "OggS", version 0, and its segments reaching exactly the end of the file.
    for (size_t i = tail.size() >= 27 ? tail.size() - 27 : 0;; --i) {
        if (tail.size() >= 27 && SDL_memcmp(&tail[i], "OggS", 4) == 0 && tail[i + 4] == 0) {
            const size_t segments = tail[i + 26];
            size_t length = 27 + segments;
            if (i + length <= tail.size()) {
                for (size_t s = 0; s < segments; ++s) length += tail[i + 27 + s];
                if (i + length == tail.size()) {
                    int64_t granule = 0;
                    for (int b = 7; b >= 0; --b)
                        granule = granule << 8 | tail[i + 6 + static_cast<size_t>(b)];
                    if (granule <= 0) {
                        why = "has no length in its last page";
                        return 0;
                    }
                    return converted(static_cast<uint64_t>(granule), rate, out);
                }
            }
        }
        if (i == 0) break;
    }
    why = "is an Ogg file whose last page cannot be found (cut short?)";
    return 0;
}

// WAV: the format chunk gives rate, channels and sample size; the data chunk (no longer than the file)
// the frames.
uint64_t wave(SDL_RWops* rw, Sint64 size, const SoundFormat& out, std::string& why) {
    Sint64 at = 12;
    uint32_t rate = 0, channels = 0, bits = 0;
    while (at + 8 <= size) {
        const std::vector<unsigned char> h = readAt(rw, at, 24);
        if (h.size() < 8) break;
        const uint32_t length = le32(&h[4]);
        if (SDL_memcmp(&h[0], "fmt ", 4) == 0 && h.size() >= 24) {
            channels = le16(&h[10]);
            rate = le32(&h[12]);
            bits = le16(&h[22]);
        } else if (SDL_memcmp(&h[0], "data", 4) == 0) {
            if (!plausible(rate, channels, why)) return 0;
            const uint64_t bytes = std::min<uint64_t>(length, static_cast<uint64_t>(size - at - 8));
            const uint64_t frame = static_cast<uint64_t>(channels) * std::max<uint32_t>(1, bits / 8);
            return converted(bytes / frame, rate, out);
        }
        at += 8 + static_cast<Sint64>(length) + (length & 1);
    }
    why = "is a WAV file without its format and data";
    return 0;
}

}  // namespace

bool DecodeBudget::take(uint64_t bytes, std::string& why) {
    if (bytes <= limit_ - used_) {
        used_ += static_cast<size_t>(bytes);
        return true;
    }
    why = "would decode to " + megabytes(bytes) + ", more than the " + megabytes(limit_ - used_) +
          " left of the " + megabytes(limit_) + " the game gives them all together";
    return false;
}

uint64_t decodedSoundBytes(SDL_RWops* rw, const SoundFormat& out, std::string& why) {
    if (!rw) {
        why = "is empty or unreadable";
        return 0;
    }
    const Sint64 size = SDL_RWsize(rw);
    const std::vector<unsigned char> head = readAt(rw, 0, 4096);
    uint64_t bytes = 0;
    if (size <= 0 || head.size() < 12) {
        why = "is empty or unreadable";
    } else if (SDL_memcmp(head.data(), "OggS", 4) == 0) {
        bytes = vorbis(rw, size, head, out, why);
    } else if (SDL_memcmp(head.data(), "RIFF", 4) == 0 && SDL_memcmp(head.data() + 8, "WAVE", 4) == 0) {
        bytes = wave(rw, size, out, why);
    } else {
        why = "is neither an Ogg Vorbis nor a WAV sound";
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    return bytes;
}

}  // namespace vel::sdl
