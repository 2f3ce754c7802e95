// The main menu's side of the ad service: offers the rewarded video, counts every ad that starts,
// grants the reward of a finished rewarded video and shows the result under the ad button.
#pragma once

#include <string>

#include "engine/component.h"
#include "services/device/ads.h"
#include "services/scene/ui.h"

namespace vel {

// Setting that holds the ad service's game identifier (seven decimal digits), and its default.
inline constexpr const char* kAdsGameIdSetting = "ads.gameId";
inline constexpr const char* kDefaultAdsGameId = "1234567";

// The configured game identifier: the setting when it is seven decimal digits, else the default (a
// wrong value is reported once per process).
std::string configuredAdsGameId();

class AdManager : public Behaviour, public AdListener {
    VEL_COMPONENT(AdManager)
  public:
    // Seconds DisableAdButton keeps the ad button disabled (set in the scene).
    float buttonDisableTime = 0;
    // The menu's rewarded-ad button.
    Handle<Button> RewardedAdButton;

    void Start() override;
    void OnDestroy() override;

    // Public actions (the ad button).
    void ShowRewardedVideo();
    void DisableAdButton();

    // Ad-service callbacks.
    void OnAdReady(const std::string& placement) override;
    void OnAdError(const std::string& message) override;
    void OnAdStarted(const std::string& placement) override;
    void OnAdFinished(const std::string& placement, int result) override;

    void describe(Describer& d) override;

  private:
    void ShowRewardedAdMessage(const std::string& message, Color32 textColor);
    Routine DisableAdButtonTemp(float disabledTime);

    std::string gameId = configuredAdsGameId();
    std::string placementId = "rewardedVideo";
    bool testMode = false;
    int32_t rewardTotalityPoints = 250;
    bool listening_ = false;
};

}  // namespace vel
