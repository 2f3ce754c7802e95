#include "host/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/sdl/sdl_assets.h"
#include "services/device/settings.h"

namespace vel::sdl {

namespace {
constexpr int kChannels = 32;
constexpr int kMaxChannels = 128;
static_assert(kMaxChannels <= static_cast<int>(MixerAudio::kPendingChannel) &&
                  MixerAudio::kPendingChannel < MixerAudio::kMusicChannel,
              "a channel number is neither the music's nor a pending loop's");
}  // namespace

MixerAudio::~MixerAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [c, ch] : chunks_)
        if (ch) Mix_FreeChunk(ch);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("velmora: no audio device (") + SDL_GetError() + "); the game runs silent";
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = std::string("velmora: no audio device (") + Mix_GetError() + "); the game runs silent";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG);  // the music stream's decoder
    Mix_AllocateChannels(kChannels);
    generation_.assign(kChannels, 0);
    open_ = true;
    return true;
}

bool MixerAudio::openDeferred(std::string& error) {
    if (!waitingToOpen()) return open_;
    deferred_ = false;
    std::vector<PendingLoop> loops;
    loops.swap(pending_);
    if (!open(error)) return false;
    apply();
    startPending(loops);
    return true;
}

void MixerAudio::startPending(const std::vector<PendingLoop>& loops) {
    for (const PendingLoop& p : loops) {
        if (assetPending(p.clip->file)) {
            pending_.push_back(p);  // its voice id stays the one the game holds
            continue;
        }
        --plays_;  // counted when it was asked for
        if (const int voice = play(*p.clip, true, p.volume)) forwarded_[p.voice] = voice;
    }
}

void MixerAudio::startArrived() {
    if (!open_ || pending_.empty()) return;
    std::vector<PendingLoop> loops;
    loops.swap(pending_);
    startPending(loops);
}

Mix_Chunk* MixerAudio::chunk(const AudioClip& clip) {
    auto it = chunks_.find(&clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    std::string why = "not found or unreadable";
    if (SDL_RWops* rw = openAsset(clip.file)) {
        // Decoded whole, on the game's thread: what it decodes to is known, and paid for, first (and
        // the most it could decode to, whatever its header claims, fits what is left).
        const uint64_t claimed = takeForSound(budget_, rw, outputFormat(), why);
        if (claimed == 0) {
            SDL_RWclose(rw);
        } else {
            why.clear();
            c = Mix_LoadWAV_RW(rw, 1);
            // The decoder goes by the data, not by the header: settle the difference (a header that
            // claimed less than it held).
            if (c && c->alen > claimed && !budget_.take(c->alen - claimed, why)) {
                Mix_FreeChunk(c);
                c = nullptr;
            } else if (c && c->alen < claimed) {
                budget_.give(claimed - c->alen);
            }
            if (!c) {
                budget_.give(claimed);
                if (why.empty()) why = std::string("does not decode (") + Mix_GetError() + ")";
            }
        }
    }
    if (!c && !assetDir().empty())  // without an assets folder that was said once already
        std::fprintf(stderr, "velmora: sound \"%s\" (%s/%s) %s; it stays silent\n", clip.name.c_str(),
                     printablePath(assetDir()).c_str(), printablePath(clip.file).c_str(), why.c_str());
    chunks_.emplace(&clip, c);
    return c;
}

SoundFormat MixerAudio::outputFormat() const {
    SoundFormat f;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
        f.rate = rate;
        f.channels = channels;
        f.bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    }
    return f;
}

size_t MixerAudio::decodedBytes() const {
    size_t n = 0;
    for (const auto& [clip, c] : chunks_)
        if (c) n += c->alen;
    return n;
}

int MixerAudio::voiceId(unsigned channel) {
    ++plays_;
    unsigned gen = next_++ & 0x7fffffu;
    if (gen == 0) gen = next_++ & 0x7fffffu;  // 0 stands for "nothing of ours" (after 2^23 plays)
    if (channel == kMusicChannel)
        musicGeneration_ = gen;
    else if (channel != kPendingChannel)
        generation_[channel] = gen;
    return static_cast<int>((gen << 8) | channel);
}

int MixerAudio::playStreamed(const AudioClip& clip, float volume) {
    auto size = fileBytes_.find(&clip);
    if (size == fileBytes_.end()) {
        long n = -1;
        if (SDL_RWops* rw = openAsset(clip.file)) {
            n = static_cast<long>(SDL_RWsize(rw));
            SDL_RWclose(rw);
        }
        size = fileBytes_.emplace(&clip, n).first;
    }
    if (size->second < kStreamFileBytes) return 0;
    // One stream: a second long loop while the music plays is mixed as a chunk instead.
    if (musicClip_ != &clip && musicGeneration_ != 0 && Mix_PlayingMusic()) return 0;
    if (musicClip_ != &clip) {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = nullptr;
        musicClip_ = &clip;
        // The file stays open while it plays: decoded a little at a time, as the mixer needs it.
        if (SDL_RWops* rw = openAsset(clip.file)) music_ = Mix_LoadMUS_RW(rw, 1);
    }
    if (!music_ || Mix_PlayMusic(music_, -1) != 0) {
        // Unreadable as a stream: the chunk path tries it and reports it.
        if (music_) Mix_FreeMusic(music_);
        music_ = nullptr;
        musicClip_ = nullptr;
        fileBytes_[&clip] = 0;
        return 0;
    }
    Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (paused_ || suspended_) Mix_PauseMusic();
    return voiceId(kMusicChannel);
}

int MixerAudio::play(const AudioClip& clip, bool loop, float volume) {
    const bool coming = assetPending(clip.file);
    if (coming && !loop) return 0;
    if ((waitingToOpen() || (coming && open_)) && loop) {
        const int voice = voiceId(kPendingChannel);
        pending_.push_back({&clip, volume, voice});
        return voice;
    }
    if (!open_) return 0;
    if (loop)
        if (int voice = playStreamed(clip, volume)) return voice;
    Mix_Chunk* c = chunk(clip);
    if (!c) return 0;
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0 && static_cast<int>(generation_.size()) < kMaxChannels) {
        // Every channel busy: open more rather than drop the sound.
        const int n = std::min(kMaxChannels, static_cast<int>(generation_.size()) * 2);
        Mix_AllocateChannels(n);
        generation_.resize(static_cast<size_t>(n), 0);
        ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (ch < 0 || ch >= static_cast<int>(generation_.size())) return 0;
    Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (paused_ || suspended_) Mix_Pause(ch);  // a new voice starts unpaused; keep the global pause
    return voiceId(static_cast<unsigned>(ch));
}

void MixerAudio::stop(int voice) {
    if (voice <= 0) return;
    unsigned v = static_cast<unsigned>(voice);
    if ((v & 0xffu) == kPendingChannel) {
        std::erase_if(pending_, [voice](const PendingLoop& p) { return p.voice == voice; });
        auto it = forwarded_.find(voice);
        if (it == forwarded_.end()) return;
        v = static_cast<unsigned>(it->second);
        forwarded_.erase(it);
    }
    if (!open_) return;
    const size_t ch = v & 0xffu;
    if (ch == kMusicChannel) {
        if (musicGeneration_ == (v >> 8)) {
            Mix_HaltMusic();
            musicGeneration_ = 0;
        }
        return;
    }
    // A finished voice's channel may already play another sound: stop only our own.
    if (ch < generation_.size() && generation_[ch] == (v >> 8)) {
        Mix_HaltChannel(static_cast<int>(ch));
        generation_[ch] = 0;
    }
}

void MixerAudio::apply() {
    if (!open_) return;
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
