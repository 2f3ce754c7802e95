/*
 * Keeps a run's score, time scale and panels in step, largely through stored prefs. Start zeroes
 * the partial scores, Update then sums them into GameData::score each frame, and ScoreUpdater lets
 * the shown number climb after it. GameOverActivated freezes that total and sets gameOver, after
 * which PickupPicked stores it if it beats the high score. Order matters: the panel's comparisons
 * with the old high score have to run before that store, and AdsConditions closes both Start and
 * Update because it may override the time scale.
 */
#include "game/game_ui_manager.h"

#include <cstdint>

#include "engine/entity.h"
#include "runtime/engine.h"
#include "state/audio_manager.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"
#include "state/singleton.h"
#include "state/sound_setting.h"

namespace vel {
namespace {

// Unlock notification: shown while the stored Totality lies in one of these windows (ends included).
// The fifth one starts at 12000 on purpose.
constexpr struct {
    // The lookup returns the first match and NotificationSlide remembers a window by its index, so
    // windows must not overlap, and the index has to stay the same while the game runs.
    int32_t from, to;
} kNotificationWindows[] = {{2500, 2530},   {5000, 5030},   {7500, 7530},   {10000, 10030}, {12000, 12030},
                            {20000, 20030}, {30000, 30030}, {35000, 35030}, {40000, 40030}};

// This pairs with the drain rate below: 5 s at 0.2 per second uses up exactly one full bar. Change
// one and the bar no longer runs out when the multiplier does.
constexpr float kMultiplierSeconds = 5.0f;
constexpr float kBarDrainPerSecond = 0.2f;  // a full bar empties in 5 s
constexpr int kTitleFontSize = 40;

}  // namespace

GameUIManager& GameUIManager::Instance() {
    return findOrCreateInstance(_instance, "GameUIManager");
}

void GameUIManager::Start() {
    // InitData goes first because it sets timeScale to 1, which would undo a freeze made by
    // AdsConditions. It also zeroes both scores before ScoreUpdater starts to compare them.
    InitData();
    LoadAudioSettings();
    startCoroutine(ScoreUpdater());
    CheckActiveControls();
    // The interstitial of a replay is already up when the new run starts: it starts frozen.
    AdsConditions();
}

void GameUIManager::Update() {
    // The total is stored before NotificationBoxMove reads it. PickupPicked, called by
    // ScoringSystem, tests the multiplier's timer before PickupTimerDetect advances it, so an
    // expiry takes effect in the following frame.
    ComputeTotality();
    ScoringSystem();
    PickupTimerDetect();
    BackButtonHardware();
    NotificationBoxMove();
    AdsConditions();
}

void GameUIManager::InitData() {
    // The countdown to the next ad outlives the scene: Replay stores it and the next run picks it
    // up here, starting from 3 when nothing is stored.
    replayCount = prefGet(keys::adsreplaycount, 3);
    prefSet(keys::ingamescore, 0);
    prefSet(keys::shieldscore, 0);
    prefSet(keys::rocketscore, 0);
    engine().time.timeScale = 1;
    gameOver = false;
    GameData::score = 0;
    GameData::displayScore = 0;
    GameData::displayScoreSpeed = 0.01f;
}

void GameUIManager::LoadAudioSettings() {
    const int32_t sound = prefGet(frameKeys.soundenabled, defaults::soundenabled);  // 1 = muted
    if (sound == 1)
        soundToggleImage->sprite = soundOff;
    else if (sound == 0)
        soundToggleImage->sprite = soundOn;
}

void GameUIManager::CheckActiveControls() {
    TouchControlsPanel->setActive(prefGet(frameKeys.controlpreset, defaults::controlpreset) == 1);
}

void GameUIManager::ComputeTotality() {
    mirrors_.read();
    totalityAll = mirrors_.sum();
    prefSet(frameKeys.alltotality, totalityAll);
}

void GameUIManager::BackButtonHardware() {
    if (engine().input.backUp()) Pause();
}

// For example 12010 gives 4, the fifth window, while 10031 lies between two windows and gives -1.
int notificationWindowOf(int32_t totality) {
    int i = 0;
    for (const auto& w : kNotificationWindows) {
        if (totality >= w.from && totality <= w.to) return i;
        ++i;
    }
    return -1;
}

void GameUIManager::NotificationBoxMove() {
    // This only switches the box on, and does so again every frame while the total stays in a
    // window. Switching it off is left to NotificationSlide, which also keeps the same window from
    // sliding in twice.
    if (notificationWindowOf(prefGet(frameKeys.alltotality)) >= 0) NotificationBox->entity().setActive(true);
}

void GameUIManager::AdsConditions() {
    Engine& eng = engine();
    if (prefGet(frameKeys.playeralive) != 0) {
        // A live run never goes on under an ad: its time stands still until the ad has gone.
        adHold_.apply(eng);
        return;
    }
    // With the player dead the hold is dropped and time simply follows the ad, 0 while one shows
    // and 1 otherwise. This is written every frame, so a time scale set elsewhere does not last
    // after the crash.
    adHold_.drop();
    eng.time.timeScale = eng.ads()->isShowing() ? 0.0f : 1.0f;
}

void GameUIManager::Pause() {
    // Only a live run at normal speed can be paused. When time already stands still, for a pause
    // or an ad, the call does nothing.
    if (engine().time.timeScale != 1.0f || prefGet(frameKeys.playeralive) != 1) return;
    engine().time.timeScale = 0;
    PausedPanel->setActive(true);
    GamePanel->setActive(false);
    if (prefGet(frameKeys.controlpreset, defaults::controlpreset) == 1) TouchControlsPanel->setActive(false);
}

void GameUIManager::Unpause() {
    if (engine().time.timeScale != 0.0f) return;
    engine().time.timeScale = 1;
    PausedPanel->setActive(false);
    GamePanel->setActive(true);
    if (prefGet(frameKeys.controlpreset, defaults::controlpreset) == 1) TouchControlsPanel->setActive(true);
}

void GameUIManager::GameOverActivated() {
    const bool firstOfRun = !gameOver;
    // The run ends here: its total is taken now, points that came in during this frame's physics
    // step included, and from now on nothing changes it. The game-over panel, the HUD and the high
    // score saved from the next frame on all show this one number.
    if (firstOfRun) {
        // The total has to be taken while gameOver is still false, and ShowFinalScore needs it in
        // place, as it reads GameData::score.
        GameData::score = runTotal();
        ShowFinalScore();
        // A trigger-leave bonus dropped out at the last score-line crossing may have left the
        // display above the total; the last word is the final score.
        if (GameData::displayScore > GameData::score) {
            // ScoreUpdater only counts upwards, so it could not correct this itself: with 57 shown
            // and a total of 55, the text would stay at 57.
            GameData::displayScore = GameData::score;
            ScoreText->text = std::to_string(GameData::displayScore);
        }
    }
    GamePanel->setActive(false);
    PausedPanel->setActive(false);
    GameOverPanel->setActive(true);
    gameOver = true;

    // The stored high score is still the old one on the first call. On a repeat call it may
    // already equal the score, say 150 saved over 120; then neither branch runs and the title set
    // earlier stays.
    const int32_t high = prefGet(frameKeys.highscore);
    if (GameData::score > high) {
        ScoreText->color = Color::green();
        PickupText->color = Color::green();
        PickupText->text = "NEW HIGH SCORE";
        PickupText->fontSize = kTitleFontSize;
    } else if (GameData::score < high) {
        ScoreText->color = Color::white();
        PickupText->color = Color::white();
        PickupText->text = "FINAL SCORE";
        PickupText->fontSize = kTitleFontSize;
    }

    // Replay counts down before it tests for 0, so a counter of 1 already means the very next
    // retry.
    AdCounterText->text = replayCount == 1
                              ? std::string("AN AD WILL BE SHOWN ON THE NEXT RETRY")
                              : "AN AD WILL BE SHOWN AFTER " + std::to_string(replayCount) + " RETRIES";
    AdCounterText->entity().setActive(true);
    ScoreDetector->setActive(false);
    // A second collision ends the same run again: its score joins the lifetime sum once.
    if (firstOfRun) prefAdd(keys::stats_all_scores, prefGet(frameKeys.ingamescore));
}

void GameUIManager::Replay() {
    // From 3, two retries store 2 and 1 and pass without an ad; the third reaches 0, asks for one
    // and starts again at 3.
    replayCount = satAdd(replayCount, -1);
    prefSet(keys::adsreplaycount, replayCount);
    if (replayCount <= 0) {
        prefAddMirrored(keys::adsWatched, GameData::totalAdsWatched, 1);
        replayCount = 3;
        ShowSkippableAd();
        // The stored counter must go back up too. The next run's InitData reads it, and a 0 left
        // there would make every later retry ask for an ad.
        prefSet(keys::adsreplaycount, 3);
    }
    CheckActiveControls();
    engine().loadScene("game");
    prefAdd(keys::stats_games_played, 1);
    engine().time.timeScale = 1;
}

void GameUIManager::ShowSkippableAd() {
    AdService* ads = engine().ads();
    // When no ad is ready nothing happens, and the callers go on to load their scene either way.
    if (ads->isReady(placementId)) ads->show(placementId);
}

void GameUIManager::ReturnToMainMenu() {
    PleaseWaitPanel->setActive(true);
    engine().loadScene("mainmenu");
}

void GameUIManager::ReturnToMainMenuWithAds() {
    // A score of 199 asks for an ad on the way out; 200 or more goes straight to the menu.
    if (GameData::score < 200) {
        prefAddMirrored(keys::adsWatched, GameData::totalAdsWatched, 1);
        ShowSkippableAd();
    }
    PleaseWaitPanel->setActive(true);
    engine().loadScene("mainmenu");
}

void GameUIManager::SoundToggle() {
    toggleSound(soundToggleImage, soundOn, soundOff);
}

// Score, multipliers and the high score.

int32_t GameUIManager::runTotal() {
    // Read afresh from the prefs on each call, so points stored since the last one are included.
    return satAdd(satAdd(prefGet(frameKeys.ingamescore), prefGet(frameKeys.shieldscore)),
                  prefGet(frameKeys.rocketscore));
}

void GameUIManager::ShowFinalScore() {
    FinalScoreText->text = std::to_string(GameData::score);
    if (GameData::score > prefGet(frameKeys.highscore)) {
        FinalScoreText->color = Color(GameData::colorGold);
        FSLabelText->color = Color(GameData::colorGold);
        HighScoreTrophyImage->entity().setActive(true);
    } else {
        FinalScoreText->color = Color::white();
        FSLabelText->color = Color::white();
        HighScoreTrophyImage->entity().setActive(false);
    }
}

void GameUIManager::ScoringSystem() {
    // After the crash the total stays what it was at the crash (see GameOverActivated).
    if (!gameOver) GameData::score = runTotal();
    PickupPicked();
    // This runs after PickupPicked so that gold wins over the multiplier's colour. Once the run is
    // over, PickupPicked has just stored a new high score, the test fails and the green from
    // GameOverActivated stays.
    if (GameData::score > prefGet(frameKeys.highscore)) ScoreText->color = Color(GameData::colorGold);
    // Refreshed only during the run. After the high score is saved, a further call would compare
    // 150 with 150 and turn the gold figure white.
    if (prefGet(frameKeys.playeralive) == 1) ShowFinalScore();
}

void GameUIManager::PickupPicked() {
    if (gameOver) {
        if (GameData::score > prefGet(frameKeys.highscore)) prefSet(keys::highscore, GameData::score);
        return;
    }
    PickupTimerBar->entity().setAsFirstSibling();
    // Without a multiplier the timer is held at 0 and the bar full, ready for the next pickup.
    if (!pickup2XActive && !pickup3XActive) {
        ScoreText->color = Color::white();
        PickupText->text.clear();
        PickupTimerBar->setFillAmount(1);
        pickupTimer = 0;
    } else if (pickup2XActive && !pickup3XActive) {
        ScoreText->color = Color::yellow();
        PickupTimerBar->color = Color::yellow();
        PickupText->text = "x2";
    } else if (!pickup2XActive && pickup3XActive) {
        ScoreText->color = Color::red();
        PickupTimerBar->color = Color::red();
        PickupText->text = "x3";
    } else {
        ScoreText->color = Color::magenta();
        PickupTimerBar->color = Color::magenta();
        PickupText->text = "x5";
    }
    // Both multipliers share one timer, so they end together, and a combined x5 never falls back
    // to x2 or x3 here.
    if ((pickup2XActive || pickup3XActive) && pickupTimer > kMultiplierSeconds) {
        pickup2XActive = false;
        pickup3XActive = false;
        PickupTimerBar->setFillAmount(1);
        pickupTimer = 0;
        PickupText->text.clear();
    }
    // Widened so that a high score at the int32 limit cannot overflow.
    const int64_t high = prefGet(frameKeys.highscore);
    const int64_t score = GameData::score;
    // With a high score of 120 the sound plays at 121 or 122. The flag stops it from repeating in
    // every frame the score stays there.
    if ((score == high + 1 || score == high + 2) && doOnceHighScore) {
        AudioManager::Instance().highScoreSound->play();
        doOnceHighScore = false;
    }
}

void GameUIManager::PickupTimerDetect() {
    Entity& bar = PickupTimerBar->entity();
    if (pickup2XActive || pickup3XActive) {
        // Scaled time, so a pause halts the timer and the bar alike; the bar is also hidden until
        // time runs at 1 again.
        const float dt = engine().time.deltaTime;
        pickupTimer += dt;
        PickupTimerBar->setFillAmount(PickupTimerBar->fillAmount() - kBarDrainPerSecond * dt);
        if (prefGet(frameKeys.playeralive) == 1)
            bar.setActive(engine().time.timeScale == 1.0f);
        else
            bar.setActive(false);
    } else {
        bar.setActive(false);
    }
}

// Runs for the life of the component and adds one point per wait. At the 0.01 s set by InitData, a
// gain of 50 points takes at least half a second to count up.
Routine GameUIManager::ScoreUpdater() {
    for (;;) {
        if (GameData::displayScore < GameData::score) {
            ++GameData::displayScore;
            ScoreText->text = std::to_string(GameData::displayScore);
        }
        co_await WaitSeconds{GameData::displayScoreSpeed};
    }
}

void GameUIManager::describe(Describer& d) {
    d.field("placementId", placementId);
    mirrors_.describe(d);
    d.field("totalityAll", totalityAll);
    d.field("GamePanel", GamePanel);
    d.field("GameOverPanel", GameOverPanel);
    d.field("PausedPanel", PausedPanel);
    d.field("PleaseWaitPanel", PleaseWaitPanel);
    d.field("TouchControlsPanel", TouchControlsPanel);
    d.field("NotificationBox", NotificationBox);
    d.field("PickupTimerBar", PickupTimerBar);
    d.field("ShieldTimerBar", ShieldTimerBar);
    d.field("ShieldTimerImage", ShieldTimerImage);
    d.field("RocketCountBar", RocketCountBar);
    d.field("ScoreText", ScoreText);
    d.field("PickupText", PickupText);
    d.field("PausedText", PausedText);
    d.field("AdCounterText", AdCounterText);
    d.field("FinalScoreText", FinalScoreText);
    d.field("FSLabelText", FSLabelText);
    d.field("HighScoreTrophyImage", HighScoreTrophyImage);
    d.field("soundToggleImage", soundToggleImage);
    d.field("soundOn", soundOn);
    d.field("soundOff", soundOff);
    d.field("carUnlockedNotifAnim", carUnlockedNotifAnim);
    d.field("ScoreDetector", ScoreDetector);
    d.field("gameOver", gameOver);
    d.field("pickupTimer", pickupTimer);
    d.field("replayCount", replayCount);
    d.field("doOnceHighScore", doOnceHighScore);
    d.field("pickup2XActive", pickup2XActive);
    d.field("pickup3XActive", pickup3XActive);
    d.field("pickupShieldActive", pickupShieldActive);
    d.field("pickupRocketActive", pickupRocketActive);
    // The actions capture a bare this, so they may be called only while the component exists.
    d.action("ComputeTotality", [this] { ComputeTotality(); });
    d.action("GameOverActivated", [this] { GameOverActivated(); });
    d.action("Pause", [this] { Pause(); });
    d.action("Unpause", [this] { Unpause(); });
    d.action("Replay", [this] { Replay(); });
    d.action("ReturnToMainMenu", [this] { ReturnToMainMenu(); });
    d.action("ReturnToMainMenuWithAds", [this] { ReturnToMainMenuWithAds(); });
    d.action("SoundToggle", [this] { SoundToggle(); });
}

}  // namespace vel
