// How much memory the game's decoded images and sounds may take, all together, and what a sound file
// will decode to, read from its headers before anything is decoded. A file that would pass the budget
// is refused with one line instead of being decoded: a small file can claim gigabytes (a PNG of a huge
// size, a sound with a patched sample rate or length).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vel::sdl {

// The shipped sprites decode to 12.4 MB (62 images, the largest 2.1 MB), the sound effects to 3.5 MB at
// the mixer's 44.1 kHz stereo (the music, streamed, would be 5.6 MB more as a chunk). The budgets leave
// room for art several times that, and no more.
inline constexpr size_t kImageBudgetBytes = size_t{64} << 20;
inline constexpr size_t kSoundBudgetBytes = size_t{32} << 20;

// Decoded bytes handed out against a limit, for one cache (the sprites of a window, the sounds of a
// mixer): what is freed is given back.
class DecodeBudget {
  public:
    explicit DecodeBudget(size_t limit) : limit_(limit) {}
    // Takes `bytes` when they fit what is left; false with the reason in `why` when they do not.
    bool take(uint64_t bytes, std::string& why);
    // Whether `bytes` would fit what is left, taking nothing; false with the reason in `why`.
    bool fits(uint64_t bytes, std::string& why) const;
    void give(uint64_t bytes) { used_ -= bytes < used_ ? bytes : used_; }
    size_t used() const { return used_; }
    size_t limit() const { return limit_; }

  private:
    size_t limit_;
    size_t used_ = 0;
};

// The output a sound decodes to.
struct SoundFormat {
    int rate = 44100;
    int channels = 2;
    int bytesPerSample = 2;
};

// What the sound in `rw` (OGG Vorbis or WAV) decodes to in `out`, in bytes, read from its headers
// (Vorbis: the sample rate and the last page's sample position; WAV: its format and data chunk). 0
// with the reason in `why` when the headers cannot be read, are not of those formats, or claim a rate
// or channel count no sound has. An Ogg file is read page by page, headers only: one holding more
// than one stream (streams chained one after another, or interleaved) is refused, as is one whose
// pages do not follow each other. `atMost`, when given, is what the file can decode to whatever its
// length claims: for Vorbis every packet as a long block, for WAV the length itself. Leaves `rw` at
// its start.
uint64_t decodedSoundBytes(SDL_RWops* rw, const SoundFormat& out, std::string& why,
                           uint64_t* atMost = nullptr);

// Pays for the sound in `rw` out of `budget` before it is decoded: takes what its headers say it
// decodes to, when that and the most it could decode to both fit what is left, and returns it; 0 with
// the reason in `why` otherwise (taking nothing).
uint64_t takeForSound(DecodeBudget& budget, SDL_RWops* rw, const SoundFormat& out, std::string& why);

}  // namespace vel::sdl
