// The core's lifetime rules (README "For developers", "Lifetime"): game code that tears down, grows or
// frees what the core is walking at that moment. Each case here freed memory the core then read; under
// AddressSanitizer it stops with the report, in the release build it shows as a wrong answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/entity.h"

namespace vel {
namespace {

std::vector<std::string>* g_log = nullptr;

void note(const std::string& what) {
    if (g_log) g_log->push_back(what);
}

// Records the lifecycle calls that matter here.
class Witness : public Behaviour {
    VEL_COMPONENT(Witness)
  public:
    void Awake() override { note("Witness.Awake"); }
    void OnEnable() override { note("Witness.OnEnable"); }
    void OnDisable() override { note("Witness.OnDisable"); }
    void OnDestroy() override { note("Witness.OnDestroy"); }
};

// A routine that closes the scene from inside its body, then goes on to a second wait.
class SceneCloser : public Behaviour {
    VEL_COMPONENT(SceneCloser)
  public:
    int after = 0;  // steps of its body after the close was asked for
    void Start() override { startCoroutine(run()); }
    Routine run() {
        co_await WaitSeconds{0.01f};
        engine().closeScene();
        ++after;
        co_await WaitSeconds{0.01f};
        ++after;
    }
};

// From one of its own teardown hooks, adds components to its own entity (more than the list has room
// for, so that the list moves) or creates entities in its own scene.
class Grower : public Behaviour {
    VEL_COMPONENT(Grower)
  public:
    enum class Hook { OnDisable, OnDestroy };
    enum class Grow { Components, Entities };
    Hook hook = Hook::OnDestroy;
    Grow grow = Grow::Components;
    void OnDisable() override {
        if (hook == Hook::OnDisable) act();
    }
    void OnDestroy() override {
        if (hook == Hook::OnDestroy) act();
    }
    void act() {
        for (int i = 0; i < 16; ++i) {
            if (grow == Grow::Components) {
                entity().addComponent<Witness>();
            } else {
                Entity* e = entity().scene()->createEntity("Late" + std::to_string(i));
                e->addComponent<Witness>();
                e->addComponent<Grower>()->grow = grow;  // would grow again, for ever, were it woken
            }
        }
    }
};

class LifetimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log = &log;
        registerScene("life_empty", [](Scene&) {});
        registerScene("life_pair", [](Scene& s) {
            s.createEntity("A")->addComponent<Witness>();
            s.createEntity("B")->addComponent<Witness>();
        });
    }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
};

// Rule: the scene is freed only between frames. closeScene from game code (here a routine's body, whose
// component the close would free while the core still walks that component's routines) is refused with
// a line, as loadSceneNow is, and the scene stays.
TEST_F(LifetimeTest, ClosingTheSceneFromInsideAFrameIsRefusedWithOneLine) {
    registerScene("life_closer", [](Scene& s) { s.createEntity("C")->addComponent<SceneCloser>(); });
    Engine e;
    e.log.quiet = true;
    e.loadSceneNow("life_closer");
    auto* closer = e.scene()->find("C")->getComponent<SceneCloser>();
    for (int i = 0; i < 4; ++i) e.frame(1 / 60.0f);
    ASSERT_NE(e.scene(), nullptr);
    EXPECT_EQ(e.sceneName(), "life_closer");
    EXPECT_EQ(closer->after, 2);  // the body ran on: nothing of it was freed
    EXPECT_EQ(e.log.last(),
              "velmora: closeScene() inside a frame is refused; loadScene replaces the scene "
              "at the end of the frame");
    e.closeScene();  // between frames it closes
    EXPECT_EQ(e.scene(), nullptr);
}

// Rule: an entity whose components are being torn down takes no live component. What its own OnDisable
// or OnDestroy adds to it is attached already destroyed, is never woken, and goes with the entity; the
// walk over its components sees the list grow without losing its place.
TEST_F(LifetimeTest, ComponentsAddedWhileTheirEntityIsTornDownGoWithItUnwoken) {
    using Hook = Grower::Hook;
    enum class End { Destroy, SceneLoad, CloseScene };
    for (Hook hook : {Hook::OnDisable, Hook::OnDestroy})
        for (End end : {End::Destroy, End::SceneLoad, End::CloseScene}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(hook)) + "/" +
                         std::to_string(static_cast<int>(end)));
            registerScene("life_grower", [hook](Scene& s) {
                Entity* g = s.createEntity("G");
                g->addComponent<Grower>()->hook = hook;
                g->addComponent<Witness>();
            });
            Engine e;
            e.loadSceneNow("life_grower");
            e.frame(1 / 60.0f);
            Entity* g = e.scene()->find("G");
            log.clear();
            switch (end) {
                case End::Destroy:
                    e.destroy(g);
                    e.frame(1 / 60.0f);
                    EXPECT_EQ(e.scene()->find("G"), nullptr);
                    EXPECT_TRUE(e.scene()->components().empty());
                    break;
                case End::SceneLoad:
                    e.loadSceneNow("life_empty");
                    break;
                case End::CloseScene:
                    e.closeScene();
                    break;
            }
            // Only the component that was there from the start was disabled and destroyed.
            EXPECT_EQ(log, (std::vector<std::string>{"Witness.OnDisable", "Witness.OnDestroy"}));
        }
}

// Rule: a scene being torn down wakes nothing. Entities created in it by its own teardown (here from
// OnDestroy, which the scene's end runs) are built and freed with it, their components never woken;
// the walk over the scene's entities sees the list grow without losing its place.
TEST_F(LifetimeTest, EntitiesCreatedInASceneDuringItsTeardownAreFreedWithItUnwoken) {
    for (bool load : {true, false}) {
        SCOPED_TRACE(load ? "scene load" : "closeScene");
        registerScene("life_spawner", [](Scene& s) {
            s.createEntity("S")->addComponent<Grower>()->grow = Grower::Grow::Entities;
            s.createEntity("T");  // the walk goes on past the entity that grew the list
        });
        Engine e;
        e.loadSceneNow("life_spawner");
        e.frame(1 / 60.0f);
        log.clear();
        if (load)
            e.loadSceneNow("life_empty");
        else
            e.closeScene();
        EXPECT_TRUE(log.empty());  // nothing created late was woken, so nothing of it ran
        if (load) {
            EXPECT_TRUE(e.scene()->entities().empty());
            EXPECT_EQ(e.scene()->find("Late0"), nullptr);
        }
    }
}

// Rule: when the scene goes, nothing the engine keeps names its entities. A destroy asked for between
// frames, then the scene closed, must not reach the next scene's first frame.
TEST_F(LifetimeTest, ADestroyAskedBeforeTheSceneClosesDoesNotReachTheNextScene) {
    for (bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closeScene then load" : "load");
        Engine e;
        e.loadSceneNow("life_pair");
        e.frame(1 / 60.0f);
        e.destroy(e.scene()->find("A"));
        if (closeFirst) e.closeScene();
        e.loadSceneNow("life_pair");
        log.clear();
        e.frame(1 / 60.0f);
        ASSERT_NE(e.scene(), nullptr);
        EXPECT_NE(e.scene()->find("A"), nullptr);  // the new scene's A is not the one asked for
        EXPECT_NE(e.scene()->find("B"), nullptr);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(e.scene()->entities().size(), 2u);
    }
}

// Rule: nothing that stays points at what goes. A destroyed child leaves its living parent's list of
// children, wherever it stood among its siblings; the parent's walks (its children, a search below it,
// hiding it) then see only the living ones.
TEST_F(LifetimeTest, ADestroyedChildLeavesItsLivingParent) {
    for (int gone = 0; gone < 3; ++gone) {
        SCOPED_TRACE("child " + std::to_string(gone));
        registerScene("life_family", [](Scene& s) {
            Entity* parent = s.createEntity("Parent");
            for (int i = 0; i < 3; ++i) {
                Entity* child = s.createEntity("Child" + std::to_string(i), parent);
                s.createEntity("Grandchild" + std::to_string(i), child)->addComponent<Witness>();
            }
        });
        Engine e;
        e.loadSceneNow("life_family");
        e.frame(1 / 60.0f);
        Entity* parent = e.scene()->find("Parent");
        e.destroy(e.scene()->find("Child" + std::to_string(gone)));
        e.frame(1 / 60.0f);
        std::vector<std::string> names;
        for (Entity* child : parent->children()) {
            names.push_back(child->name);
            EXPECT_EQ(child->parent(), parent);
            for (Entity* grandchild : child->children())
                EXPECT_NE(grandchild->getComponent<Witness>(), nullptr);
        }
        std::vector<std::string> living;
        for (int i = 0; i < 3; ++i)
            if (i != gone) living.push_back("Child" + std::to_string(i));
        EXPECT_EQ(names, living);
        EXPECT_NE(parent->getComponentInChildren<Witness>(), nullptr);
        log.clear();
        parent->setActive(false);  // walks what is below it
        EXPECT_EQ(log, (std::vector<std::string>{"Witness.OnDisable", "Witness.OnDisable"}));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kWhere = ".*lifetime_test\\.cpp";
#else
constexpr const char* kWhere = "";
#endif

// A component with state of its own and a method that writes it.
class Keeper : public Behaviour {
    VEL_COMPONENT(Keeper)
  public:
    std::string label = "default";
    int count = 3;
    void bump() { ++count; }
    int read() const { return count; }
};

// Rule: a write through a dead handle is a mistake. Development builds (debug, sanitizers) stop there
// with a line naming the handle's type and the stack of the write; release builds take the write and
// forget it. Reads yield the defaults in both.
TEST_F(LifetimeTest, AWriteThroughADeadHandleStopsNamingItsType) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    registerScene("life_keeper", [](Scene& s) { s.createEntity("K")->addComponent<Keeper>(); });
    Engine e;
    e.loadSceneNow("life_keeper");
    Handle<Keeper> gone(e.scene()->find("K")->getComponent<Keeper>());
    Handle<Entity> goneEntity(e.scene()->find("K"));
    e.destroy(e.scene()->find("K"));
    e.frame(1 / 60.0f);
    Handle<Keeper> empty;
    ASSERT_EQ(gone.get(), nullptr);
    // Reads through dead handles, empty or gone: the defaults, in every build.
    EXPECT_EQ(gone->label, "default");
    EXPECT_EQ(empty->read(), 3);
    EXPECT_EQ(goneEntity->name, "");
    EXPECT_FALSE(goneEntity->activeInHierarchy());
    EXPECT_EQ(goneEntity->getComponent<Keeper>(), nullptr);
    EXPECT_EQ(goneEntity->scene(), nullptr);
    struct Case {
        const char* what;
        void (*write)(Handle<Keeper>&, Handle<Entity>&);
        const char* type;
    } cases[] = {
        {"a field", [](Handle<Keeper>& k, Handle<Entity>&) { k->count = 9; }, "Keeper"},
        {"a string field", [](Handle<Keeper>& k, Handle<Entity>&) { k->label = "written"; }, "Keeper"},
        {"a method writing its own state", [](Handle<Keeper>& k, Handle<Entity>&) { k->bump(); }, "Keeper"},
        {"through operator*", [](Handle<Keeper>& k, Handle<Entity>&) { (*k).enabled = false; }, "Keeper"},
        {"an entity's name", [](Handle<Keeper>&, Handle<Entity>& en) { en->name = "written"; }, "Entity"},
        {"an entity's position", [](Handle<Keeper>&, Handle<Entity>& en) { en->position.x = 4; }, "Entity"},
        {"hiding an entity", [](Handle<Keeper>&, Handle<Entity>& en) { en->setActive(false); }, "Entity"},
    };
    for (Handle<Keeper>* k : {&gone, &empty})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (k == &gone ? " (target gone)" : " (empty handle)"));
            if constexpr (detail::kDeadWritesStop) {
                // The line names the type; the stack shows the write (symbolised under the sanitizers).
                EXPECT_DEATH(c.write(*k, goneEntity),
                             std::string("velmora: a write through a dead Handle<vel::[^>]*") + c.type +
                                 "> \\(empty, or its target is gone\\); where:" + kWhere);
            } else {
                c.write(*k, goneEntity);
                EXPECT_EQ((*k)->count, 3);  // nothing written reaches the next use
                EXPECT_EQ((*k)->label, "default");
                EXPECT_TRUE((*k)->enabled);
                EXPECT_EQ(goneEntity->name, "");
                EXPECT_TRUE(goneEntity->activeSelf());
            }
        }
    // A handle to a live object writes its target, in every build.
    e.loadSceneNow("life_keeper");
    Handle<Keeper> live(e.scene()->find("K")->getComponent<Keeper>());
    live->bump();
    live->label = "written";
    EXPECT_EQ(live.get()->count, 4);
    EXPECT_EQ(live.get()->label, "written");
}

}  // namespace
}  // namespace vel
