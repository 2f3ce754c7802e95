/*
 * Plays clips on SDL_mixer channels and hands out voice numbers that identify one particular
 * playback. Chunks are loaded on demand and cached by clip address, so clips must stay at a fixed
 * address. Until open() succeeds, play() returns 0 and the other calls touch no device. The game's
 * pause and the background suspension are separate flags, combined in apply().
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_assets.h"

namespace vel::sdl {

namespace {
constexpr int kChannels = 32;
// Must not exceed 256, because a voice number keeps its channel in the low 8 bits.
constexpr int kMaxChannels = 128;
}  // namespace

MixerAudio::~MixerAudio() {
    if (!open_) return;
    // Playback stops before the chunks it reads from are freed.
    Mix_HaltChannel(-1);
    for (auto& [c, ch] : chunks_)
        if (ch) Mix_FreeChunk(ch);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("velmora: no audio device (") + SDL_GetError() + "); the game runs silent";
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = std::string("velmora: no audio device (") + Mix_GetError() + "); the game runs silent";
        // Undone here because the destructor skips its cleanup when open_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    generation_.assign(kChannels, 0);
    open_ = true;
    return true;
}

Mix_Chunk* MixerAudio::chunk(const AudioClip& clip) {
    auto it = chunks_.find(&clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    // The 1 makes SDL_mixer close the stream, even when loading fails.
    if (SDL_RWops* rw = openAsset(clip.file)) c = Mix_LoadWAV_RW(rw, 1);
    if (!c && !assetDir().empty())  // without an assets folder that was said once already
        std::fprintf(stderr, "velmora: sound \"%s\" not found or unreadable (%s/%s); it stays silent\n",
                     clip.name.c_str(), assetDir().c_str(), clip.file.c_str());
    // A failure is cached as null too, so the file is neither tried nor reported again.
    chunks_.emplace(&clip, c);
    return c;
}

int MixerAudio::play(const AudioClip& clip, bool loop, float volume) {
    if (!open_) return 0;
    Mix_Chunk* c = chunk(clip);
    if (!c) return 0;
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // Growth doubles from 32 to 64 to 128 channels; beyond that the sound is dropped and 0
    // returned.
    if (ch < 0 && static_cast<int>(generation_.size()) < kMaxChannels) {
        // Every channel busy: open more rather than drop the sound.
        const int n = std::min(kMaxChannels, static_cast<int>(generation_.size()) * 2);
        Mix_AllocateChannels(n);
        generation_.resize(static_cast<size_t>(n), 0);
        ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (ch < 0 || ch >= static_cast<int>(generation_.size())) return 0;
    ++plays_;
    // Set on each play because a channel keeps the volume of its previous sound. A volume of 0.5
    // becomes 64 of 128.
    Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (paused_ || suspended_) Mix_Pause(ch);  // a new voice starts unpaused; keep the global pause
    // 23 bits, so that shifting by 8 still fits a positive int. Generation 1 on channel 3 gives
    // voice 259, which stop() splits back into 3 and 1.
    const unsigned gen = next_++ & 0x7fffffu;
    generation_[static_cast<size_t>(ch)] = gen;
    return static_cast<int>((gen << 8) | static_cast<unsigned>(ch));
}

void MixerAudio::stop(int voice) {
    if (!open_ || voice <= 0) return;
    const unsigned v = static_cast<unsigned>(voice);
    const size_t ch = v & 0xffu;
    // A finished voice's channel may already play another sound: stop only our own.
    if (ch < generation_.size() && generation_[ch] == (v >> 8)) {
        Mix_HaltChannel(static_cast<int>(ch));
        // A second stop with the same voice no longer matches.
        generation_[ch] = 0;
    }
}

void MixerAudio::apply() {
    if (!open_) return;
    // Sound resumes when both flags are clear, so returning from the background does not undo the
    // game's pause.
    if (paused_ || suspended_) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

void MixerAudio::setPaused(bool paused) {
    paused_ = paused;
    apply();
}

void MixerAudio::setSuspended(bool suspended) {
    suspended_ = suspended;
    apply();
}

}  // namespace vel::sdl
