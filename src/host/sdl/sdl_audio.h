// Sound through SDL_mixer. A long looping clip (the music) is streamed from its file as SDL_mixer's
// music, so that it is never held decoded; every other clip is one chunk (decoded on first play, kept)
// played on a mixer channel per voice. The global pause pauses every channel and the music.
#pragma once

#include <SDL_mixer.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "host/sdl/decode_budget.h"
#include "services/device/audio.h"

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
    // Opens the device only when openDeferred() is called (in a browser: at the first touch, click or
    // key, before which a page may not make sound anyway). Until then looping clips asked for are
    // remembered and start when it opens, with their voice ids still valid; one-shot sounds are
    // dropped, as they would be unheard.
    void deferOpen() { deferred_ = true; }
    bool waitingToOpen() const { return deferred_ && !open_; }
    // Opens the device put off by deferOpen(); false (with one line in `error`) when there is none.
    bool openDeferred(std::string& error);
    // A looping clip whose file is still on its way (assetPending) is remembered the same way, and
    // starts here once its file has come; a one-shot sound asked for before then stays silent.
    void startArrived();

    int play(const AudioClip& clip, bool loop, float volume) override;
    void stop(int voice) override;
    // The game's global audio pause.
    void setPaused(bool paused) override;
    // Silences everything while the application is in the background, apart from the game's pause.
    void setSuspended(bool suspended);
    // Voices started so far (for tests and benchmarks).
    int plays() const { return plays_; }
    // Bytes of decoded sound held (the chunks; the streamed music holds only its decoder's buffers).
    size_t decodedBytes() const;
    // What the chunks may decode to, all together.
    const DecodeBudget& budget() const { return budget_; }
    // Whether `clip` is the one streamed as music now.
    bool streaming(const AudioClip& clip) const { return music_ && musicClip_ == &clip; }

    // A looping clip whose file is at least this long is streamed (the sound effects are far shorter).
    static constexpr long kStreamFileBytes = 64 * 1024;
    // The voice channel number that stands for the music stream.
    static constexpr unsigned kMusicChannel = 0xff;
    // The channel number of a loop asked for before the device opened.
    static constexpr unsigned kPendingChannel = 0xfe;

  private:
    Mix_Chunk* chunk(const AudioClip& clip);
    // Starts `clip` as the streamed music when it is one and the stream is free; 0 otherwise.
    int playStreamed(const AudioClip& clip, float volume);
    void apply();
    // Starts each of `loops` whose file is there, and keeps the others pending.
    struct PendingLoop;
    void startPending(const std::vector<PendingLoop>& loops);
    int voiceId(unsigned channel);
    SoundFormat outputFormat() const;

    struct PendingLoop {
        const AudioClip* clip;
        float volume;
        int voice;
    };
    bool open_ = false;
    bool deferred_ = false;
    std::vector<PendingLoop> pending_;        // loops to start when the device opens or their file comes
    std::unordered_map<int, int> forwarded_;  // a pending loop's voice id -> the voice it became
    bool paused_ = false, suspended_ = false;
    std::unordered_map<const AudioClip*, Mix_Chunk*> chunks_;  // null: missing file (reported once)
    std::vector<unsigned> generation_;                         // per channel, to recognise stale voices
    std::unordered_map<const AudioClip*, long> fileBytes_;     // -1: missing
    Mix_Music* music_ = nullptr;                               // the loaded stream, and its clip
    const AudioClip* musicClip_ = nullptr;
    unsigned musicGeneration_ = 0;  // 0: the stream plays nothing of ours
    unsigned next_ = 1;
    int plays_ = 0;
    DecodeBudget budget_{kSoundBudgetBytes};
};

}  // namespace vel::sdl
