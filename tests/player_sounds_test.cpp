// Every sound the scenes name is a file in the asset folder that the mixer decodes, with its length.
#ifdef VELMORA_HAVE_SDL

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/session.h"
#include "host/sdl/sdl_assets.h"
#include "host/sdl/sdl_audio.h"
#include "runtime/engine.h"
#include "services/device/audio.h"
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
    GameData::reset();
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

// The music is streamed from its file, never held decoded; short loops and effects are chunks; the one
// stream is shared by voice ids that stay valid only for their own play, and follows the global pause.
TEST(PlayerSounds, TheMusicIsStreamedAndEverythingElseIsAChunk) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    sdl::MixerAudio audio;
    std::string error;
    ASSERT_TRUE(audio.open(error)) << error;
    const AudioClip* music = audioClip("bgmusic");
    const AudioClip* engineLoop = audioClip("carSound");
    const AudioClip* click = audioClip("click");
    ASSERT_TRUE(music && engineLoop && click);

    const int voice = audio.play(*music, true, 0.5f);
    ASSERT_NE(voice, 0);
    EXPECT_TRUE(audio.streaming(*music));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(audio.decodedBytes(), 0u) << "the music was decoded whole";
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);

    // Short sounds, looping or not, are decoded and mixed on channels beside the music.
    const int loopVoice = audio.play(*engineLoop, true, 1);
    const int clickVoice = audio.play(*click, false, 1);
    EXPECT_NE(loopVoice, 0);
    EXPECT_NE(clickVoice, 0);
    EXPECT_FALSE(audio.streaming(*engineLoop));
    EXPECT_GT(audio.decodedBytes(), 0u);
    EXPECT_EQ(Mix_PlayingMusic(), 1);

    // A second long loop while the stream is busy: still heard, as a chunk, and the music goes on.
    const AudioClip other{"otherMusic", music->file};
    const size_t before = audio.decodedBytes();
    EXPECT_NE(audio.play(other, true, 1), 0);
    EXPECT_TRUE(audio.streaming(*music));
    EXPECT_GT(audio.decodedBytes(), before);

    // The global pause holds the stream too, also for music started during it.
    audio.setPaused(true);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    const int again = audio.play(*music, true, 1);
    ASSERT_NE(again, 0);
    EXPECT_NE(again, voice);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio.setPaused(false);
    EXPECT_EQ(Mix_PausedMusic(), 0);

    // Stopping the first play's voice leaves the replay alone; stopping the replay's stops the music.
    audio.stop(voice);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    audio.stop(again);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // The idle stream is free for another long loop.
    EXPECT_NE(audio.play(other, true, 1), 0);
    EXPECT_TRUE(audio.streaming(other));
}

// A browser opens the device only at the first touch: loops asked for before then start when it opens,
// under the voice id their source already holds (so stopping it stops them); a loop stopped before
// then never starts; one-shot sounds before then are dropped, not played late.
TEST(PlayerSounds, ADeviceOpenedLateStartsTheLoopsAskedForBefore) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    const AudioClip* music = audioClip("bgmusic");
    const AudioClip* engineLoop = audioClip("carSound");
    const AudioClip* click = audioClip("click");
    ASSERT_TRUE(music && engineLoop && click);
    struct Case {
        const char* what;
        bool stopMusicBefore, stopLoopBefore;
    };
    for (const Case& c : {Case{"nothing stopped", false, false}, Case{"the music stopped first", true, false},
                          Case{"the engine loop stopped first", false, true}}) {
        SCOPED_TRACE(c.what);
        sdl::MixerAudio audio;
        audio.deferOpen();
        EXPECT_TRUE(audio.waitingToOpen());
        const int musicVoice = audio.play(*music, true, 0.5f);
        const int loopVoice = audio.play(*engineLoop, true, 1);
        EXPECT_NE(musicVoice, 0);
        EXPECT_NE(loopVoice, 0);
        EXPECT_NE(musicVoice, loopVoice);
        EXPECT_EQ(audio.play(*click, false, 1), 0) << "a one-shot sound was kept for later";
        EXPECT_FALSE(audio.isOpen());
        if (c.stopMusicBefore) audio.stop(musicVoice);
        if (c.stopLoopBefore) audio.stop(loopVoice);

        std::string error;
        ASSERT_TRUE(audio.openDeferred(error)) << error;
        EXPECT_TRUE(audio.isOpen());
        EXPECT_FALSE(audio.waitingToOpen());
        EXPECT_EQ(audio.streaming(*music), !c.stopMusicBefore);
        EXPECT_EQ(Mix_PlayingMusic(), c.stopMusicBefore ? 0 : 1);
        EXPECT_EQ(Mix_Playing(-1), c.stopLoopBefore ? 0 : 1) << "channels playing";
        EXPECT_EQ(audio.plays(), 2) << "each voice is counted once, when it was asked for";

        // The ids given before the device opened stop what they became.
        audio.stop(musicVoice);
        audio.stop(loopVoice);
        EXPECT_EQ(Mix_PlayingMusic(), 0);
        EXPECT_EQ(Mix_Playing(-1), 0);
        // Opening again changes nothing, and sounds now play at once.
        EXPECT_TRUE(audio.openDeferred(error));
        EXPECT_NE(audio.play(*click, false, 1), 0);
    }
}

}  // namespace
}  // namespace vel

#endif
