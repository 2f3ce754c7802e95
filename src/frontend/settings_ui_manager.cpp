/*
 * Shows the stored settings on the screen's controls and writes each change back as it is made.
 * The control preset and the tutorial flag go through the prefs, while reduced motion and
 * vibration change the running haptics first and then the settings file. Start fills the controls
 * from the current values; after that each button or switch handler updates its own setting.
 */
#include "frontend/settings_ui_manager.h"

#include <string>

#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/device/haptics.h"
#include "services/device/settings.h"
#include "services/store/store.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"
#include "state/sound_setting.h"

namespace vel {
namespace {

// The button must exist; only its Image may be missing, and then nothing is painted.
void paint(const Handle<Button>& button, Color background) {
    if (Image* img = button->entity().getComponent<Image>()) img->color = background;
}

void shade(const Handle<Button>& button, Color shadow) {
    if (Shadow* sh = button->entity().getComponent<Shadow>()) sh->effectColor = shadow;
}

// Sets the state and the checkmark together, so that the mark shown agrees with isOn. A missing
// toggle or checkmark is skipped.
void showSwitch(const Handle<Toggle>& t, bool on) {
    Toggle* toggle = t.get();
    if (!toggle) return;
    toggle->isOn = on;
    if (Entity* c = toggle->checkmark.get()) c->setActive(on);
}

// The settings file beside the save, read and written the way the store keeps its small files.
constexpr const char* kSettingsFile = "settings.ini";

void keepSetting(const char* key, bool on) {
    const std::string value = on ? "1" : "0";
    Engine& e = engine();
    // The value goes into the running settings before the file is touched, so it holds for this
    // session even when the read below fails.
    e.settings.set(key, value);
    std::string text, what;
    if (e.store.readFile(kSettingsFile, Settings::kMaxFileBytes, text, what) == Store::FileRead::kFailed) {
        // Never written over: what is there is not a settings file the game can read (a link, a folder).
        e.log.line("velmora: the settings file " + quotedPath(e.store.filePath(kSettingsFile)) + " " + what +
                   "; " + key + " holds for this session");
        return;
    }
    // The new text is built on what was just read from the file, not on the settings in memory.
    // Only kFailed stops the write; every other read result gets here.
    e.store.putFile(kSettingsFile, Settings::withValue(text, key, value));
}

}  // namespace

void SettingsUIManager::Start() {
    InitSavedSettings();
}

void SettingsUIManager::InitSavedSettings() {
    controlPreset = prefGet(keys::controlpreset, defaults::controlpreset);
    AdjustControlButtonColors(controlPreset);
    const int32_t sound = prefGet(keys::soundenabled, defaults::soundenabled);  // 1 = muted
    // A stored value other than 0 or 1 leaves the icon's sprite as it is.
    if (sound == 1)
        soundImage->sprite = soundOff;
    else if (sound == 0)
        soundImage->sprite = soundOn;
    // The switches take their state from the running haptics; the settings file is not read again
    // here.
    showSwitch(reducedMotionToggle, engine().haptics.reducedBySetting);
    showSwitch(vibrationToggle, engine().haptics.vibration);
}

void SettingsUIManager::AdjustControlButtonColors(int32_t preset) {
    // A preset outside 0 to 2, which a stored value could be, leaves all three buttons with the
    // colours they have.
    if (preset < 0 || preset > 2) return;
    const Color chosen = Color::green(), other = Color(GameData::transWhite);
    const Color chosenShadow = Color(GameData::shadowGreen), otherShadow = Color(GameData::shadowOrange);
    // The order here must match the numbers the tap handlers pass. With preset 1, the second
    // button gets the chosen colours and the first and third get the others.
    const Handle<Button>* buttons[3] = {&controlSensorButton, &controlButtonsButton, &controlTouchButton};
    for (int32_t i = 0; i < 3; ++i) paint(*buttons[i], i == preset ? chosen : other);
    for (int32_t i = 0; i < 3; ++i) shade(*buttons[i], i == preset ? chosenShadow : otherShadow);
}

void SettingsUIManager::tap(int32_t preset) {
    controlPreset = preset;
    prefSet(keys::controlpreset, controlPreset);
    AdjustControlButtonColors(controlPreset);
}

void SettingsUIManager::ControlSensorTap() {
    tap(0);
}
void SettingsUIManager::ControlButtonsTap() {
    tap(1);
}
void SettingsUIManager::ControlTouchTap() {
    tap(2);
}

void SettingsUIManager::SoundToggle() {
    toggleSound(soundImage, soundOn, soundOff);
}

void SettingsUIManager::ToggleTutorialSequence() {
    if (enableTutorialSequence) {
        enableTutorialSequence = false;
        // The stored flag is the inverse of the field: switching the sequence off stores 1,
        // switching it on stores 0.
        prefSet(keys::enableintroi, 1);
    } else {
        enableTutorialSequence = true;
        prefSet(keys::enableintroi, 0);
    }
    engine().log.line(std::to_string(prefGet(keys::enableintroi)));
}

void SettingsUIManager::ReducedMotionChanged(bool on) {
    engine().haptics.setReducedBySetting(on);
    keepSetting(kReducedMotionSetting, on);
}

void SettingsUIManager::VibrationChanged(bool on) {
    engine().haptics.vibration = on;
    keepSetting(kVibrationSetting, on);
}

void SettingsUIManager::describe(Describer& d) {
    d.field("controlSensorButton", controlSensorButton);
    d.field("controlButtonsButton", controlButtonsButton);
    d.field("controlTouchButton", controlTouchButton);
    d.field("soundImage", soundImage);
    d.field("soundOn", soundOn);
    d.field("soundOff", soundOff);
    d.field("reducedMotionToggle", reducedMotionToggle);
    d.field("vibrationToggle", vibrationToggle);
    d.field("controlPreset", controlPreset);
    d.field("enableTutorialSequence", enableTutorialSequence);
    d.action("InitSavedSettings", [this] { InitSavedSettings(); });
    d.action("ControlSensorTap", [this] { ControlSensorTap(); });
    d.action("ControlButtonsTap", [this] { ControlButtonsTap(); });
    d.action("ControlTouchTap", [this] { ControlTouchTap(); });
    d.action("SoundToggle", [this] { SoundToggle(); });
    d.action("ToggleTutorialSequence", [this] { ToggleTutorialSequence(); });
}

}  // namespace vel
