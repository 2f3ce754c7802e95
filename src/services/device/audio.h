// Sound: clips by name, sound sources, the global audio pause and the backend that makes it heard.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace vel {

// A sound asset, known by name (assets/sounds/NAME.ogg, Ogg Vorbis).
struct AudioClip {
    std::string name;
    std::string file;
};
const AudioClip* audioClip(const std::string& name);
std::vector<const AudioClip*> allAudioClips();

// What the platform's mixer does; the headless backend does nothing.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts a clip; returns a voice id (0: none).
    virtual int play(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void stop(int voice) = 0;
    virtual void setPaused(bool paused) = 0;
};

class AudioSystem {
  public:
    // The global audio pause (true: everything silent).
    bool paused() const { return paused_; }
    void setPaused(bool p);
    void setBackend(AudioBackend* b);
    AudioBackend* backend() const { return backend_; }

  private:
    bool paused_ = false;
    AudioBackend* backend_ = nullptr;
};

// A sound source. Play restarts the clip from the beginning; plays are counted for scripts.
class AudioSource : public Component {
    VEL_COMPONENT(AudioSource)
  public:
    const AudioClip* clip = nullptr;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;
    int playCount = 0;  // plays since the scene loaded

    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void describe(Describer& d) override;

  private:
    bool playing_ = false;
    int voice_ = 0;
};

}  // namespace vel
