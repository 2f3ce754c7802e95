// The screen reader's copy of the UI: on each screen it lists exactly the controls a player sees and
// can reach, with their labels, and the texts not hidden under a panel; pressing an item does what a
// finger on it does, and only an item that is there and interactable can be pressed.
#include "app/ui_mirror.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/entity.h"
#include "engine/scene.h"
#include "must.h"
#include "runtime/engine.h"
#include "services/scene/ui.h"

namespace vel {
namespace {

using testing_support::must;

// Each test gets its own fixture, and so its own freshly opened Session. The helpers read the
// mirror anew from the live scene on every call, so what they return reflects the moment of the
// call and not a cached list.
class UiMirror : public ::testing::Test {
  protected:
    void SetUp() override {
        SessionOptions o;
        o.quietLog = true;
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // session that did not open.
        ASSERT_TRUE(session.open(o, error)) << error;
    }
    Engine& engine() { return session.engine(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine().frame(1 / 60.0f);
    }
    // Thirty frames are half a second of game time, so the checks see a scene that is already
    // running instead of its first frame.
    void load(const char* scene) {
        engine().loadSceneNow(scene);
        frames(30);
    }
    // "id=label" of every control, in order.
    std::vector<std::string> controls() {
        // Everything that is not a text counts, including controls that are listed but not
        // enabled.
        std::vector<std::string> out;
        for (const MirrorItem& it : mirrorItems(engine().scene()))
            if (it.kind != MirrorItem::Kind::Text) out.push_back(it.id + "=" + it.label);
        return out;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const MirrorItem& it : mirrorItems(engine().scene()))
            if (it.kind == MirrorItem::Kind::Text) out.push_back(it.label);
        return out;
    }
    // The pointer leads into items_, which the next call replaces, so use it before calling again.
    // It is also a snapshot: after a press, `on` and `enabled` keep their old values until the
    // item is fetched again.
    const MirrorItem* item(const std::string& id) {
        items_ = mirrorItems(engine().scene());
        for (const MirrorItem& it : items_)
            if (it.id == id) return &it;
        return nullptr;
    }
    // Returns what the press itself reported. The two frames run afterwards, even when the press
    // was refused, so that its effects can show before the next look at the mirror.
    bool press(const std::string& id) {
        const bool pressed = pressMirrored(engine(), id);
        frames(2);
        return pressed;
    }
    Session session;

  private:
    std::vector<MirrorItem> items_;
};

// Compares whole labels: "0/17" is not found inside a longer text.
bool has(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x == s) return true;
    return false;
}

TEST_F(UiMirror, EachScreenListsTheControlsAPlayerReaches) {
    struct Screen {
        const char* name;
        const char* scene;
        // Each press has to succeed before the next. The cloud row, for instance, opens the
        // statistics first because the button that raises the cloud is only within reach there.
        std::vector<const char*> presses;  // from the scene's start, through the mirror itself
        // The complete list in mirror order: an extra, missing or moved control fails the row.
        std::vector<std::string> controls;
        // Only a selection: other texts may be on the screen without failing the row.
        std::vector<std::string> shownTexts;
        std::vector<std::string> hiddenTexts;  // drawn, but under the panel in front
    };
    // Shared by the first row and the one that returns from the credits, so closing a panel must
    // bring back every menu control in the same order.
    const std::vector<std::string> menu = {"PlayButton=PLAY",
                                           "DailyRoadButton=DAILY ROAD",
                                           "RewardedAdButton=WATCH AD  +250 TOTALITY",
                                           "SocialPageButton=FOLLOW US",
                                           "GarageButton=GARAGE",
                                           "StatsButton=STATISTICS",
                                           "CreditsButton=CREDITS",
                                           "SettingsButton=SETTINGS",
                                           "DailyBoardButton=BOARD"};
    const Screen screens[] = {
        {"menu", "mainmenu", {}, menu, {"TOTALITY POINTS", "HIGH SCORE"}, {}},
        {"settings",
         "mainmenu",
         {"SettingsButton"},
         {"controlSensorButton=TILT", "controlButtonsButton=BUTTONS", "controlTouchButton=TOUCH",
          "soundImage=SOUND", "TutorialToggle=SHOW TUTORIAL", "reducedMotionToggle=REDUCE MOTION",
          "vibrationToggle=VIBRATION", "SettingsCloseButton=DONE"},
         {"SETTINGS", "CONTROLS"},
         {"HIGH SCORE"}},
        {"garage: the cars scrolled out of the view are not there",
         "mainmenu",
         {"GarageButton"},
         {"GarageBackButton=BACK", "stockEquipButton=IN USE"},
         {"GARAGE", "STOCK", "SWIPE TO SEE EVERY CAR"},
         {"HIGH SCORE", "PUNK"}},
        {"statistics",
         "mainmenu",
         {"StatsButton"},
         {"StatsBackButton=BACK", "AboutTotalityButton=WHAT ARE TOTALITY POINTS?"},
         {"STATISTICS", "POLICE CARS PASSED", "0/17"},
         {}},
        {"the cloud over the statistics: a tap anywhere closes it",
         "mainmenu",
         {"StatsButton", "AboutTotalityButton"},
         {"dismissCloudButton=CLOSE"},
         {"Everything you do adds up:", "TAP TO CLOSE"},
         {"POLICE CARS PASSED"}},
        {"credits",
         "mainmenu",
         {"CreditsButton"},
         {"CreditsBackButton=BACK"},
         {"CREDITS", "SDL2 and Box2D"},
         {}},
        {"back from a panel",
         "mainmenu",
         {"CreditsButton", "CreditsBackButton"},
         menu,
         {"HIGH SCORE"},
         {"CREDITS"}},
        {"a run", "game", {}, {"PauseButton=PAUSE", "soundToggleImage=SOUND"}, {"GET READY"}, {}},
        {"pause",
         "game",
         {"PauseButton"},
         {"ResumeButton=RESUME", "PausedMenuButton=MAIN MENU"},
         {"PAUSED"},
         {}},
        {"resumed",
         "game",
         {"PauseButton", "ResumeButton"},
         {"PauseButton=PAUSE", "soundToggleImage=SOUND"},
         {},
         {"PAUSED"}},
    };
    for (const Screen& s : screens) {
        // Adds the row's name to any failure below, including those reported inside the helpers.
        SCOPED_TRACE(s.name);
        // Loading again for each row drops the panels the previous row opened, so the rows don't
        // depend on their order.
        load(s.scene);
        // A refused press ends the whole test, leaving the remaining rows unchecked, since the
        // lists would be compared on the wrong screen.
        for (const char* id : s.presses) ASSERT_TRUE(press(id)) << id;
        EXPECT_EQ(controls(), s.controls);
        const std::vector<std::string> shown = texts();
        for (const std::string& t : s.shownTexts) EXPECT_TRUE(has(shown, t)) << t;
        for (const std::string& t : s.hiddenTexts) EXPECT_FALSE(has(shown, t)) << t;
    }
}
// The quit dialog comes with the back key, and takes everything under it from the reader.
TEST_F(UiMirror, TheQuitDialogHidesTheMenu) {
    load("mainmenu");
    engine().input.pressBack();
    // The key goes into the input first; frames have to run before the dialog can answer it.
    frames(3);
    EXPECT_EQ(controls(), (std::vector<std::string>{"QuitYesButton=YES", "QuitNoButton=NO"}));
    EXPECT_TRUE(has(texts(), "QUIT VELMORA?"));
    EXPECT_FALSE(has(texts(), "HIGH SCORE"));
    ASSERT_TRUE(press("QuitNoButton"));
    // With the dialog open the list began with QuitYesButton, so PLAY in front shows that the
    // dialog has gone and the menu is back.
    EXPECT_EQ(controls().front(), "PlayButton=PLAY");
}

// Only a control that is there now, and interactable, is pressed; a switch says its state.
TEST_F(UiMirror, PressesOnlyWhatAFingerCould) {
    load("mainmenu");
    EXPECT_FALSE(press("NoSuchButton"));
    EXPECT_FALSE(press("HighScoreCaption")) << "a text is not a control";
    EXPECT_FALSE(press("SettingsCloseButton")) << "the settings panel is closed";
    // A refusal must also have no effect: the panel stays closed.
    EXPECT_FALSE(must(engine().scene()->find("SettingsPanel"), "SettingsPanel")->activeSelf());
    // Behind the open settings, PLAY is out of reach.
    ASSERT_TRUE(press("SettingsButton"));
    EXPECT_FALSE(press("PlayButton"));
    // Pressing PLAY leads to the "game" scene, as the end of this test shows, so the unchanged
    // name confirms that its handler did not run.
    EXPECT_EQ(engine().scene()->name(), "mainmenu");

    const MirrorItem* sound = item("soundImage");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->kind, MirrorItem::Kind::Switch);
    EXPECT_TRUE(sound->on);
    ASSERT_TRUE(press("soundImage"));
    // Fetched again, because `sound` still describes the state before the press.
    EXPECT_FALSE(must(item("soundImage"), "soundImage")->on) << "the sound went off";
    ASSERT_TRUE(press("TutorialToggle"));
    EXPECT_TRUE(must(item("TutorialToggle"), "TutorialToggle")->on);
    // The settings have to close first; while they are open PlayButton is missing from the mirror
    // and the lookup below would give null.
    ASSERT_TRUE(press("SettingsCloseButton"));

    Button* playButton =
        must(must(engine().scene()->find("PlayButton"), "PlayButton")->getComponent<Button>(), "its Button");
    // A control shown but not interactable is listed as such and cannot be pressed.
    playButton->interactable = false;
    const MirrorItem* play = item("PlayButton");
    ASSERT_NE(play, nullptr);
    // Unlike a control behind a panel, which is left out, this one stays in the list with
    // `enabled` false.
    EXPECT_FALSE(play->enabled);
    EXPECT_FALSE(press("PlayButton"));
    EXPECT_EQ(engine().scene()->name(), "mainmenu");
    playButton->interactable = true;
    // The same button now works with nothing but the flag changed, so the refusal above came from
    // `interactable`.
    ASSERT_TRUE(press("PlayButton"));
    // With the two frames inside press(), seven have run before the scene's name is checked.
    frames(5);
    EXPECT_EQ(engine().scene()->name(), "game");
}

// The JSON the page reads: ids repeated in the scene are told apart, texts are escaped.
TEST_F(UiMirror, TheJsonNamesEachItemOnce) {
    load("mainmenu");
    Entity* caption = must(engine().scene()->find("HighScoreCaption"), "HighScoreCaption");
    must(caption->getComponent<Text>(), "its Text")->text = "HIGH \"SCORE\"";
    // Creates the repeated name: the first TotalityCaption in mirror order keeps its plain id, and
    // this one becomes TotalityCaption#2. The entity is looked up before the renaming, while its
    // name is still its own.
    caption->name = "TotalityCaption";
    const std::string json = mirrorJson(engine().scene());
    // The closing brace is part of the match, so a text item must end after its label, without the
    // "enabled" field a button has.
    EXPECT_NE(json.find("{\"id\": \"TotalityCaption\", \"kind\": \"text\", \"label\": \"TOTALITY POINTS\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(
        json.find("{\"id\": \"TotalityCaption#2\", \"kind\": \"text\", \"label\": \"HIGH \\\"SCORE\\\"\"}"),
        std::string::npos)
        << json;
    EXPECT_NE(
        json.find("{\"id\": \"PlayButton\", \"kind\": \"button\", \"label\": \"PLAY\", \"enabled\": true}"),
        std::string::npos)
        << json;
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // JSON begins.
    EXPECT_EQ(json.rfind("{\"scene\": \"mainmenu\", \"items\": [", 0), 0u);
}

}  // namespace
}  // namespace vel
