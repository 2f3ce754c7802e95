// Controls one run in the scene "game" and its heads-up display: the run's bookkeeping every frame,
// pause and resume, the game-over panel, replay and the way back to the menu. Also holds the run-wide
// power-up flags and the multiplier timer that the car, the pickups and the power-ups share.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "game/ad_time_hold.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"
#include "state/totality.h"

namespace vel {

// Which of the unlock notification's windows of the stored Totality `totality` lies in (0 for the
// first), or -1 for none.
int notificationWindowOf(int32_t totality);

class GameUIManager : public Behaviour {
    VEL_COMPONENT(GameUIManager)
  public:
    static GameUIManager& Instance();

    // Scene references.
    Handle<Entity> GamePanel;
    Handle<Entity> GameOverPanel;
    Handle<Entity> PausedPanel;
    Handle<Entity> PleaseWaitPanel;
    Handle<Entity> TouchControlsPanel;
    Handle<Image> NotificationBox;
    Handle<Image> PickupTimerBar;
    Handle<Image> ShieldTimerBar;
    Handle<Image> ShieldTimerImage;
    Handle<Image> RocketCountBar;
    Handle<Text> ScoreText;
    Handle<Text> PickupText;
    Handle<Text> PausedText;
    Handle<Text> AdCounterText;
    Handle<Text> FinalScoreText;
    Handle<Text> FSLabelText;
    Handle<Image> HighScoreTrophyImage;
    Handle<Image> soundToggleImage;
    const Sprite* soundOn = nullptr;
    const Sprite* soundOff = nullptr;
    Handle<Animator> carUnlockedNotifAnim;
    Handle<Entity> ScoreDetector;

    // Run-wide state shared with the car, the pickups and the power-ups.
    float pickupTimer = 0;  // seconds the current score multiplier has run
    bool pickup2XActive = false;
    bool pickup3XActive = false;
    bool pickupShieldActive = false;
    bool pickupRocketActive = false;

    void Start() override;
    void Update() override;

    // Public actions (HUD buttons; GameOverActivated is called by the player car).
    void ComputeTotality();
    void GameOverActivated();
    void Pause();
    void Unpause();
    void Replay();
    void ReturnToMainMenu();
    void ReturnToMainMenuWithAds();
    void SoundToggle();

    void describe(Describer& d) override;

  private:
    void InitData();
    void LoadAudioSettings();
    void CheckActiveControls();
    void BackButtonHardware();
    void NotificationBoxMove();
    void AdsConditions();
    void ShowSkippableAd();
    void ScoringSystem();
    static int32_t runTotal();  // the three stored partial scores of the run, added up
    void ShowFinalScore();      // the game-over panel's figure, colours and trophy for GameData::score
    void PickupPicked();
    void PickupTimerDetect();
    Routine ScoreUpdater();

    static inline Handle<GameUIManager> _instance;
    std::string placementId = "video";
    TotalityMirrors mirrors_;  // gplayed … trocket
    AdTimeHold adHold_;
    int32_t totalityAll = 0;
    bool gameOver = false;
    int32_t replayCount = 0;
    bool doOnceHighScore = true;
};

}  // namespace vel
