// The engine's frame, lifecycle, routines, handles and scene loading.
#include "runtime/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "services/scene/render.h"
#include "state/bg_music.h"
#include "state/game_data.h"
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
            // A string, not a literal: GCC 12 at -O3 misreads the literal's assign here (-Wrestrict).
            a->addComponent<Probe>()->tagName = std::string("a");
            Entity* hidden = s.createEntity("Hidden");
            hidden->addComponent<Probe>()->tagName = "hidden";
            hidden->setActive(false);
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
    e.scene()->find("Hidden")->setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"hidden.Awake", "hidden.OnEnable"}));
    events.clear();
    e.scene()->find("Hidden")->setActive(false);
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
    // A dead handle hands out a discard object instead of crashing (release builds take writes through
    // it too; development builds stop at them, see lifetime_test).
    EXPECT_EQ(h->name, "");
    if (!detail::kDeadWritesStop) {
        h->setActive(false);
        h->name = "ignored";
    }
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
    e.scene()->find("First")->setActive(false);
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
    void Start() override { startCoroutine(run()); }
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

// Waits once and notes the frame it woke in.
class Sleeper : public Behaviour {
    VEL_COMPONENT(Sleeper)
  public:
    float wait = 0;
    uint64_t wokeIn = 0;
    void Start() override { startCoroutine(run()); }
    Routine run() {
        co_await WaitSeconds{wait};
        wokeIn = engine().time.frameCount;
    }
};

// A wait is over in the first frame whose scaled time has reached its end, never earlier and never a
// frame later; frames of 0.25 s are exact, so a wait can end exactly on a frame.
TEST_F(EngineTest, AWaitEndsInTheFirstFrameThatReachesIt) {
    struct Case {
        const char* what;
        float wait;
        float timeScale;
        int pausedFrames;  // frames at time scale 0 after the first
        uint64_t wokeIn;
    } cases[] = {
        {"ends exactly on a frame", 0.5f, 1, 0, 3},
        {"ends just before a frame", 0.49f, 1, 0, 3},
        {"ends just after a frame", 0.51f, 1, 0, 4},
        {"one frame long", 0.25f, 1, 0, 2},
        {"no wait: the next frame", 0, 1, 0, 2},
        {"at half speed", 0.5f, 0.5f, 0, 5},
        {"paused: scaled time stands still", 0.5f, 1, 10, 13},
        {"paused, no wait: still the next frame", 0, 1, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registerScene("test_sleeper",
                      [&c](Scene& s) { s.createEntity("S")->addComponent<Sleeper>()->wait = c.wait; });
        Engine e;
        e.loadSceneNow("test_sleeper");
        auto* sleeper = e.scene()->find("S")->getComponent<Sleeper>();
        e.time.timeScale = c.timeScale;
        e.frame(0.25f);  // starts: runs to the wait
        ASSERT_EQ(sleeper->wokeIn, 0u);
        for (int i = 0; i < c.pausedFrames; ++i) {
            e.time.timeScale = 0;
            e.frame(0.25f);
            if (c.wait > 0) {
                EXPECT_EQ(sleeper->wokeIn, 0u);
            }
        }
        e.time.timeScale = c.timeScale;
        while (sleeper->wokeIn == 0 && e.time.frameCount < 40) e.frame(0.25f);
        EXPECT_EQ(sleeper->wokeIn, c.wokeIn);
    }
}

// A routine that, after one wait, does something to its own component or entity from inside its body.
class SelfStopper : public Behaviour {
    VEL_COMPONENT(SelfStopper)
  public:
    enum class Act { HideEntity, StopAll, StopThenRestart, HideBeforeFirstWait };
    Act act = Act::StopAll;
    int restarts = 0;
    int afterAct = -1;  // a value from the routine's own frame, read after the act
    void Start() override { startCoroutine(run(act == Act::HideBeforeFirstWait)); }
    Routine run(bool early) {
        int local = 7;
        if (!early) co_await WaitSeconds{0.01f};
        switch (act) {
            case Act::HideEntity:
            case Act::HideBeforeFirstWait:
                entity().setActive(false);
                break;
            case Act::StopAll:
                stopAllCoroutines();
                break;
            case Act::StopThenRestart:
                stopAllCoroutines();
                if (restarts++ == 0) startCoroutine(run(false));
                break;
        }
        afterAct = local;  // the frame is still alive: the body runs on to its next wait
        co_await WaitSeconds{0.01f};
        afterAct = 100;  // never reached: the routine was stopped
    }
};

TEST_F(EngineTest, ARoutineStoppedFromInsideItsBodyEndsAtItsNextWait) {
    using Act = SelfStopper::Act;
    struct Case {
        Act act;
        size_t routinesLeft;
        int restarts;
    } cases[] = {{Act::HideEntity, 0, 0},
                 {Act::StopAll, 0, 0},
                 {Act::StopThenRestart, 1, 2},
                 {Act::HideBeforeFirstWait, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act));
        registerScene("test_stopper", [act = c.act](Scene& s) {
            s.createEntity("S")->addComponent<SelfStopper>()->act = act;
        });
        Engine e;
        e.loadSceneNow("test_stopper");
        auto* st = e.scene()->find("S")->getComponent<SelfStopper>();
        e.frame(1 / 60.0f);  // starts: runs to the first wait
        e.frame(1 / 60.0f);  // the wait is over: the act
        EXPECT_EQ(st->afterAct, 7);
        EXPECT_EQ(e.liveRoutines(), c.routinesLeft);
        for (int i = 0; i < 6; ++i) e.frame(1 / 60.0f);
        EXPECT_EQ(e.liveRoutines(), 0u);
        EXPECT_EQ(st->afterAct, 7);
        EXPECT_EQ(st->restarts, c.restarts);
    }
}

// A component that loads a scene at once from inside the frame: from its routine or from Update.
class EagerLoader : public Behaviour {
    VEL_COMPONENT(EagerLoader)
  public:
    bool fromRoutine = true;
    int after = 0;  // counts the steps of its own body after the load was asked for
    void Start() override {
        if (fromRoutine) startCoroutine(run());
    }
    void Update() override {
        if (fromRoutine) return;
        engine().loadSceneNow("test_probe");
        ++after;
    }
    Routine run() {
        co_await WaitSeconds{0.01f};
        engine().loadSceneNow("test_probe");
        ++after;
        co_await WaitSeconds{0.01f};
    }
};

TEST_F(EngineTest, LoadingASceneAtOnceInsideAFrameIsRefusedWithOneLine) {
    for (bool fromRoutine : {true, false}) {
        SCOPED_TRACE(fromRoutine ? "from a routine" : "from Update");
        registerScene("test_eager", [fromRoutine](Scene& s) {
            s.createEntity("L")->addComponent<EagerLoader>()->fromRoutine = fromRoutine;
        });
        Engine e;
        e.log.quiet = true;
        e.loadSceneNow("test_eager");
        Handle<EagerLoader> loader(e.scene()->find("L")->getComponent<EagerLoader>());
        for (int i = 0; i < 3; ++i) e.frame(1 / 60.0f);
        EXPECT_EQ(e.sceneName(), "test_eager");
        EXPECT_EQ(e.sceneLoads(), 1);
        ASSERT_TRUE(loader);
        EXPECT_GE(loader->after, 1);
        EXPECT_EQ(
            e.log.last(),
            "velmora: loadSceneNow(\"test_probe\") inside a frame is refused; loadScene loads at the end "
            "of the frame");
        // Between frames it loads.
        e.loadSceneNow("test_probe");
        EXPECT_EQ(e.sceneName(), "test_probe");
        EXPECT_FALSE(loader);
    }
}

// Loads a scene at once as it is destroyed by a scene load.
class LoaderOnTheWayOut : public Behaviour {
    VEL_COMPONENT(LoaderOnTheWayOut)
  public:
    void OnDestroy() override { engine().loadSceneNow("test_empty"); }
};

TEST_F(EngineTest, LoadingASceneAtOnceDuringASceneLoadIsRefused) {
    registerScene("test_leaver", [](Scene& s) { s.createEntity("L")->addComponent<LoaderOnTheWayOut>(); });
    Engine e;
    e.log.quiet = true;
    e.loadSceneNow("test_leaver");
    e.frame(1 / 60.0f);
    e.loadSceneNow("test_probe");
    EXPECT_EQ(e.sceneName(), "test_probe");
    EXPECT_EQ(e.sceneLoads(), 2);
    ASSERT_NE(e.scene()->find("A"), nullptr);
    EXPECT_EQ(
        e.log.last(),
        "velmora: loadSceneNow(\"test_empty\") during a scene load is refused; loadScene loads at the end "
        "of the frame");
}

// A component added through a dead entity handle belongs to nothing; what it hands back stays a live
// object of its type however many dead handles are used after it.
TEST_F(EngineTest, AComponentAddedThroughADeadHandleStaysALiveObject) {
    Engine e;
    e.loadSceneNow("test_empty");
    Handle<Entity> dead;
    Probe* p = dead->addComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tagName, "probe");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(dead->name, "");  // each use builds a fresh discard entity
    EXPECT_EQ(p->tagName, "probe");
    p->tagName = "written";
    EXPECT_FALSE(p->entity().scene());
    // Nothing of it reaches the scene, the frame or later dead handles.
    e.frame(1 / 60.0f);
    EXPECT_TRUE(e.scene()->entities().empty());
    EXPECT_EQ(dead->getComponent<Probe>(), nullptr);
    EXPECT_TRUE(events.empty());
}

// Release builds: a write through a dead handle is taken and forgotten (development builds stop there:
// lifetime_test, AWriteThroughADeadHandleStopsNamingItsType).
TEST_F(EngineTest, DeadHandlesNeverShareWhatIsWrittenThroughThem) {
    if (detail::kDeadWritesStop) GTEST_SKIP() << "this build stops at a write through a dead handle";
    Engine e;
    e.loadSceneNow("test_empty");
    Handle<Probe> a, b;
    a->tagName = "written";
    EXPECT_EQ(b->tagName, "probe");
    EXPECT_EQ(a->tagName, "probe");  // not even with itself
    (*a).enabled = false;
    EXPECT_TRUE((*b).enabled);
    a->entity().name = "written";
    EXPECT_EQ(b->entity().name, "");
    Handle<Entity> x, y;
    x->name = "written";
    x->setActive(false);
    x->addComponent<Probe>();
    EXPECT_EQ(y->name, "");
    EXPECT_TRUE(y->activeSelf());
    EXPECT_EQ(y->getComponent<Probe>(), nullptr);
    EXPECT_TRUE(y->components().empty());
    // A handle that died reads the same defaults.
    Entity* real = e.createEntity("Real");
    Handle<Entity> gone(real);
    e.destroy(real);
    e.frame(1 / 60.0f);
    gone->name = "written";
    EXPECT_EQ(x->name, "");
}

// A component whose method reaches further components of its own type through dead handles.
class Nester : public Component {
    VEL_COMPONENT(Nester)
  public:
    std::string note = "default";
    std::vector<int> marks;
    Handle<Nester> other;
    // Writes its own state, goes through `depth` more dead handles of its type, reads its state back.
    std::string run(int depth) {
        note = "mine";
        note += std::to_string(depth);
        marks.assign(3, depth);
        if (depth > 0) other->run(depth - 1);
        std::string seen = note;
        for (int m : marks) {
            seen += ':';
            seen += std::to_string(m);
        }
        return seen;
    }
};

TEST_F(EngineTest, ADeadHandleObjectKeepsItsStateWhileItsOwnMethodRuns) {
    if (detail::kDeadWritesStop) GTEST_SKIP() << "this build stops at a write through a dead handle";
    Engine e;
    e.loadSceneNow("test_empty");
    Handle<Nester> dead;
    for (int depth : {1, 3}) {
        SCOPED_TRACE(depth);
        std::string expected = "mine";
        for (int i = 0; i < 4; ++i) {
            if (i) expected += ':';
            expected += std::to_string(depth);
        }
        EXPECT_EQ(dead->run(depth), expected);
        EXPECT_EQ(dead->note, "default");  // and the next use starts afresh
    }
}

TEST_F(EngineTest, DestroyTakesWhatIsUnderTheEntityWhenTheFrameEnds) {
    Engine e;
    e.loadSceneNow("test_empty");
    Scene& s = *e.scene();
    Entity* doomed = s.createEntity("Doomed");
    Entity* leaving = s.createEntity("Leaving", doomed);
    leaving->addComponent<Probe>()->tagName = "leaving";
    Entity* keeper = s.createEntity("Keeper");
    Entity* joining = s.createEntity("Joining");
    joining->addComponent<Probe>()->tagName = "joining";
    Entity* grandchild = s.createEntity("Grandchild", joining);
    Handle<Entity> hLeaving(leaving), hJoining(joining), hGrandchild(grandchild), hDoomed(doomed);
    e.destroy(doomed);
    EXPECT_TRUE(leaving->destroyPending());
    leaving->setParent(keeper);
    joining->setParent(doomed);
    EXPECT_FALSE(leaving->destroyPending());
    EXPECT_TRUE(joining->destroyPending());
    EXPECT_TRUE(grandchild->destroyPending());
    EXPECT_EQ(s.find("Leaving"), leaving);
    EXPECT_EQ(s.find("Grandchild"), nullptr);
    events.clear();
    e.frame(1 / 60.0f);
    EXPECT_FALSE(hDoomed);
    EXPECT_FALSE(hJoining);
    EXPECT_FALSE(hGrandchild);
    ASSERT_TRUE(hLeaving);
    EXPECT_NE(leaving->getComponent<Probe>(), nullptr);
    EXPECT_EQ(leaving->parent(), keeper);
    // Nothing left in the scene points at a freed entity.
    const auto& all = s.entities();
    auto inScene = [&](Entity* p) { return std::find(all.begin(), all.end(), p) != all.end(); };
    for (Entity* x : all) {
        if (x->parent()) {
            EXPECT_TRUE(inScene(x->parent())) << x->name;
        }
        for (Entity* ch : x->children()) EXPECT_TRUE(inScene(ch)) << x->name;
    }
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(events, (std::vector<std::string>{"leaving.Start", "joining.Start", "leaving.Update",
                                                "joining.Update", "joining.OnDisable", "joining.OnDestroy"}));
}

// As it is destroyed, moves another entity under the entity that goes.
class Mover : public Behaviour {
    VEL_COMPONENT(Mover)
  public:
    Handle<Entity> what, under;
    void OnDestroy() override {
        if (Entity* w = what.get()) w->setParent(under.get());
    }
};

TEST_F(EngineTest, WhatOnDestroyMovesUnderAGoingEntityGoesToo) {
    Engine e;
    e.loadSceneNow("test_empty");
    Scene& s = *e.scene();
    Entity* doomed = s.createEntity("Doomed");
    Entity* child = s.createEntity("Child", doomed);
    Entity* stray = s.createEntity("Stray");
    stray->addComponent<Probe>()->tagName = "stray";
    Entity* strayChild = s.createEntity("StrayChild", stray);
    Entity* keeper = s.createEntity("Keeper");
    auto* m = child->addComponent<Mover>();
    m->what = stray;
    m->under = doomed;
    Handle<Entity> hStray(stray), hStrayChild(strayChild), hKeeper(keeper);
    e.destroy(doomed);
    e.frame(1 / 60.0f);
    EXPECT_FALSE(hStray);
    EXPECT_FALSE(hStrayChild);
    ASSERT_TRUE(hKeeper);
    EXPECT_EQ(s.entities(), (std::vector<Entity*>{keeper}));
    EXPECT_NE(std::find(events.begin(), events.end(), "stray.OnDestroy"), events.end());
    // The frames after it touch nothing that went.
    keeper->setActive(false);
    e.frame(1 / 60.0f);
    EXPECT_EQ(s.entities().size(), 1u);
}

TEST_F(EngineTest, ReparentingRefusesCyclesAndKeepsEnableAndDisablePaired) {
    Engine e;
    e.loadSceneNow("test_empty");
    Scene& s = *e.scene();
    Entity* top = s.createEntity("Top");
    Entity* mid = s.createEntity("Mid", top);
    Entity* low = s.createEntity("Low", mid);
    top->setParent(low);
    const bool refused = top->parent() == nullptr;
    if (!refused) top->setParent(nullptr);  // undo the loop so that the rest can run
    EXPECT_TRUE(refused);
    top->setParent(top);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(mid->parent(), top);
    EXPECT_EQ(low->parent(), mid);

    Entity* hidden = s.createEntity("HiddenParent");
    hidden->setActive(false);
    Entity* mover = s.createEntity("Mover");
    mover->addComponent<Probe>()->tagName = "mover";
    struct Step {
        Entity* parent;  // where the mover goes (null: a root)
        bool showHidden;
        std::vector<std::string> events;
    } steps[] = {
        {hidden, false, {"mover.OnDisable"}},
        {hidden, true, {"mover.OnEnable"}},  // shown with its new parent: enabled once
        {top, false, {}},                    // active to active
        {nullptr, false, {}},
    };
    for (const Step& st : steps) {
        events.clear();
        if (st.showHidden) hidden->setActive(true);
        mover->setParent(st.parent);
        EXPECT_EQ(events, st.events) << (st.parent ? st.parent->name : "root");
    }
    hidden->setActive(false);
    events.clear();
    mover->setParent(hidden);
    mover->setParent(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"mover.OnDisable", "mover.OnEnable"}));
    // A hidden entity first shown by moving it out from under a hidden parent wakes then.
    Entity* late = s.createEntity("Late", hidden);
    late->addComponent<Probe>()->tagName = "late";
    events.clear();
    late->setParent(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
}

// The game's statics belong to the engine that runs: they last across scene loads, and every new
// engine starts from their start values, whatever the one before left in them.
TEST_F(EngineTest, GameStateStartsFreshInEveryEngineAndSurvivesSceneLoads) {
    auto play = [] {
        GameData::firstTimeBoot = true;
        GameData::score = 42;
        GameData::displayScore = 40;
        GameData::highScore = 99;
        GameData::displayScoreSpeed = 0.25f;
        GameData::isPlayerAlive = true;
        GameData::score_bounce_anim = true;
        GameData::allTotality = 1234;
        GameData::totalityFromAds = 56;
        GameData::totalAdsWatched = 3;
    };
    auto fresh = [] {
        return !GameData::firstTimeBoot && GameData::score == 0 && GameData::displayScore == 0 &&
               GameData::highScore == 0 && GameData::displayScoreSpeed == 0 && !GameData::isPlayerAlive &&
               !GameData::score_bounce_anim && GameData::allTotality == 0 && GameData::totalityFromAds == 0 &&
               GameData::totalAdsWatched == 0;
    };
    {
        Engine first;
        first.loadSceneNow("test_empty");
        play();
        first.loadSceneNow("test_probe");
        first.frame(1 / 60.0f);
        EXPECT_EQ(GameData::score, 42);
        EXPECT_EQ(GameData::totalAdsWatched, 3);
        EXPECT_FALSE(fresh());
    }
    Engine second;
    EXPECT_TRUE(fresh());
}

TEST_F(EngineTest, TheMainCameraIsAskedOfTheEngineThatRuns) {
    registerScene("test_camera", [](Scene& s) { s.createEntity("Camera")->addComponent<Camera>(); });
    {
        Engine first;
        first.loadSceneNow("test_camera");
        ASSERT_NE(Camera::main(), nullptr);
        EXPECT_EQ(&Camera::main()->entity(), first.scene()->find("Camera"));
    }
    EXPECT_EQ(Camera::main(), nullptr);  // no engine
    Engine second;
    second.loadSceneNow("test_empty");
    EXPECT_EQ(Camera::main(), nullptr);
    second.loadSceneNow("test_camera");
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_EQ(&Camera::main()->entity(), second.scene()->find("Camera"));
}

TEST(EngineDeathTest, ASecondEngineWhileOneRunsStopsTheProcessSayingSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Engine first;
            Engine second;
        },
        "a second engine was created while one exists");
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
    x->translate({0, 1, 0});
    EXPECT_NEAR(x->position.x, 0.0f, 1e-5);
    EXPECT_NEAR(x->position.y, 2.0f, 1e-5);
}

// Lookups by type for the type's tests below: a class derived from another, a plain component, and two
// classes that go by the same name.
class LoudProbe : public Probe {
    VEL_COMPONENT(LoudProbe)
};
class Plain : public Component {
    VEL_COMPONENT(Plain)
};
namespace first {
class Twin : public Behaviour {
    VEL_COMPONENT(Twin)
};
}  // namespace first
namespace second {
class Twin : public Behaviour {
    VEL_COMPONENT(Twin)
};
}  // namespace second

// getComponent and findComponent remember per class what each concrete class is; whatever was asked
// before, the answers stay dynamic_cast's: a base finds what derives from it, a derived type never finds
// its base, a name shared by two classes is no link between them, and destroyed ones are gone.
TEST_F(EngineTest, ComponentsAreFoundByTheirTypeOrABaseOfIt) {
    Engine e;
    e.loadSceneNow("test_empty");
    Entity* plain = e.createEntity("Plain");
    Plain* plainC = plain->addComponent<Plain>();
    Probe* plainProbe = plain->addComponent<Probe>();
    Entity* loud = e.createEntity("Loud");
    LoudProbe* loudC = loud->addComponent<LoudProbe>();
    Entity* twins = e.createEntity("Twins");
    auto* twin2 = twins->addComponent<second::Twin>();
    auto* twin1 = twins->addComponent<first::Twin>();

    // Each case is asked twice, in this order, after every case above it: a remembered answer that
    // leaked from one question to another shows as a wrong one.
    struct Case {
        const char* what;
        Component* got;
        Component* want;
    };
    for (int round = 0; round < 2; ++round) {
        const Case cases[] = {
            {"a derived class on a base's entity", plain->getComponent<LoudProbe>(), nullptr},
            {"the class itself", plain->getComponent<Probe>(), plainProbe},
            {"the base of every component", plain->getComponent<Component>(), plainC},
            {"a base that the first component is not", plain->getComponent<Behaviour>(), plainProbe},
            {"a derived class through its base", loud->getComponent<Probe>(), loudC},
            {"a derived class through the base's base", loud->getComponent<Behaviour>(), loudC},
            {"a derived class itself", loud->getComponent<LoudProbe>(), loudC},
            {"an unrelated class", loud->getComponent<Plain>(), nullptr},
            {"read-only", const_cast<LoudProbe*>(loud->getComponent<const LoudProbe>()), loudC},
            {"one of two classes of one name", twins->getComponent<first::Twin>(), twin1},
            {"the other", twins->getComponent<second::Twin>(), twin2},
            {"the first derived class in the scene", e.findComponent<LoudProbe>(), loudC},
            {"the first of a base in the scene", e.findComponent<Probe>(), plainProbe},
            {"a named class in the scene", e.findComponent<first::Twin>(), twin1},
            {"a component cast to a base", componentCast<Probe>(static_cast<Component*>(loudC)), loudC},
            {"a component cast to an unrelated class", componentCast<Plain>(static_cast<Component*>(loudC)),
             nullptr},
        };
        for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << " (round " << round << ")";
    }

    // Destroyed entities go at the end of the frame, and their components with them, whatever type
    // they are asked by.
    e.destroy(loud);
    e.destroy(plain);
    e.frame(1 / 60.0f);
    EXPECT_EQ(e.findComponent<Probe>(), nullptr);
    EXPECT_EQ(e.findComponent<Plain>(), nullptr);
    EXPECT_EQ(e.findComponent<Behaviour>(), twin2);
}

// Adds a probe to its own entity in its first Update.
class ProbeMaker : public Behaviour {
    VEL_COMPONENT(ProbeMaker)
  public:
    void Update() override {
        if (made) return;
        made = true;
        entity().addComponent<Probe>()->tagName = "made";
    }
    bool made = false;
};

// The frame's Start and Update passes take the behaviours in creation order, whatever other components
// sit between them; one added during Update starts the next frame; a survivor of a scene load goes on,
// and a destroyed one stops after the frame of its destroy.
TEST_F(EngineTest, BehavioursRunInCreationOrderAmongTheOtherComponents) {
    Engine e;
    e.loadSceneNow("test_empty");
    Entity* first = e.createEntity("First");
    first->addComponent<Plain>();
    first->addComponent<Probe>()->tagName = "one";
    Entity* second = e.createEntity("Second");
    second->addComponent<Probe>()->tagName = "two";
    second->addComponent<Plain>();
    second->addComponent<ProbeMaker>();
    Entity* keeper = e.createEntity("Keeper");
    keeper->dontDestroyOnLoad = true;
    keeper->addComponent<Plain>();
    keeper->addComponent<Probe>()->tagName = "keep";
    events.clear();
    e.frame(1 / 60.0f);
    // (The new probe wakes as it is added, before its name is set.)
    EXPECT_EQ(events,
              (std::vector<std::string>{"one.Start", "two.Start", "keep.Start", "one.Update", "two.Update",
                                        "probe.Awake", "probe.OnEnable", "keep.Update"}));
    events.clear();
    e.frame(1 / 60.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"made.Start", "one.Update", "two.Update", "keep.Update",
                                                "made.Update"}));
    e.loadSceneNow("test_empty");
    events.clear();
    e.frame(1 / 60.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"keep.Update"}));
    e.destroy(e.scene()->find("Keeper"));
    events.clear();
    e.frame(1 / 60.0f);
    e.frame(1 / 60.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"keep.Update", "keep.OnDisable", "keep.OnDestroy"}));
}

}  // namespace
}  // namespace vel
