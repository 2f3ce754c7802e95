/*
 * Makes the scenes, the game's data and a few engine-wide values reachable by name. Each describe
 * function hands its values to a Describer by reference, so the same function serves both reading
 * and setting.
 */
#include "app/game_app.h"

#include "engine/reflect.h"
#include "runtime/engine.h"
#include "scenes/common.h"

namespace vel {

void registerGameDataStatics();

namespace {

// Engine-wide switches, readable and settable by name like component fields.
void describeAudioListener(Describer& d) {
    AudioSystem& audio = engine().audio;
    bool pause = audio.paused();
    d.field("pause", pause);
    // Works on a copy and calls setPaused only when the Describer changed it, so a mere read
    // leaves the audio system alone.
    if (pause != audio.paused()) audio.setPaused(pause);
}

void describeTime(Describer& d) {
    Time& t = engine().time;
    d.field("timeScale", t.timeScale);
    d.field("deltaTime", t.deltaTime);
    d.field("unscaledDeltaTime", t.unscaledDeltaTime);
    d.field("time", t.time);
}

void describeApplication(Describer& d) {
    Application& app = engine().app;
    d.field("targetFrameRate", app.targetFrameRate);
    d.field("version", app.version);
    bool quit = app.quitRequested();
    d.field("quitRequested", quit);
    // Quitting can only be switched on: writing false changes just the local copy.
    if (quit && !app.quitRequested()) app.quit();
    d.field("lastOpenedLink", app.lastOpenedLink);
    d.field("neverSleep", engine().screen.neverSleep);
}

}  // namespace

void registerGame() {
    registerAllScenes();
    registerGameDataStatics();
    registerStatics("AudioListener", &describeAudioListener);
    registerStatics("Time", &describeTime);
    registerStatics("Application", &describeApplication);
}

}  // namespace vel
