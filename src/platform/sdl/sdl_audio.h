// Sound through SDL_mixer: one chunk per clip (loaded on first play, kept), one mixer channel per voice,
// looping clips (music, engine) loop on their channel, the global pause pauses every channel.
#pragma once

#include <SDL_mixer.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"

namespace vel::sdl {

class MixerAudio : public AudioBackend {
  public:
    MixerAudio() = default;
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Opens the audio device. False (with one line in `error`) when there is none: the game runs silent.
    bool open(std::string& error);
    bool isOpen() const { return open_; }

    int play(const AudioClip& clip, bool loop, float volume) override;
    void stop(int voice) override;
    // The game's global audio pause.
    void setPaused(bool paused) override;
    // Silences everything while the application is in the background, apart from the game's pause.
    void setSuspended(bool suspended);
    // Voices started so far (for tests and benchmarks).
    int plays() const { return plays_; }

  private:
    Mix_Chunk* chunk(const AudioClip& clip);
    void apply();

    bool open_ = false;
    bool paused_ = false, suspended_ = false;
    std::unordered_map<const AudioClip*, Mix_Chunk*> chunks_;  // null: missing file (reported once)
    std::vector<unsigned> generation_;                         // per channel, to recognise stale voices
    unsigned next_ = 1;
    int plays_ = 0;
};

}  // namespace vel::sdl
