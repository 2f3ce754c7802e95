// The scene's bank of the game's 18 sound sources. It does nothing itself; callers play and stop them.
#pragma once

#include "engine/component.h"
#include "services/device/audio.h"

namespace vel {

class AudioManager : public Behaviour {
    VEL_COMPONENT(AudioManager)
  public:
    static AudioManager& Instance();

    Handle<AudioSource> carSound;
    Handle<AudioSource> carExplosionFinalSound;
    Handle<AudioSource> carScore;
    Handle<AudioSource> highScoreSound;
    Handle<AudioSource> x2pickSound;
    Handle<AudioSource> x3pickSound;
    Handle<AudioSource> x5pickSound;
    Handle<AudioSource> deathBoom;
    Handle<AudioSource> siren;
    Handle<AudioSource> shieldup;
    Handle<AudioSource> shielddown;
    Handle<AudioSource> shieldCarHit;
    Handle<AudioSource> misslePick;
    Handle<AudioSource> missleLaunch;
    Handle<AudioSource> missleEmpty;
    Handle<AudioSource> carUnlocked;
    Handle<AudioSource> adSuccess;
    Handle<AudioSource> useCar;

    void describe(Describer& d) override;
    // The field names in declaration order (the sound file of each has the same name).
    static const char* const kSourceNames[18];
    Handle<AudioSource>* sources[18] = {&carSound,    &carExplosionFinalSound,
                                        &carScore,    &highScoreSound,
                                        &x2pickSound, &x3pickSound,
                                        &x5pickSound, &deathBoom,
                                        &siren,       &shieldup,
                                        &shielddown,  &shieldCarHit,
                                        &misslePick,  &missleLaunch,
                                        &missleEmpty, &carUnlocked,
                                        &adSuccess,   &useCar};

  private:
    static inline Handle<AudioManager> _instance;
};

}  // namespace vel
