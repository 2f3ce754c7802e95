/*
 * Supplies the shared access point and the field names for the bank of sound sources. Instance
 * passes the static handle to the singleton helper, and describe lists each handle under its name.
 */
#include "state/audio_manager.h"

#include "state/singleton.h"

namespace vel {

// Must keep the order of sources, because describe pairs the two by index; swapping entries in one
// would label handles wrongly.
const char* const AudioManager::kSourceNames[18] = {"carSound",    "carExplosionFinalSound",
                                                    "carScore",    "highScoreSound",
                                                    "x2pickSound", "x3pickSound",
                                                    "x5pickSound", "deathBoom",
                                                    "siren",       "shieldup",
                                                    "shielddown",  "shieldCarHit",
                                                    "misslePick",  "missleLaunch",
                                                    "missleEmpty", "carUnlocked",
                                                    "adSuccess",   "useCar"};

AudioManager& AudioManager::Instance() {
    return findOrCreateInstance(_instance, "AudioManager");
}

void AudioManager::describe(Describer& d) {
    for (int i = 0; i < 18; ++i) d.field(kSourceNames[i], *sources[i]);
}

}  // namespace vel
