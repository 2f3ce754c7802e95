// Building the game's scenes: every scene and variant builds, and a button bound to an action nobody
// has refuses its scene when it is built (instead of doing nothing until someone presses it).
#include <gtest/gtest.h>

#include <string>

#include "app/session.h"
#include "engine/actions.h"
#include "engine/entity.h"
#include "must.h"
#include "scenes/ui_kit.h"
#include "services/scene/ui.h"

namespace vel {
namespace {

using testing_support::must;

// A target with one action.
class Target : public Behaviour {
    VEL_COMPONENT(Target)
  public:
    int played = 0;
    void describe(Describer& d) override {
        d.action("Play", [this] { ++played; });
    }
};

class SceneBuild : public ::testing::Test {
  protected:
    void open() {
        std::string error;
        SessionOptions o;
        o.quietLog = true;
        ASSERT_TRUE(session.open(o, error)) << error;
    }
    Session session;
};

TEST(SceneBuildAll, EverySceneAndVariantBuilds) {
    struct Case {
        const char* scene;
        int32_t dailyDate;
        const char* mustHave;  // an entity only this variant builds
    } cases[] = {
        {"splash", 0, nullptr},   {"mainmenu", 0, "PlayButton"},  {"mainmenu", 20261226, "PlayButton"},
        {"game", 0, "PlayerCar"}, {"game", 20261226, "DailyRun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " daily " + std::to_string(c.dailyDate));
        Session s;
        std::string error;
        SessionOptions o;
        o.quietLog = true;
        o.dailyDate = c.dailyDate;
        ASSERT_TRUE(s.open(o, error)) << error;
        Engine& e = s.engine();
        e.loadSceneNow(c.scene);
        ASSERT_NE(e.scene(), nullptr) << e.log.last();
        EXPECT_EQ(e.sceneName(), c.scene);
        EXPECT_EQ(e.scene()->refusal(), "");
        if (c.mustHave) {
            EXPECT_NE(e.scene()->find(c.mustHave), nullptr);
        }
        e.frame(1 / 60.0f);
    }
}

TEST_F(SceneBuild, AButtonNamingAMissingActionRefusesItsScene) {
    open();
    Engine& e = session.engine();
    struct Case {
        const char* action;
        bool withTarget;
        const char* line;  // empty: the scene builds
    } cases[] = {
        {"Play", true, ""},
        {"Pley", true,
         "velmora: the scene \"test_buttons\" is refused: a button names the action \"Pley\", which Target "
         "does not have"},
        {"play", true,
         "velmora: the scene \"test_buttons\" is refused: a button names the action \"play\", which Target "
         "does not have"},
        {"Play", false,
         "velmora: the scene \"test_buttons\" is refused: a button names the action \"Play\", which has no "
         "component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.withTarget ? "" : " (no target)"));
        registerScene("test_buttons", [c](Scene& s) {
            Target* t = s.createEntity("Target")->addComponent<Target>();
            Button* b = ui::button(s, "Button", nullptr, "PLAY", {0.5f, 0.5f}, {0, 0}, {100, 100});
            ui::onClick(b, c.withTarget ? t : nullptr, c.action);
        });
        e.loadSceneNow("mainmenu");
        const int loads = e.sceneLoads();
        e.loadSceneNow("test_buttons");
        if (*c.line == '\0') {
            ASSERT_NE(e.scene(), nullptr);
            EXPECT_EQ(e.sceneLoads(), loads + 1);
            Button* b = must(must(e.scene()->find("Button"), "Button")->getComponent<Button>(), "its button");
            ASSERT_EQ(b->onClick.size(), 1u);
            b->onClick[0]();
            EXPECT_EQ(
                must(must(e.scene()->find("Target"), "Target")->getComponent<Target>(), "its target")->played,
                1);
        } else {
            EXPECT_EQ(e.scene(), nullptr);  // nothing half-built is left
            EXPECT_EQ(e.sceneLoads(), loads);
            EXPECT_EQ(e.log.last(), c.line);
        }
    }
}

// After the build, a binding to a missing action (a button made by game code at run time) cannot refuse
// the running scene: it says so in the log.
TEST_F(SceneBuild, ABindingToAMissingActionAfterTheBuildIsALine) {
    open();
    Engine& e = session.engine();
    registerScene("test_target", [](Scene& s) { s.createEntity("Target")->addComponent<Target>(); });
    e.loadSceneNow("test_target");
    Target* t = e.scene()->find("Target")->getComponent<Target>();
    auto bound = bindAction(t, "Pley");
    EXPECT_EQ(e.log.last(), "velmora: a button names the action \"Pley\", which Target does not have");
    bound();
    EXPECT_EQ(t->played, 0);
    EXPECT_EQ(e.sceneName(), "test_target");
}

}  // namespace
}  // namespace vel
