// Every sound the scenes name is a file in the asset folder that the mixer decodes, with its length.
#ifdef VELMORA_HAVE_SDL

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/session.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/sdl/sdl_assets.h"
#include "state/game_data.h"

namespace vel {
namespace {

TEST(PlayerSounds, EveryNamedClipDecodes) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    const double bytesPerSecond = rate * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    {
        Session session;
        std::string error;
        SessionOptions options;
        options.quietLog = true;
        ASSERT_TRUE(session.open(options, error)) << error;
        for (const char* scene : {"splash", "mainmenu", "game"}) {
            session.engine().loadSceneNow(scene);
            session.engine().frame(1.0f / 60);
        }
    }
    GameData::resetForTests();
    std::set<std::string> names;
    for (const AudioClip* clip : allAudioClips()) {
        SCOPED_TRACE(clip->file);
        names.insert(clip->name);
        SDL_RWops* rw = sdl::openAsset(clip->file);
        ASSERT_NE(rw, nullptr) << "missing under " << sdl::assetDir();
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        // The shortest sound (a click) lasts 70 ms, the music 32 s.
        const double seconds = chunk->alen / bytesPerSecond;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 60.0);
        Mix_FreeChunk(chunk);
    }
    // The scenes name the music, the engine loop and the crash.
    for (const char* expected : {"bgmusic", "carSound", "deathBoom"})
        EXPECT_EQ(names.count(expected), 1u) << expected;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace vel

#endif
