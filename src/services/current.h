// The instance of a service that the running engine lends to the scene's components (an audio source
// reaches the audio device, a body its physics world, the camera the screen). The engine's owner sets
// it for its own lifetime; with no engine it is null.
#pragma once

namespace vel {

template <class T>
class Current {
  public:
    static T* get() { return instance_; }

    // Lends `t` while this object lives; the one lent before comes back after.
    explicit Current(T& t) : previous_(instance_) { instance_ = &t; }
    ~Current() { instance_ = previous_; }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

  private:
    static inline T* instance_ = nullptr;
    T* previous_;
};

}  // namespace vel
