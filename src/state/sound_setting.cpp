/*
 * Branches on whether audio is paused at the call, so a stored value that disagrees with the live
 * state is overwritten by the next press, never consulted.
 */
#include "state/sound_setting.h"

#include "runtime/engine.h"
#include "services/scene/ui.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

void toggleSound(const Handle<Image>& icon, const Sprite* soundOn, const Sprite* soundOff) {
    AudioSystem& audio = engine().audio;
    if (!audio.paused()) {
        audio.setPaused(true);
        prefSet(keys::soundenabled, 1);
        icon->sprite = soundOff;
    } else {
        audio.setPaused(false);
        prefSet(keys::soundenabled, 0);
        icon->sprite = soundOn;
    }
}

}  // namespace vel
