/*
 * Links the menu's ad button to the engine's ad service and turns the service's callbacks into
 * saved counts, points and messages. Start registers the component as a listener, and OnDestroy
 * takes it off again. A press shows the video only if its placement is ready, and the outcome
 * comes back later through the callbacks. Those change a stored count first, then recompute the
 * total, then copy it to the menu's label, so the menu and stats managers must be there when a
 * callback arrives.
 */
#include "ads/ad_manager.h"

#include <algorithm>

#include "engine/entity.h"
#include "frontend/menu_ui_manager.h"
#include "frontend/stats_ui_manager.h"
#include "runtime/engine.h"
#include "state/audio_manager.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {
namespace {

constexpr Color32 kRed{255, 0, 0, 255};

// Tests the length as well as the characters, so an empty string, 123456 and 12a4567 all fail.
bool isSevenDigits(const std::string& s) {
    return s.size() == 7 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string configuredAdsGameId() {
    // The gameId member is initialized by this call, so a component can be built before there is
    // an engine to ask for settings.
    if (!Engine::exists()) return kDefaultAdsGameId;
    const std::string id = engine().settings.get(kAdsGameIdSetting, kDefaultAdsGameId);
    if (isSevenDigits(id)) return id;
    // Shared by all calls; without it each new AdManager would log the same bad setting again.
    static bool reported = false;
    if (!reported) {
        reported = true;
        engine().log.line(std::string("velmora: setting ") + kAdsGameIdSetting +
                          " must be seven decimal digits; using " + kDefaultAdsGameId);
    }
    return kDefaultAdsGameId;
}

void AdManager::Start() {
    AdService* ads = engine().ads();
    // Registered before initialize, so a callback raised during initialization is not missed.
    ads->addListener(this);
    listening_ = true;
    ads->initialize(gameId, testMode);
}

void AdManager::OnDestroy() {
    // The flag covers a component destroyed before Start ran, and the engine check covers a
    // teardown in which the engine has already gone.
    if (listening_ && Engine::exists()) engine().ads()->removeListener(this);
    listening_ = false;
}

void AdManager::ShowRewardedVideo() {
    AdService* ads = engine().ads();
    if (ads->isReady(placementId))
        ads->show(placementId);
    else
        ShowRewardedAdMessage("Ad not ready at the moment", kRed);
}

void AdManager::DisableAdButton() {
    startCoroutine(DisableAdButtonTemp(buttonDisableTime));
}

Routine AdManager::DisableAdButtonTemp(float disabledTime) {
    RewardedAdButton->interactable = false;
    // Suspends only this coroutine while frames go on. The duration came by value, so it outlives
    // the caller.
    co_await WaitSeconds{disabledTime};
    RewardedAdButton->interactable = true;
}

void AdManager::ShowRewardedAdMessage(const std::string& message, Color32 textColor) {
    Text& label = *MenuUIManager::Instance().RewardedAdMessageText;
    // Re-activated for every message, so whatever the label does on appearing runs again.
    label.entity().setActive(false);
    label.entity().setActive(true);
    label.color = Color(textColor);
    label.text = message;
}

// Nothing to do here, because readiness is asked for at the moment of the press.
void AdManager::OnAdReady(const std::string&) {}

void AdManager::OnAdError(const std::string&) {}

void AdManager::OnAdStarted(const std::string&) {
    // Has no placement check, unlike OnAdFinished, so ads started elsewhere count too.
    prefAddMirrored(keys::adsWatched, GameData::totalAdsWatched, 1);
    StatsUIManager::Instance().computeTotality();
    MenuUIManager::Instance().totalityTotalText->text = std::to_string(GameData::allTotality);
}

void AdManager::OnAdFinished(const std::string& placement, int result) {
    // The reward and the messages belong to the rewarded video alone.
    if (placement != placementId) return;
    // The result arrives as a plain int; a value outside the three known ones changes nothing.
    switch (result) {
        case static_cast<int>(ShowResult::Finished):
            // Points are added only in this case. With the initial reward of 250, a field at 500
            // goes to 750.
            prefAddMirrored(keys::totalityAds, GameData::totalityFromAds, rewardTotalityPoints);
            StatsUIManager::Instance().computeTotality();
            MenuUIManager::Instance().totalityTotalText->text = std::to_string(GameData::allTotality);
            ShowRewardedAdMessage(std::to_string(rewardTotalityPoints) + " Totality Points Added!",
                                  GameData::colorGold);
            AudioManager::Instance().adSuccess->play();
            break;
        case static_cast<int>(ShowResult::Skipped):
            ShowRewardedAdMessage("Failed: Ad Skipped", kRed);
            break;
        case static_cast<int>(ShowResult::Failed):
            ShowRewardedAdMessage("Failed: An error occured", kRed);
            break;
        default:
            break;
    }
}

void AdManager::describe(Describer& d) {
    d.field("gameId", gameId);
    d.field("placementId", placementId);
    d.field("testMode", testMode);
    d.field("rewardTotalityPoints", rewardTotalityPoints);
    d.field("buttonDisableTime", buttonDisableTime);
    d.field("RewardedAdButton", RewardedAdButton);
    // The actions capture this, so they may be invoked only while the component lives.
    d.action("ShowRewardedVideo", [this] { ShowRewardedVideo(); });
    d.action("DisableAdButton", [this] { DisableAdButton(); });
}

}  // namespace vel
