/*
 * Sets up the menu scene and answers its controls. Awake resets state left by a run, Start loads
 * preferences into GameData and the labels, and Update then only polls the back key. Play does not
 * run the game itself: it clears the daily mode, counts the game and requests the scene, so
 * DailyRoadButton and RunPanel call it first and turn the daily mode on afterwards.
 */
#include "frontend/menu_ui_manager.h"

#include <string>

#include "frontend/stats_ui_manager.h"
#include "runtime/engine.h"
#include "state/car_catalogue.h"
#include "state/daily_road.h"
#include "state/game_assets.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"
#include "state/singleton.h"

namespace vel {

MenuUIManager& MenuUIManager::Instance() {
    return findOrCreateInstance(_instance, "MenuUIManager");
}

void MenuUIManager::Awake() {
    // A menu reached from a paused run must run normally.
    engine().time.timeScale = 1;
    // GameData's values are static and outlive a scene, so a new menu has to set this again.
    GameData::isPlayerAlive = true;
}

// InitData goes first because it fetches the Image that GetCarSprite draws into.
void MenuUIManager::Start() {
    InitData();
    SoundChecker();
    GetCarSprite();
}

void MenuUIManager::Update() {
    OnBackButtonPress();
}

void MenuUIManager::InitData() {
    engine().app.targetFrameRate = 120;
    engine().screen.neverSleep = true;
    activeCarRenderer = activeCarImage->getComponent<Image>();
    GameData::totalityFromAds = prefGet(keys::totalityAds);
    GameData::totalAdsWatched = prefGet(keys::adsWatched);
    // Runs between the ad counters being loaded and alltotality being read, so a total stored
    // during this call is the one that reaches GameData and the label.
    StatsUIManager::Instance().computeTotality();
    GameData::allTotality = prefGet(keys::alltotality);
    totalityTotalText->text = std::to_string(GameData::allTotality);
    highScoreText->text = std::to_string(prefGet(frameKeys.highscore));
}

// Both states are set explicitly, so a pause left from earlier is lifted when the setting is 0. A
// value other than 0 or 1 leaves the audio as it is.
void MenuUIManager::SoundChecker() {
    const int32_t sound = prefGet(frameKeys.soundenabled, defaults::soundenabled);  // 1 = muted
    if (sound == 1)
        engine().audio.setPaused(true);
    else if (sound == 0)
        engine().audio.setPaused(false);
}

void MenuUIManager::GetCarSprite() {
    const int slot = carSlotForIndex(prefGet(frameKeys.playercarpref));
    // An index with no slot keeps the sprite the image already has.
    if (slot < 0) return;
    activeCarRenderer->sprite = GameAssets::Instance().spriteAt(slot);
}

// One press does one thing: if a sub-panel is open it closes them all and returns to the main
// panel, otherwise it toggles the quit dialog. SettingsPanel and RunScreen may be unset, hence
// their null checks.
void MenuUIManager::OnBackButtonPress() {
    if (!engine().input.backDown()) return;
    // The settings overlay is closed like the sub-panels (it lies over the main panel, which stays).
    Entity* settings = SettingsPanel.get();
    const bool settingsOpen = settings && settings->activeSelf();
    Entity* run = RunScreen.get();
    const bool runOpen = run && run->activeSelf();
    if (GaragePanel->activeSelf() || StatsPanel->activeSelf() || CreditsPanel->activeSelf() || settingsOpen ||
        runOpen) {
        // RunPanel hides the car image when it opens its screen, so leaving by the back key has to
        // show it again.
        activeCarImage->setActive(true);
        GaragePanel->setActive(false);
        StatsPanel->setActive(false);
        CreditsPanel->setActive(false);
        if (settings) settings->setActive(false);
        if (run) run->setActive(false);
        MainMenuPanel->setActive(true);
        // Without this return the press that closes a panel would also raise the quit dialog.
        return;
    }
    // A toggle, so a second press of the back key dismisses the dialog.
    quitDialog->setActive(!quitDialog->activeSelf());
}

void MenuUIManager::Play() {
    DailyMode::setActive(false);  // PLAY is the ordinary road; DAILY ROAD turns the day's road on after it
    prefAdd(keys::stats_games_played, 1);
    engine().loadScene("game");
}

// Writes the preference only; GameData::allTotality and the label keep their values until InitData
// runs again.
void MenuUIManager::SaveTotalityPoints(int32_t allTotality) {
    prefSet(keys::alltotality, allTotality);
}

void MenuUIManager::OpenFacebookPage() {
    const std::string link = engine().settings.get(kSocialLinkSetting, kDefaultSocialLink);
    // Only a plain https address goes to the link opener; the value itself is not echoed.
    if (!isSafeHttpsLink(link)) {
        engine().log.line(std::string("velmora: setting ") + kSocialLinkSetting +
                          " is not a plain https:// address; the social page was not opened");
        return;
    }
    engine().app.openURL(link);
}

void MenuUIManager::ConfirmExit() {
    engine().app.quit();
}

void MenuUIManager::HideQuitDialog() {
    quitDialog->setActive(false);
}

// These names are plain strings, so renaming a member in C++ does not rename what is registered
// here.
void MenuUIManager::describe(Describer& d) {
    d.field("activeCarImage", activeCarImage);
    d.field("activeCarRenderer", activeCarRenderer);
    d.field("totalityTotalText", totalityTotalText);
    d.field("highScoreText", highScoreText);
    d.field("RewardedAdMessageText", RewardedAdMessageText);
    d.field("dismissCloudButton", dismissCloudButton);
    d.field("MainMenuPanel", MainMenuPanel);
    d.field("GaragePanel", GaragePanel);
    d.field("StatsPanel", StatsPanel);
    d.field("CreditsPanel", CreditsPanel);
    d.field("SettingsPanel", SettingsPanel);
    d.field("RunScreen", RunScreen);
    d.field("quitDialog", quitDialog);
    d.field("gameMusic", gameMusic);
    d.action("Play", [this] { Play(); });
    d.action("SaveTotalityPoints", [this](int32_t v) { SaveTotalityPoints(v); });
    d.action("OpenFacebookPage", [this] { OpenFacebookPage(); });
    d.action("ConfirmExit", [this] { ConfirmExit(); });
    d.action("HideQuitDialog", [this] { HideQuitDialog(); });
    d.action("GetCarSprite", [this] { GetCarSprite(); });
}

}  // namespace vel
