// The main menu: shows the selected car, the Totality and the high score, starts runs, opens and closes
// the sub-panels on the back key, asks before quitting and applies the stored sound setting.
#pragma once

#include "engine/component.h"
#include "engine/entity.h"
#include "services/scene/ui.h"

namespace vel {

// Setting that holds the link of the game's social-network page, and its default.
inline constexpr const char* kSocialLinkSetting = "social.link";
inline constexpr const char* kDefaultSocialLink = "https://www.facebook.com/VelmoraGame";

class MenuUIManager : public Behaviour {
    VEL_COMPONENT(MenuUIManager)
  public:
    // The scene's main menu (created empty when the scene has none).
    static MenuUIManager& Instance();

    // Entity showing the selected car (its Image draws the sprite).
    Handle<Entity> activeCarImage;
    Handle<Text> totalityTotalText;
    Handle<Text> highScoreText;
    // Result message of the rewarded video (written by the ad manager).
    Handle<Text> RewardedAdMessageText;
    Handle<Button> dismissCloudButton;  // declared for the scene; nothing reads it
    Handle<Entity> MainMenuPanel;
    Handle<Entity> GaragePanel;
    Handle<Entity> StatsPanel;
    Handle<Entity> CreditsPanel;
    // The settings overlay: the back key closes it as it closes the sub-panels.
    Handle<Entity> SettingsPanel;
    // The screen of an opened run and the day's board: back closes it like the other panels.
    Handle<Entity> RunScreen;
    Handle<Entity> quitDialog;
    Handle<Entity> gameMusic;  // declared for the scene; nothing reads it

    void Awake() override;
    void Start() override;
    void Update() override;

    // Public actions (menu controls).
    void Play();
    void SaveTotalityPoints(int32_t allTotality);
    void OpenFacebookPage();
    void ConfirmExit();
    void HideQuitDialog();
    // Shows the selected car's sprite on the car image.
    void GetCarSprite();

    void describe(Describer& d) override;

  private:
    void InitData();
    void SoundChecker();
    void OnBackButtonPress();

    static inline Handle<MenuUIManager> _instance;
    Handle<Image> activeCarRenderer;
};

}  // namespace vel
