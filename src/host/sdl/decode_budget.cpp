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

// Ogg Vorbis: the identification header in the first page gives the rate, channels and block sizes.
// Every page's header is read in turn, each where the one before ends: all must belong to the first
// page's stream (a second stream, chained after it or interleaved with it, decodes too, and its length
// is counted nowhere), and the last page, ending the file, gives the number of frames as its granule
// position. Its packets bound what the file can decode to: at most a long block's half each.
uint64_t vorbis(SDL_RWops* rw, Sint64 size, const std::vector<unsigned char>& head, const SoundFormat& out,
                std::string& why, uint64_t& atMost) {
    static const unsigned char kId[7] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto id = std::search(head.begin(), head.end(), kId, kId + 7);
    if (head.end() - id < 30) {
        why = "is an Ogg file without a Vorbis header";
        return 0;
    }
    const unsigned char* p = &*id;
    const uint32_t channels = p[11], rate = le32(p + 12);
    if (!plausible(rate, channels, why)) return 0;
    const int shortBlock = p[28] & 0x0f, longBlock = p[28] >> 4;
    if (shortBlock < 6 || longBlock > 13 || shortBlock > longBlock) {
        why = "claims block sizes no Vorbis sound has";
        return 0;
    }
    uint32_t serial = 0;
    uint64_t packets = 0;
    int64_t granule = 0;
    bool ended = false;
    for (Sint64 at = 0; at < size;) {
        const std::vector<unsigned char> page = readAt(rw, at, 27 + 255);
        if (page.size() < 27 || SDL_memcmp(page.data(), "OggS", 4) != 0 || page[4] != 0) {
            why = "is an Ogg file whose pages are damaged at byte " + std::to_string(at);
            return 0;
        }
        const size_t segments = page[26];
        if (page.size() < 27 + segments) break;  // cut short
        const uint32_t pageSerial = le32(&page[14]);
        const bool first = at == 0;
        if (first) serial = pageSerial;
        if (first != ((page[5] & 0x02) != 0) || pageSerial != serial || ended) {
            why = "holds more than one stream (chained or interleaved), which the game does not play";
            return 0;
        }
        ended = (page[5] & 0x04) != 0;
        Sint64 length = 27 + static_cast<Sint64>(segments);
        for (size_t s = 0; s < segments; ++s) {
            length += page[27 + s];
            if (page[27 + s] < 255) ++packets;
        }
        granule = 0;
        for (int b = 7; b >= 0; --b) granule = granule << 8 | page[6 + static_cast<size_t>(b)];
        at += length;
        if (at == size) {
            if (granule <= 0) {
                why = "has no length in its last page";
                return 0;
            }
            // The three header packets decode to nothing; a packet the file ends inside counts too.
            const uint64_t audio = packets > 3 ? packets - 2 : 1;
            atMost = converted(audio * (uint64_t{1} << longBlock) / 2, rate, out);
            return converted(static_cast<uint64_t>(granule), rate, out);
        }
    }
    why = "is an Ogg file whose last page cannot be found (cut short?)";
    return 0;
}

// WAV: the format chunk gives rate, channels and sample size; the data chunk (no longer than the file)
// the frames.
uint64_t wave(SDL_RWops* rw, Sint64 size, const SoundFormat& out, std::string& why, uint64_t& atMost) {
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
            atMost = converted(bytes / frame, rate, out);
            return atMost;
        }
        at += 8 + static_cast<Sint64>(length) + (length & 1);
    }
    why = "is a WAV file without its format and data";
    return 0;
}

}  // namespace

bool DecodeBudget::take(uint64_t bytes, std::string& why) {
    if (!fits(bytes, why)) return false;
    used_ += static_cast<size_t>(bytes);
    return true;
}

bool DecodeBudget::fits(uint64_t bytes, std::string& why) const {
    if (bytes <= limit_ - used_) return true;
    why = "would decode to " + megabytes(bytes) + ", more than the " + megabytes(limit_ - used_) +
          " left of the " + megabytes(limit_) + " the game gives them all together";
    return false;
}

uint64_t decodedSoundBytes(SDL_RWops* rw, const SoundFormat& out, std::string& why, uint64_t* atMost) {
    uint64_t most = 0;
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
        bytes = vorbis(rw, size, head, out, why, most);
    } else if (SDL_memcmp(head.data(), "RIFF", 4) == 0 && SDL_memcmp(head.data() + 8, "WAVE", 4) == 0) {
        bytes = wave(rw, size, out, why, most);
    } else {
        why = "is neither an Ogg Vorbis nor a WAV sound";
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    if (atMost) *atMost = bytes ? std::max(most, bytes) : 0;
    return bytes;
}

uint64_t takeForSound(DecodeBudget& budget, SDL_RWops* rw, const SoundFormat& out, std::string& why) {
    uint64_t atMost = 0;
    const uint64_t claimed = decodedSoundBytes(rw, out, why, &atMost);
    if (claimed == 0) return 0;
    if (!budget.fits(atMost, why)) {
        why = "holds packets that " + why;
        return 0;
    }
    return budget.take(claimed, why) ? claimed : 0;
}

}  // namespace vel::sdl
