#include "state/bg_music.h"

#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/device/audio.h"

namespace vel {

void BGMusic::Awake() {
    BGMusic* existing = instance.get();
    if (existing && existing != this) {
        // The surviving copy keeps playing; this one must not start a second track on its way out.
        if (auto* source = entity().getComponent<AudioSource>()) source->playOnAwake = false;
        engine().destroy(&entity());
        return;
    }
    instance = this;
    entity().dontDestroyOnLoad = true;
}

}  // namespace vel
