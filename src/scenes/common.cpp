/*
 * Builds the sound entities that scenes share, registers the scene builders by name and assembles
 * the "game" scene. Each builder adds to the Scene it is given. Later ones find earlier entities
 * there by name, so call order matters.
 */
#include "scenes/common.h"

#include "engine/entity.h"
#include "services/device/audio.h"
#include "state/audio_manager.h"
#include "state/bg_music.h"
#include "state/daily_road.h"

namespace vel {

AudioManager* buildAudioManager(Scene& s) {
    Entity* e = s.createEntity("AudioManager");
    AudioManager* am = e->addComponent<AudioManager>();
    // Index i picks both the name and the field written through sources[i], so the two tables must
    // keep the same order.
    for (int i = 0; i < 18; ++i) {
        const char* name = AudioManager::kSourceNames[i];
        Entity* src = s.createEntity(name, e);
        AudioSource* a = src->addComponent<AudioSource>();
        a->clip = audioClip(name);
        a->loop = (std::string_view(name) == "carSound");
        a->volume = a->loop ? 0.45f : 0.9f;
        *am->sources[i] = a;
    }
    return am;
}

Entity* buildMusic(Scene& s) {
    Entity* e = s.createEntity("BGMusic");
    e->addComponent<BGMusic>();  // first, so that a duplicate is silenced before its source starts
    AudioSource* a = e->addComponent<AudioSource>();
    a->clip = audioClip("bgmusic");
    a->loop = true;
    a->playOnAwake = true;
    a->volume = 0.5f;
    return e;
}

void registerAllScenes() {
    registerScene("splash", &buildSplashScene);
    registerScene("mainmenu", &buildMainMenuScene);
    registerScene("game", &buildGameScene);
}

void buildGameScene(Scene& s) {
    DailyMode::beginRun();  // a daily run seeds its draws before anything of the run exists
    buildMusic(s);
    buildAudioManager(s);
    buildGameWorld(s);
    buildGameHud(s);
    // Looks up entities such as PlayerCar and GameOverPanel; run earlier, its references would
    // stay unset without an error.
    buildGameEffects(s);
    linkGameWorld(s);
    buildDailyRun(s);
}

}  // namespace vel
