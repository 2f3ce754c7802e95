// The engine's frame, lifecycle, routines, handles and scene loading.
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/entity.h"
#include "state/bg_music.h"
#include "state/singleton.h"

namespace vel {
namespace {

std::vector<std::string>* g_events = nullptr;

// Records its lifecycle calls.
class Probe : public Behaviour {
    VEL_COMPONENT(Probe)
  public:
    std::string tagName = "probe";
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
    void note(const char* what) {
        if (g_events) g_events->push_back(tagName + "." + what);
    }
};

// A singleton like the game's, for the find-or-create accessor.
class Lonely : public Behaviour {
    VEL_COMPONENT(Lonely)
  public:
    static Lonely& Instance() { return findOrCreateInstance(_instance, "Lonely"); }
    int configured = 0;
    static inline Handle<Lonely> _instance;
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_events = &events;
        registerScene("test_empty", [](Scene&) {});
        registerScene("test_probe", [](Scene& s) {
            Entity* a = s.createEntity("A");
            a->addComponent<Probe>()->tagName = "a";
            Entity* hidden = s.createEntity("Hidden");
            hidden->addComponent<Probe>()->tagName = "hidden";
            hidden->SetActive(false);
        });
    }
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
};

TEST_F(EngineTest, FrameScalesTimeAndKeepsItAcrossLoads) {
    Engine e;
    e.loadSceneNow("test_empty");
    e.time.timeScale = 0.5f;
    e.frame(0.1f);
    EXPECT_FLOAT_EQ(e.time.deltaTime, 0.05f);
    EXPECT_NEAR(e.time.time, 0.05, 1e-9);
    e.time.timeScale = 0;
    e.frame(0.1f);
    EXPECT_FLOAT_EQ(e.time.deltaTime, 0.0f);
    EXPECT_NEAR(e.time.unscaledTime, 0.2, 1e-6);
    e.loadScene("test_empty");
    e.frame(0.1f);
    EXPECT_EQ(e.sceneLoads(), 2);
    EXPECT_FLOAT_EQ(e.time.timeScale, 0.0f);  // survives the load
    EXPECT_NEAR(e.time.time, 0.05, 1e-9);
}

TEST_F(EngineTest, LifecycleOrderAndHiddenEntities) {
    Engine e;
    e.loadSceneNow("test_probe");
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    events.clear();
    e.frame(1 / 60.0f);
    e.frame(1 / 60.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"a.Start", "a.Update", "a.Update"}));
    events.clear();
    // A hidden entity wakes when first shown, then starts in the next frame's start phase.
    e.scene()->find("Hidden")->SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"hidden.Awake", "hidden.OnEnable"}));
    events.clear();
    e.scene()->find("Hidden")->SetActive(false);
    e.frame(1 / 60.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"hidden.OnDisable", "a.Update"}));
}

TEST_F(EngineTest, DestroyHappensAtTheEndOfTheFrame) {
    Engine e;
    e.loadSceneNow("test_probe");
    e.frame(1 / 60.0f);
    Entity* a = e.scene()->find("A");
    Handle<Entity> h(a);
    Entity* child = e.scene()->createEntity("Child", a);
    Handle<Entity> hc(child);
    events.clear();
    e.destroy(a);
    EXPECT_TRUE(h);  // still there, with its tag, until the frame ends
    EXPECT_EQ(e.scene()->find("A"), nullptr);
    e.frame(1 / 60.0f);
    EXPECT_FALSE(h);
    EXPECT_FALSE(hc);
    EXPECT_EQ(events, (std::vector<std::string>{"a.Update", "a.OnDisable", "a.OnDestroy"}));
    // A dead handle hands out a discard object instead of crashing.
    h->SetActive(false);
    h->name = "ignored";
    EXPECT_EQ(h.get(), nullptr);
}

TEST_F(EngineTest, SurvivorsMoveToTheNextSceneAndDuplicatesOfTheMusicGo) {
    registerScene("test_music", [](Scene& s) {
        s.createEntity("Music")->addComponent<BGMusic>();
        s.createEntity("Other");
    });
    Engine e;
    BGMusic::instance.reset();
    e.loadSceneNow("test_music");
    Handle<Entity> first(e.scene()->find("Music"));
    e.frame(1 / 60.0f);
    e.loadScene("test_music");
    e.frame(1 / 60.0f);  // load at the end of this frame; the new copy is destroyed at the end of the next
    e.frame(1 / 60.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->scene(), e.scene());
    int musics = 0;
    for (Entity* x : e.scene()->entities())
        if (x->name == "Music") ++musics;
    EXPECT_EQ(musics, 1);
    EXPECT_EQ(BGMusic::instance.get(), first->getComponent<BGMusic>());
    BGMusic::instance.reset();
}

TEST_F(EngineTest, InstanceFindsOrCreatesExactlyOnce) {
    registerScene("test_lonely", [](Scene& s) {
        s.createEntity("First")->addComponent<Lonely>()->configured = 1;
        s.createEntity("Second")->addComponent<Lonely>()->configured = 2;
    });
    Engine e;
    Lonely::_instance.reset();
    e.loadSceneNow("test_empty");
    Lonely& made = Lonely::Instance();
    Lonely& again = Lonely::Instance();
    EXPECT_EQ(&made, &again);
    int count = 0;
    for (Entity* x : e.scene()->entities())
        if (x->name == "Lonely") ++count;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(made.configured, 0);  // unconfigured
    // After a load the cache is dead; the search finds the first configured one and keeps it.
    e.loadScene("test_lonely");
    e.frame(1 / 60.0f);
    EXPECT_EQ(Lonely::Instance().configured, 1);
    e.scene()->find("First")->SetActive(false);
    EXPECT_EQ(Lonely::Instance().configured, 1);  // cached while it exists
    Lonely::_instance.reset();
    EXPECT_EQ(Lonely::Instance().configured, 2);  // the search takes active ones only
    Lonely::_instance.reset();
}

// A routine that counts its resumptions.
class Ticker : public Behaviour {
    VEL_COMPONENT(Ticker)
  public:
    int ticks = 0;
    float wait = 0.01f;
    void Start() override { StartCoroutine(run()); }
    Routine run() {
        for (;;) {
            ++ticks;
            co_await WaitSeconds{wait};
        }
    }
};

TEST_F(EngineTest, RoutinesResumeAtMostOncePerFrameOnScaledTime) {
    registerScene("test_ticker", [](Scene& s) { s.createEntity("T")->addComponent<Ticker>(); });
    Engine e;
    e.loadSceneNow("test_ticker");
    Ticker* t = e.scene()->find("T")->getComponent<Ticker>();
    e.frame(1 / 60.0f);  // starts: runs to the first wait
    EXPECT_EQ(t->ticks, 1);
    for (int i = 0; i < 10; ++i) e.frame(1 / 60.0f);
    EXPECT_EQ(t->ticks, 11);  // a 0.01 s wait, 1/60 s frames: one step per frame, never two
    e.time.timeScale = 0;
    for (int i = 0; i < 10; ++i) e.frame(1 / 60.0f);
    EXPECT_EQ(t->ticks, 11);  // stands still while paused
    e.time.timeScale = 1;
    t->wait = 0.1f;
    e.frame(1 / 60.0f);
    EXPECT_EQ(t->ticks, 12);
    for (int i = 0; i < 5; ++i) e.frame(1 / 60.0f);
    EXPECT_EQ(t->ticks, 12);  // 5/60 s < 0.1 s
    e.frame(1 / 60.0f);
    e.frame(1 / 60.0f);
    EXPECT_EQ(t->ticks, 13);
    // The routine ends with its component.
    EXPECT_EQ(e.liveRoutines(), 1u);
    e.destroy(&t->entity());
    e.frame(1 / 60.0f);
    EXPECT_EQ(e.liveRoutines(), 0u);
}

TEST_F(EngineTest, TemplatesSpawnAwakeCopiesAndNullSpawnsNothing) {
    Engine e;
    e.loadSceneNow("test_empty");
    TemplateRef t = e.scene()->addTemplate("probe", [](Scene& s) {
        Entity* x = s.createEntity("Spawned");
        x->tag = "enemycar";
        x->addComponent<Probe>()->tagName = "spawned";
        return x;
    });
    events.clear();
    Entity* x = e.scene()->instantiate(t, {1, 2, 0}, 90);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->position, (Vec3{1, 2, 0}));
    EXPECT_EQ(events, (std::vector<std::string>{"spawned.Awake", "spawned.OnEnable"}));
    EXPECT_EQ(e.scene()->instantiate(nullptr, {}, 0), nullptr);
    // Rotation applies to movement along the entity's own axes.
    x->Translate({0, 1, 0});
    EXPECT_NEAR(x->position.x, 0.0f, 1e-5);
    EXPECT_NEAR(x->position.y, 2.0f, 1e-5);
}

TEST(Random, RangesStayInsideTheirBoundsAndRepeatWithTheSeed) {
    Random a(42), b(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        const int32_t v = a.Range(1, 22);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 22);
        sawLow |= v == 1;
        sawHigh |= v == 21;
        EXPECT_EQ(v, b.Range(1, 22));
        const float f = a.Range(-2.0f, 2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
        b.Range(-2.0f, 2.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 3), 5);
}

TEST(Links, OnlyPlainHttpsAddressesOpen) {
    Application app;
    std::string opened;
    app.linkOpener = [&](const std::string& u) {
        opened = u;
        return true;
    };
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://example.org/velmora", true}, {"http://example.org", false},
                 {"https://example.org/a b", false},    {"https://x.org/\"; rm -rf ~", false},
                 {"file:///etc/passwd", false},         {"https://", false},
                 {"javascript:alert(1)", false}};
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(app.OpenURL(c.url), c.ok) << c.url;
        EXPECT_EQ(opened.empty(), !c.ok) << c.url;
    }
}

}  // namespace
}  // namespace vel
