// The scenario driver run in-process against small test scenes: frames, input, buttons, fields,
// templates, expectations and exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "app/session.h"
#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/device/audio.h"
#include "services/physics/physics.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"
#include "services/store/store.h"

namespace vel {
namespace {

// A path in the temporary folder that no other test process uses.
std::filesystem::path tempPath(const std::string& name) {
    // The process id keeps test programs that run side by side apart. Within one process the name
    // alone tells folders apart, so each test passes its own and removes the folder before and
    // after use.
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

// The button and toggle actions of the test scenes append here, in the order they run. SetUp
// clears it for each test, but a second script run inside the same test adds to what the first one
// left.
std::vector<std::string> g_events;

// Every field type the describer knows, actions with and without an argument, and the input it saw.
class DriverProbe : public Behaviour {
    VEL_COMPONENT(DriverProbe)
  public:
    // Several starting values are not zero, and the parts of the vectors differ from each other,
    // so a field that is read wrongly or with its parts swapped does not match by luck. Scripts
    // and the dump test rely on these exact values.
    int32_t count = 0;
    float speed = 1.5f;
    double total = 0.25;
    bool flag = false;
    std::string label = "hi there";
    Vec2 offset{1, 2};
    Vec3 spot{1, 2, 3};
    Color tint{1, 0, 0, 1};
    const Sprite* icon = nullptr;
    TemplateRef single = nullptr;
    std::vector<TemplateRef> list;
    // The handles start out empty. The builder of scene A fills in target, caption and sound,
    // while hitbox and brain stay empty until a script sets them.
    Handle<Entity> target;
    Handle<Text> caption;
    Handle<AudioSource> sound;
    Handle<Collider2D> hitbox;  // declared to a base class
    Handle<Behaviour> brain;

    // From here on the fields are what the probe saw, rewritten by each Update. A script that
    // changes an input must run a frame before it can expect the new value here.
    int32_t starts = 0, updates = 0;
    int32_t touches = 0, phase = -1;
    Vec2 touchAt;
    bool backDown = false, backUp = false;
    Vec3 accel;
    int32_t screenW = 0, screenH = 0;
    Vec2 safeMin, safeSize;
    bool videoReady = false;

    void Start() override { ++starts; }
    void Update() override {
        ++updates;
        Input& in = engine().input;
        touches = in.touchCount();
        // The phase is kept as a whole number so that a script can compare it, with -1 for no
        // touch. The count is tested first, so touch 0 is asked for only when there is one.
        phase = touches ? static_cast<int32_t>(in.getTouch(0).phase) : -1;
        touchAt = touches ? in.getTouch(0).position : Vec2{};
        backDown = in.backDown();
        backUp = in.backUp();
        accel = in.acceleration();
        screenW = engine().screen.width;
        screenH = engine().screen.height;
        const Rect sa = engine().screen.safeArea;
        // The rectangle is kept as two Vec2 fields, its corner and its size, which a script
        // compares with two numbers each.
        safeMin = {sa.x, sa.y};
        safeSize = {sa.width, sa.height};
        videoReady = engine().ads()->isReady("video");
    }
    void describe(Describer& d) override {
        // These names are the ones scripts write after "DriverProbe.". Their order is also the
        // order of the fields in a dump, and the dump test compares the run from count to sound as
        // one piece of text, so a new field belongs after sound.
        d.field("count", count);
        d.field("speed", speed);
        d.field("total", total);
        d.field("flag", flag);
        d.field("label", label);
        d.field("offset", offset);
        d.field("spot", spot);
        d.field("tint", tint);
        d.field("icon", icon);
        d.field("single", single);
        d.field("list", list);
        d.field("target", target);
        d.field("caption", caption);
        d.field("sound", sound);
        d.field("starts", starts);
        d.field("updates", updates);
        d.field("touches", touches);
        d.field("phase", phase);
        d.field("touchAt", touchAt);
        d.field("backDown", backDown);
        d.field("backUp", backUp);
        d.field("accel", accel);
        d.field("screenW", screenW);
        d.field("screenH", screenH);
        d.field("safeMin", safeMin);
        d.field("safeSize", safeSize);
        d.field("videoReady", videoReady);
        d.field("hitbox", hitbox);
        d.field("brain", brain);
        // An action's parameter decides how a script may call it: Bump takes none, so "call
        // DriverProbe.Bump 3" is reported as a failed step, while Add needs a whole number. A dump
        // lists the actions in this order.
        d.action("Bump", [this] { ++count; });
        d.action("Add", [this](int32_t n) { count += n; });
        // This needs sound to be set, which the builder of scene A does and that of scene B does
        // not.
        d.action("Play", [this] { sound->play(); });
        d.action("Say", [] { engine().log.line("probe says hi"); });
        // The load is only asked for here and happens at the end of the frame, so a script still
        // sees the old scene's state until it runs one.
        d.action("GoOther", [] { engine().loadScene("driver_test_b"); });
    }
};

Button* addButton(Scene& s, const char* name, Entity* parent) {
    Entity* e = s.createEntity(name, parent);
    e->addComponent<Image>();
    Button* b = e->addComponent<Button>();
    // The name is copied into a string that each action captures by value, so the actions do not
    // depend on the caller's pointer once this function has returned.
    const std::string n = name;
    // The order of these three lines is not the order of the events. A tap logs press, then
    // release, then click, because the actions sit in separate lists that the button runs at
    // different moments.
    b->onPress.push_back([n] { g_events.push_back(n + ".press"); });
    b->onClick.push_back([n] { g_events.push_back(n + ".click"); });
    b->onRelease.push_back([n] { g_events.push_back(n + ".release"); });
    return b;
}

void buildTestSceneA(Scene& s) {
    Entity* cam = s.createEntity("Main Camera");
    cam->position = {0, 0, -10};
    cam->addComponent<Camera>();

    Entity* probeEntity = s.createEntity("Probe");
    probeEntity->tag = "Probe";
    DriverProbe* probe = probeEntity->addComponent<DriverProbe>();

    Entity* canvas = s.createEntity("Canvas");
    canvas->addComponent<Canvas>();
    Button* ok = addButton(s, "OkButton", canvas);
    // The button sits at the middle of the canvas. The touch tests depend on that: on a 540x960
    // screen its centre is at 270, 480.
    layout(ok->entity(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    // The label is a child of the button, which lets "expect text OkButton" find it below the
    // button, and lets the widget test show that hiding a parent hides the child while the child
    // itself stays active.
    Text* okLabel = s.createEntity("OkButtonText", &ok->entity())->addComponent<Text>();
    okLabel->text = "OK";
    // The two buttons that must not answer differ in the reason: this one is inactive, the next is
    // active but not interactable. Scripts press both and expect nothing in the event log.
    addButton(s, "OffButton", canvas)->entity().setActive(false);
    addButton(s, "LockedButton", canvas)->interactable = false;
    Entity* sw = s.createEntity("Switch", canvas);
    Toggle* toggle = sw->addComponent<Toggle>();
    toggle->onValueChanged.push_back([](bool on) { g_events.push_back(on ? "Switch.on" : "Switch.off"); });

    Entity* labelEntity = s.createEntity("Label", canvas);
    // The two anchors, (0, 1) and (1, 1), are what "expect anchors Label 0 1 1 1" reads back, the
    // lower corner first.
    layout(*labelEntity, {0, 1}, {1, 1}, {0, -100}, {0, 200});
    Text* label = labelEntity->addComponent<Text>();
    label->text = "hello";
    label->color = Color(Color32{10, 20, 30, 255});
    labelEntity->addComponent<Shadow>()->effectColor = Color(Color32{0, 0, 0, 128});
    Image* bar = s.createEntity("Bar", canvas)->addComponent<Image>();
    // A quarter is exact in binary, so the tolerance cases for fill measure the comparison itself
    // and no rounding of the stored value.
    bar->setFillAmount(0.25f);
    bar->sprite = sprite("bar");

    Entity* speaker = s.createEntity("Speaker");
    AudioSource* src = speaker->addComponent<AudioSource>();
    src->clip = audioClip("carScore");

    // The counts go by tag and not by name: two entities tagged Enemy and one tagged Pickup.
    // Another entity with either tag would change the numbers that several scripts expect.
    for (const char* n : {"Enemy1", "Enemy2"}) s.createEntity(n)->tag = "Enemy";
    s.createEntity("Pickup1")->tag = "Pickup";
    s.createEntity("Hidden")->setActive(false);
    // This entity has a collider and no behaviour, so it fits the probe's hitbox and is refused
    // for its brain.
    s.createEntity("Wall")->addComponent<BoxCollider2D>();

    // The function is kept for later and makes a crate when a script spawns one. Building the
    // scene makes none, which the spawn test confirms by counting 0 crates and barrels first. The
    // tag equals the template's name so that spawned ones can be counted.
    TemplateRef crate = s.addTemplate("Crate", [](Scene& sc) {
        Entity* e = sc.createEntity("Crate");
        e->tag = "Crate";
        return e;
    });
    TemplateRef barrel = s.addTemplate("Barrel", [](Scene& sc) {
        Entity* e = sc.createEntity("Barrel");
        e->tag = "Barrel";
        return e;
    });
    probe->single = crate;
    probe->list = {crate, barrel};
    // The target is the entity and the caption is the Text on that same entity, so both show as
    // "Label" in values and dumps although the handles have different types.
    probe->target = labelEntity;
    probe->caption = label;
    probe->sound = src;
}

void buildTestSceneB(Scene& s) {
    // This probe's references stay empty. The scene serves to show that a load brings a fresh
    // probe, with its counts starting again from zero.
    s.createEntity("Other")->addComponent<DriverProbe>();
}

std::string lastLine(const std::string& s) {
    // Trailing newlines go first, since the text after the last one would otherwise be empty. For
    // example, "a\nb\n" becomes "a\nb" and gives "b"; a text of one line is returned whole, and an
    // empty one stays empty.
    std::string t = s;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

struct RunResult {
    // The value -1 stands until runScenario has returned its own code.
    int code = -1;
    std::string out, err;
};

class ScenarioDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both scenes are registered by name before each test, so that the load steps and the
        // probe's GoOther action can find them.
        registerScene("driver_test_a", &buildTestSceneA);
        registerScene("driver_test_b", &buildTestSceneB);
        g_events.clear();
    }
    RunResult run(const std::string& script, ScenarioOptions options = {}) {
        // The options are taken by value, so switching the log to quiet does not change the
        // caller's copy, which some tests pass to several runs.
        options.quietLog = true;
        std::istringstream in(script);
        std::ostringstream out, err;
        RunResult r;
        // The name "t.scn" is the prefix of every message the tests look for, followed by the line
        // in the script, counted from 1.
        r.code = runScenario(in, "t.scn", options, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // Runs a script whose every expectation must hold (and every one of them was checked).
    void passes(const std::string& script) {
        const RunResult r = run(script);
        EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
        int expectations = 0;
        std::istringstream lines(script);
        // Only lines that begin with "expect " at their very start are counted, once each. An
        // indented expectation in a loop would be missed, and it runs once per row, so the loop
        // test calls run() and states its tally itself.
        for (std::string l; std::getline(lines, l);) expectations += l.starts_with("expect ");
        // Comparing the whole tally also catches a script that ended early: its exit code could be
        // good while fewer expectations were checked than were written.
        EXPECT_EQ(lastLine(r.out), std::to_string(expectations) + " passed, 0 failed");
    }
};

TEST_F(ScenarioDriverTest, ExitCodesAndTally) {
    RunResult ok = run("load driver_test_a\nexpect scene driver_test_a\nexpect count Enemy 2\n");
    EXPECT_EQ(ok.code, kExitOk) << ok.out << ok.err;
    EXPECT_EQ(lastLine(ok.out), "2 passed, 0 failed");

    // The second expectation lies between two failing ones and holds, so the tally of 1 passed and
    // 2 failed shows that a failure does not end the script.
    RunResult bad =
        run("load driver_test_a\nexpect count Enemy 3\nexpect count Pickup 1\nexpect text Label \"bye\"\n");
    EXPECT_EQ(bad.code, kExitFailed);
    EXPECT_NE(bad.out.find("t.scn:2: expected count Enemy 3, got 2\n"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("t.scn:4: expected text Label \"bye\", got \"hello\"\n"), std::string::npos)
        << bad.out;
    EXPECT_EQ(lastLine(bad.out), "1 passed, 2 failed");

    // Unusable: reported with the line, and nothing runs (no summary, nothing saved).
    const std::filesystem::path dir = tempPath("velmora-driver-unusable");
    std::filesystem::remove_all(dir);
    ScenarioOptions o;
    o.dataDir = dir;
    RunResult unusable = run("store written 1\nload driver_test_a\nfrobnicate\n", o);
    EXPECT_EQ(unusable.code, kExitUnusable);
    EXPECT_NE(unusable.err.find("t.scn:3: unknown command \"frobnicate\""), std::string::npos)
        << unusable.err;
    EXPECT_EQ(unusable.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / Store::kSaveName));
    std::filesystem::remove_all(dir);
}

TEST_F(ScenarioDriverTest, SaveFolderInUseIsExitThree) {
    const std::filesystem::path dir = tempPath("velmora-driver-locked");
    std::filesystem::remove_all(dir);
    Store owner;
    std::string error;
    // This store keeps the folder open while the script runs, which is what makes the scenario's
    // own opening fail. It is closed before the folder is removed.
    ASSERT_TRUE(owner.open(dir, error)) << error;
    ScenarioOptions o;
    o.dataDir = dir;
    const RunResult r = run("load driver_test_a\n", o);
    EXPECT_EQ(r.code, kExitSaveFolder);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
    owner.close();
    std::filesystem::remove_all(dir);
}

TEST_F(ScenarioDriverTest, DataDirKeepsTheStoreBetweenRuns) {
    const std::filesystem::path dir = tempPath("velmora-driver-keep");
    std::filesystem::remove_all(dir);
    ScenarioOptions o;
    o.dataDir = dir;
    // The first run proves that the key is not there yet, so the 7 the second run finds can only
    // come from this one.
    EXPECT_EQ(run("expect missing lives\nstore lives 7\n", o).code, kExitOk);
    // A key that was never written is not the same as one holding 0: "expect missing never" holds,
    // and "expect store never 0" fails with "got missing".
    const RunResult second = run("expect store lives 7\nexpect missing never\nexpect store never 0\n", o);
    EXPECT_EQ(second.code, kExitFailed);
    EXPECT_NE(second.out.find("t.scn:3: expected store never 0, got missing"), std::string::npos)
        << second.out;
    std::filesystem::remove_all(dir);
}

TEST_F(ScenarioDriverTest, LoadRunsUntilTheNewScenesFirstFrameIsComplete) {
    // The times count the frames. Loading scene A takes one, which gives 1/60 s, and two more make
    // three. Loading scene B then takes two, the last of the old scene and the first of the new,
    // so the time is 5/60 = 0.0833 s while the new probe has been updated once.
    passes(
        "expect scene none\n"
        "load driver_test_a\n"
        "expect value DriverProbe.starts 1\n"
        "expect value DriverProbe.updates 1\n"
        "expect value Time.time 0.016666668\n"
        "frames 2\n"
        "expect value DriverProbe.updates 3\n"
        "load driver_test_b\n"  // one frame of the old scene (the load happens at its end), one of the new
        "expect scene driver_test_b\n"
        "expect value DriverProbe.updates 1\n"
        "expect value Time.time 0.083333336\n"
        "call DriverProbe.GoOther\n"
        "expect scene driver_test_b\n"
        "frames 1\n"
        "expect value DriverProbe.updates 0\n");  // reloaded at the end of that frame, not updated yet
}

TEST_F(ScenarioDriverTest, SecondsAndFrameTime) {
    // The update counts add up from the load: 1, then 60 for one second at the usual frame time, 2
    // at 0.7 s each, and 5 at 0.1 s each, which makes 61, 63 and 68. Zero seconds run no frame at
    // all.
    passes(
        "load driver_test_a\n"
        "seconds 1\n"
        "expect value DriverProbe.updates 61\n"
        "dt 0.7\n"
        "seconds 1.4\n"  // two 0.7 s float steps fall a hair short of 1.4; still two frames
        "expect value DriverProbe.updates 63\n"
        "expect value Time.unscaledDeltaTime 0.7\n"
        "set Time.timeScale 0.5\n"
        "dt 0.1\n"
        "seconds 0.5\n"  // unscaled: five frames whatever the time scale
        "expect value DriverProbe.updates 68\n"
        "expect timescale 0.5\n"
        "seconds 0\n"
        "expect value DriverProbe.updates 68\n");
}

// Every step that runs frames ends: a frame time too small to keep is refused before anything runs, and
// `seconds` that would need more frames than `frames` allows fails instead of running for ever.
TEST_F(ScenarioDriverTest, FrameTimesThatWouldNeverEndAreRefused) {
    // As a float, 1e-50 becomes zero, while 1e-39 lies below the smallest normal float, about
    // 1.18e-38, and would keep only part of its digits. Both are refused while the script is read,
    // so the code is the one for an unusable script.
    for (const char* tiny : {"1e-50", "1e-39"}) {
        const RunResult r = run(std::string("load driver_test_a\ndt ") + tiny + "\nseconds 0.1\n");
        EXPECT_EQ(r.code, kExitUnusable) << tiny << r.out << r.err;
        EXPECT_NE(r.err.find("t.scn:2: dt: the frame time must be above 0 and at most 10 seconds, got " +
                             std::string(tiny) + " (too small to keep as a frame time)"),
                  std::string::npos)
            << r.err;
    }
    // A frame time of 1e-30 s is still a normal float and is accepted, but 0.1 s would need about
    // 1e29 frames. The step fails before it runs any of them, and the next expectation confirms
    // it: the probe still has the one update from the load.
    const RunResult slow =
        run("load driver_test_a\ndt 1e-30\nseconds 0.1\nexpect value DriverProbe.updates 1\n");
    EXPECT_EQ(slow.code, kExitFailed) << slow.out << slow.err;
    EXPECT_NE(slow.out.find("t.scn:3: seconds 0.1: at a frame time of 1e-30 s that is more than 100000000 "
                            "frames\n"),
              std::string::npos)
        << slow.out;
    EXPECT_EQ(lastLine(slow.out), "1 passed, 1 failed");
}

TEST_F(ScenarioDriverTest, TouchStaysDownUntilEndedAndBackLastsOneFrame) {
    // Phases: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled; -1 no touch.
    passes(
        "load driver_test_a\n"
        "expect value DriverProbe.phase -1\n"
        "touch began 100 200\n"
        "frames 1\n"
        "expect value DriverProbe.phase 0\n"
        "expect value DriverProbe.touchAt 100 200\n"
        "frames 2\n"
        "expect value DriverProbe.phase 2\n"
        "expect value DriverProbe.touchAt 100 200\n"
        "touch moved 150 200\n"
        "frames 1\n"
        "expect value DriverProbe.phase 1\n"
        "frames 1\n"
        "expect value DriverProbe.phase 2\n"
        "expect value DriverProbe.touchAt 150 200\n"
        "touch ended 150 210\n"
        "frames 1\n"
        "expect value DriverProbe.phase 3\n"
        "expect value DriverProbe.touchAt 150 210\n"
        "frames 1\n"
        "expect value DriverProbe.touches 0\n"
        "touch began 1 1\n"
        "frames 1\n"
        "touch none\n"
        "frames 1\n"
        "expect value DriverProbe.touches 0\n"
        "touch cancelled 5 5\n"
        "frames 1\n"
        "expect value DriverProbe.phase 4\n"
        "frames 1\n"
        "expect value DriverProbe.phase -1\n"
        "back down\n"
        "frames 1\n"
        "expect value DriverProbe.backDown true\n"
        "expect value DriverProbe.backUp false\n"
        "frames 1\n"
        "expect value DriverProbe.backDown false\n"
        "back up\n"
        "frames 1\n"
        "expect value DriverProbe.backUp true\n"
        "frames 1\n"
        "expect value DriverProbe.backUp false\n"
        "tilt 0.5\n"
        "frames 1\n"
        "expect value DriverProbe.accel 0.5 0 0\n"
        "tilt -0.25 0.5 -1\n"
        "frames 3\n"
        "expect value DriverProbe.accel -0.25 0.5 -1\n");
}

// The steering keys ease the tilt in and out as the keyboard does, cancel out when both are held, win
// over the accelerometer's reading while they steer, and move the car as far per second at any frame
// time.
TEST_F(ScenarioDriverTest, SteeringKeysEaseTheTiltAsTheKeyboardDoes) {
    // A reading is rounded to a multiple of 1/256: 0.2 is 51.2 steps, so 51/256 = 0.19921875. The
    // key readings fit a full tilt of 0.35, which is 89.6 steps and reads 90/256 = 0.3515625. In
    // the first frame the ramp goes from 0 to 1/9 of that, with a mean of 1/18, or 0.0194, which
    // reads 5/256. At twice the frame time, 0.7 is 179.2 steps and reads 179/256 = 0.69921875.
    passes(
        "load driver_test_a\n"
        "tilt 0.2\n"
        "frames 1\n"
        "expect value DriverProbe.accel 0.19921875 0 0\n"  // read in steps of 1/256 g
        "key right down\n"
        "frames 1\n"
        "expect value DriverProbe.accel 0.01953125 0 0\n"  // the mean of the first 1/60 s of a 0.15 s ramp
        "frames 11\n"
        "expect value DriverProbe.accel 0.3515625 0 0\n"
        "tilt -0.6\n"  // the keys steer: the reading waits
        "frames 1\n"
        "expect value DriverProbe.accel 0.3515625 0 0\n"
        "key left down\n"  // both held: back to level, then the reading again
        "frames 9\n"
        "expect value DriverProbe.accel 0.01953125 0 0\n"
        "frames 2\n"
        "expect value DriverProbe.accel -0.6015625 0 0\n"
        "key right up\n"  // a roll: the left key still down steers left
        "frames 19\n"
        "expect value DriverProbe.accel -0.3515625 0 0\n"
        "key left up\n"
        "frames 4\n"
        "expect value DriverProbe.accel -0.21484375 0 0\n"
        "frames 8\n"
        "expect value DriverProbe.accel -0.6015625 0 0\n"
        "tilt 0\n"
        "dt 0.0333333333\n"  // twice the frame time: twice the tilt per frame once held
        "key left down\n"
        "frames 6\n"
        "expect value DriverProbe.accel -0.69921875 0 0\n");
    // These lines are wrong in themselves, so they are refused when the script is read, and the
    // exit code is that of an unusable script. The last case shows that the key's name must be a
    // bare word: the same word in quotes is not taken.
    struct Case {
        const char* line;
        const char* error;
    } bad[] = {{"key up down", "needs left or right, got \"up\""},
               {"key left sideways", "needs down or up, got \"sideways\""},
               {"key left", "t.scn:2: "},
               {"key \"left\" down", "needs left or right"}};
    for (const Case& c : bad) {
        const RunResult r = run(std::string("load driver_test_a\n") + c.line + "\n");
        EXPECT_EQ(r.code, kExitUnusable) << c.line;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.line << ": " << r.err;
    }
}

TEST_F(ScenarioDriverTest, TouchAtAnObjectUsesItsScreenPoint) {
    // The offset after an object's name is in screen pixels and is added to its screen point. The
    // button's centre is at 270, 480, so 10 and -20 give 280 and 460.
    passes(
        "screen 540 960\n"
        "load driver_test_a\n"
        // The button is centred on the 1080x1920 canvas: the middle of a 540x960 screen.
        "touch began @OkButton 10 -20\n"
        "frames 1\n"
        "expect value DriverProbe.touchAt 280 460\n"
        // A world entity through the camera: y = 1 unit above the centre is 960 / (2 * 5.333) pixels up,
        // 570.0056, which the game reads in steps of 1/8 pixel.
        "place Enemy1 0 1\n"
        "touch moved @Enemy1 0 0\n"
        "frames 1\n"
        "expect value DriverProbe.touchAt 270 570\n");
}

TEST_F(ScenarioDriverTest, ButtonsClickHoldAndIgnoreWhenHiddenOrLocked) {
    // The script mixes presses that count with presses that must do nothing: on an inactive
    // button, on a locked one, and a second release of a button no longer held. OffButton is then
    // shown and pressed again, so its silence before came from being hidden.
    passes(
        "load driver_test_a\n"
        "press OkButton\n"
        "press OffButton\n"
        "press LockedButton\n"
        "hold OkButton\n"
        "release OkButton\n"
        "release OkButton\n"  // not held any more: nothing
        "hold OffButton\n"
        "release OffButton\n"
        "press Switch\n"
        "press Switch\n"
        "expect value Toggle.isOn false\n"
        "show OffButton\n"
        "press OffButton\n"
        "hide OffButton\n"
        "expect visible OffButton no\n");
    // A press is a finger down and up: the release actions run as it lifts, then the click.
    const std::vector<std::string> want = {
        "OkButton.press", "OkButton.release", "OkButton.click",  "OkButton.press",    "OkButton.release",
        "Switch.on",      "Switch.off",       "OffButton.press", "OffButton.release", "OffButton.click"};
    // The whole log is compared, so an action run by one of the ignored steps would show up as an
    // extra entry, and a changed order would fail as well.
    EXPECT_EQ(g_events, want);
}

// A held button goes through the engine's UI pointer like a finger, but frames do not lift it: a real
// finger coming and going (the same finger number the touch command uses) leaves it held.
TEST_F(ScenarioDriverTest, HeldButtonsStayHeldWhileFingersComeAndGo) {
    passes(
        "load driver_test_a\n"
        "hold OkButton\n"
        "hold OkButton\n"  // already held there: nothing more
        "touch began 10 10\n"
        "frames 2\n"
        "touch ended 10 10\n"
        "frames 2\n"
        "echo lifted\n");
    // One entry is enough to show three things: the second hold pressed nothing, the finger at 10,
    // 10 did not reach the button, and neither its lifting nor the frames released it.
    EXPECT_EQ(g_events, std::vector<std::string>{"OkButton.press"});
    // The log is not cleared before this second script, so the list below starts with the press of
    // the first one. A button hidden while it is held still gets its release, but no click.
    passes("load driver_test_a\nhold OkButton\nframes 3\nhide OkButton\nrelease OkButton\n");
    EXPECT_EQ(g_events, (std::vector<std::string>{"OkButton.press", "OkButton.press", "OkButton.release"}));
}

// The scripted press and a finger's tap on the same button run the same actions in the same order.
TEST_F(ScenarioDriverTest, PressDoesWhatAFingersTapDoes) {
    passes("load driver_test_a\npress OkButton\n");
    // The log is copied and cleared because the tap that follows writes to the same one.
    const std::vector<std::string> pressed = g_events;
    g_events.clear();
    // The controls made after it lie over its centre; with them hidden a tap there reaches it.
    passes(
        "screen 540 960\n"
        "load driver_test_a\n"
        "hide LockedButton\n"
        "hide Switch\n"
        "hide Bar\n"
        "touch began @OkButton 0 0\n"
        "frames 1\n"
        "touch ended @OkButton 0 0\n"
        "frames 1\n");
    EXPECT_EQ(g_events, pressed);
    // Comparing the two logs with each other would also hold if both were empty, so the expected
    // actions are spelled out once.
    EXPECT_EQ(pressed, (std::vector<std::string>{"OkButton.press", "OkButton.release", "OkButton.click"}));
}

// A loop's expectations run once per row, and a failure names the row's words.
TEST_F(ScenarioDriverTest, LoopsRunTheirExpectationsForEveryRow) {
    // Two names and six words make three rows: Label hello, OkButton OK, and Label bye. The last
    // does not hold, and its message gives the line of the expectation inside the loop with the
    // row's words put in place of the braces.
    const RunResult r =
        run("load driver_test_a\n"
            "for NAME TEXT in Label hello OkButton OK Label bye\n"
            "  expect text {NAME} \"{TEXT}\"\n"
            "end\n");
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.out.find("t.scn:3: expected text Label \"bye\", got \"hello\"\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(lastLine(r.out), "2 passed, 1 failed");
}

TEST_F(ScenarioDriverTest, StepsThatCannotRunCountAsFailed) {
    // The steps are well formed and fail only when they are carried out, so the script runs on to
    // its end. The last line expects the count to be 0 still, which shows that neither the refused
    // Bump nor the value "many" changed it.
    const RunResult r =
        run("expect text Label \"hello\"\n"  // no scene yet
            "load driver_test_a\n"
            "call Nobody.Anything\n"
            "call DriverProbe.Nothing\n"
            "call DriverProbe.Bump 3\n"
            "press Label\n"
            "set DriverProbe.count many\n"
            "set DriverProbe.nothing 1\n"
            "spawn Ghost 0 0\n"
            "expect value DriverProbe.count 0\n");
    EXPECT_EQ(r.code, kExitFailed);
    for (const char* line :
         {"t.scn:1: expected text Label \"hello\", got no scene is loaded",
          "t.scn:3: call Nobody.Anything: no component or statics \"Nobody\"",
          "t.scn:4: call DriverProbe.Nothing: DriverProbe has no action \"Nothing\"",
          "t.scn:5: call DriverProbe.Bump 3: DriverProbe.Bump takes no argument",
          "t.scn:6: press Label: Label has no Button or Toggle",
          "t.scn:7: set DriverProbe.count many: needs a whole number (32-bit), got \"many\"",
          "t.scn:8: set DriverProbe.nothing 1: no field \"nothing\"",
          "t.scn:9: spawn Ghost 0 0: the scene has no template \"Ghost\""})
        EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(lastLine(r.out), "1 passed, 8 failed");
}

TEST_F(ScenarioDriverTest, CallsActionsWithAndWithoutArguments) {
    // Bump and Add 41 make 42. The two plays are counted on the audio source itself, so the
    // probe's handle and the entity Speaker both give 2. The fixture runs with a quiet log, and
    // the line from Say can be expected all the same.
    passes(
        "load driver_test_a\n"
        "call DriverProbe.Bump\n"
        "call DriverProbe.Add 41\n"
        "expect value DriverProbe.count 42\n"
        "call DriverProbe.Play\n"
        "call DriverProbe.Play\n"
        "expect plays DriverProbe.sound 2\n"
        "expect plays Speaker 2\n"
        "call DriverProbe.Say\n"
        "expect log \"probe says hi\"\n");
}

TEST_F(ScenarioDriverTest, SetsAndComparesEveryFieldType) {
    // Each kind of field is read, set and read again. Setting the whole list replaces it and may
    // change its length: three words turn two elements into three, which makes list[2] valid.
    // GameData is not part of the scene the script loads, so its score is put back to 0 at the
    // end.
    passes(
        "load driver_test_a\n"
        "expect value DriverProbe.count 0\n"
        "set DriverProbe.count -2147483648\n"
        "expect value DriverProbe.count -2147483648\n"
        "expect value DriverProbe.speed 1.50009\n"  // reals within 1e-4
        "set DriverProbe.speed 0.125\n"
        "expect value DriverProbe.speed 0.125\n"
        "set DriverProbe.total 1e-3\n"
        "expect value DriverProbe.total 0.001\n"
        "set DriverProbe.flag true\n"
        "expect value DriverProbe.flag true\n"
        "expect value DriverProbe.label \"hi there\"\n"
        "set DriverProbe.label \"new label\"\n"
        "expect value DriverProbe.label \"new label\"\n"
        "set DriverProbe.offset 3 -4\n"
        "expect value DriverProbe.offset 3 -4\n"
        "set DriverProbe.spot 5 6\n"  // two numbers keep z
        "expect value DriverProbe.spot 5 6 3\n"
        "expect value DriverProbe.spot 5 6\n"
        "expect value DriverProbe.tint 255 0 0 255\n"
        "set DriverProbe.tint 0 128 255 64\n"
        "expect value DriverProbe.tint 1 127 254 65\n"  // 8-bit channels within 1
        "expect value DriverProbe.icon none\n"
        "set DriverProbe.icon neonCarSprite\n"
        "expect value DriverProbe.icon neonCarSprite\n"
        "expect value DriverProbe.single Crate\n"
        "set DriverProbe.single Barrel\n"
        "expect value DriverProbe.single Barrel\n"
        "expect value DriverProbe.list Crate Barrel\n"
        "set DriverProbe.list[0] none\n"
        "expect value DriverProbe.list none Barrel\n"
        "set DriverProbe.list Barrel Barrel Crate\n"
        "expect value DriverProbe.list[2] Crate\n"
        "expect value DriverProbe.target Label\n"
        "set DriverProbe.target Enemy1\n"
        "expect value DriverProbe.target Enemy1\n"
        "set DriverProbe.target none\n"
        "expect value DriverProbe.target none\n"
        "set DriverProbe.caption OkButtonText\n"  // a Text reference takes that entity's Text
        "expect value DriverProbe.caption OkButtonText\n"
        "expect text DriverProbe.caption \"OK\"\n"
        "set GameData.score 17\n"
        "expect value GameData.score 17\n"
        "set GameData.score 0\n");
}

// Every comparison a script makes, just inside its tolerance (holds) and just outside it (fails): a
// tolerance made wider or narrower, or a comparison that stopped using its own, is caught.
TEST_F(ScenarioDriverTest, EachComparisonHoldsJustInsideItsToleranceAndFailsJustOutside) {
    // Each row holds one setup and two expectations about the same value, one just within the
    // limit and one just past it. With a tolerance of 0.0001 around 1.5, for example, 1.50009 must
    // hold and 1.50011 must fail. A star stands for a coordinate that is not compared.
    struct Case {
        const char* setup;  // steps before the expectation (after the load)
        const char* inside;
        const char* outside;
    } cases[] = {
        // whole numbers: exact
        {"set DriverProbe.count 7\n", "expect value DriverProbe.count 7", "expect value DriverProbe.count 8"},
        // reals within 1e-4: a float field, a double field, each coordinate of a Vec2 and a Vec3
        {"", "expect value DriverProbe.speed 1.50009", "expect value DriverProbe.speed 1.50011"},
        {"", "expect value DriverProbe.speed 1.49991", "expect value DriverProbe.speed 1.49989"},
        {"", "expect value DriverProbe.total 0.25009", "expect value DriverProbe.total 0.24989"},
        {"", "expect value DriverProbe.offset 1.00009 2", "expect value DriverProbe.offset 1.00011 2"},
        {"", "expect value DriverProbe.offset 1 1.99991", "expect value DriverProbe.offset 1 1.99989"},
        {"", "expect value DriverProbe.spot 1 2 3.00009", "expect value DriverProbe.spot 1 2 3.00011"},
        // colours within one 8-bit step per channel, in a field and on a widget
        {"", "expect value DriverProbe.tint 254 1 0 255", "expect value DriverProbe.tint 253 0 0 255"},
        {"", "expect value DriverProbe.tint 255 0 0 254", "expect value DriverProbe.tint 255 0 2 255"},
        {"", "expect color Label 11 19 30 255", "expect color Label 12 20 30 255"},
        {"", "expect shadow Label 0 0 1 127", "expect shadow Label 0 0 0 130"},
        // the widgets' reals and the time scale within 1e-4
        {"", "expect fill Bar 0.25009", "expect fill Bar 0.25011"},
        {"", "expect anchors Label 0.00009 1 1 1", "expect anchors Label 0 1 1 1.00011"},
        {"", "expect timescale 0.99991", "expect timescale 0.99989"},
        // world positions within 1e-3
        {"", "expect position Probe 0.0009 -0.0009", "expect position Probe 0.0011 0"},
        {"", "expect position Probe * 0.0009", "expect position Probe * -0.0011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inside);
        const std::string head = std::string("load driver_test_a\n") + c.setup;
        // The two expectations run in separate scripts, each with a freshly loaded scene, so every
        // result has its own exit code and tally.
        const RunResult in = run(head + c.inside + "\n");
        EXPECT_EQ(in.code, kExitOk) << in.out << in.err;
        EXPECT_EQ(lastLine(in.out), "1 passed, 0 failed");
        const RunResult out = run(head + c.outside + "\n");
        EXPECT_EQ(out.code, kExitFailed) << c.outside << "\n" << out.out << out.err;
        EXPECT_EQ(lastLine(out.out), "0 passed, 1 failed") << c.outside;
    }
}

// A reference declared to a base class takes a component derived from it, and refuses what does not fit.
TEST_F(ScenarioDriverTest, BaseClassReferencesTakeDerivedComponents) {
    // Wall carries a BoxCollider2D, which is a Collider2D, and the probe is itself a Behaviour, so
    // both are accepted. A refused set leaves the reference alone: after the attempt with Label,
    // hitbox still names Wall.
    const RunResult r =
        run("load driver_test_a\n"
            "set DriverProbe.hitbox Wall\n"
            "expect value DriverProbe.hitbox Wall\n"
            "set DriverProbe.brain Probe\n"
            "expect value DriverProbe.brain Probe\n"
            "set DriverProbe.hitbox Label\n"
            "set DriverProbe.brain Wall\n"
            "expect value DriverProbe.hitbox Wall\n");
    EXPECT_EQ(r.code, kExitFailed);
    for (const char* line : {"t.scn:6: set DriverProbe.hitbox Label: \"Label\" has no Collider2D",
                             "t.scn:7: set DriverProbe.brain Wall: \"Wall\" has no Behaviour"})
        EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(lastLine(r.out), "3 passed, 2 failed");
}

TEST_F(ScenarioDriverTest, MismatchesAndUnfittingValuesAreReported) {
    // Two kinds of report are told apart. A value that was compared and differs reads "expected
    // ..., got ...", while words that cannot be read as the field's type, or that name nothing
    // suitable, give the reason after a colon. Texts are compared whole, so "hi" does not match
    // "hi there".
    const RunResult r =
        run("load driver_test_a\n"
            "expect value DriverProbe.speed 1.6\n"
            "expect value DriverProbe.flag yes\n"
            "expect value DriverProbe.tint 255 0 0\n"
            "expect value DriverProbe.label hi\n"
            "expect value DriverProbe.list[5] Crate\n"
            "set DriverProbe.caption Enemy1\n"  // no Text there
            "set DriverProbe.single Ghost\n"
            "expect value DriverProbe.count 1\n");
    EXPECT_EQ(r.code, kExitFailed);
    for (const char* line : {
             "t.scn:2: expected value DriverProbe.speed 1.6, got 1.5",
             "t.scn:3: value DriverProbe.flag yes: needs true or false, got \"yes\"",
             "t.scn:4: value DriverProbe.tint 255 0 0: needs four 8-bit channels (R G B A, 0..255), got 3 "
             "words",
             "t.scn:5: expected value DriverProbe.label hi, got \"hi there\"",
             "t.scn:6: value DriverProbe.list[5] Crate: index 5 is past the end of list (2 elements)",
             "t.scn:7: set DriverProbe.caption Enemy1: \"Enemy1\" has no Text",
             "t.scn:8: set DriverProbe.single Ghost: the scene has no template named \"Ghost\"",
             "t.scn:9: expected value DriverProbe.count 1, got 0",
         })
        EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(lastLine(r.out), "0 passed, 8 failed");
}

// A list index from a script is checked where the list is read: the last element is there, one past it
// is reported (setting it changes nothing), for reading and writing alike.
TEST_F(ScenarioDriverTest, AListIndexIsCheckedAtTheListsEnd) {
    struct Case {
        const char* step;
        const char* report;  // empty: the step passes
    } cases[] = {
        {"expect value DriverProbe.list[0] Crate", ""},
        {"expect value DriverProbe.list[1] Barrel", ""},
        {"expect value DriverProbe.list[2] Crate", "index 2 is past the end of list (2 elements)"},
        {"set DriverProbe.list[2] Crate", "index 2 is past the end of list (2 elements)"},
        {"set DriverProbe.list[1] Barrel", ""},
        {"expect value DriverProbe.list[1000000] Crate",
         "index 1000000 is past the end of list (2 elements)"},
        {"expect value DriverProbe.count[0] 1", "count is not a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const RunResult r = run(std::string("load driver_test_a\n") + c.step +
                                "\nexpect value DriverProbe.list Crate Barrel\n");
        if (*c.report == '\0') {
            EXPECT_EQ(r.code, kExitOk) << r.out;
            continue;
        }
        // The report for an expectation leaves out its first word, so the 7 characters of "expect
        // " are skipped, while a set step is quoted in full. The first letter tells them apart:
        // "set DriverProbe.list[2] Crate" stays whole, and "expect value ..." becomes "value ...".
        EXPECT_NE(r.out.find(std::string("t.scn:2: ") + (c.step + (c.step[0] == 's' ? 0 : 7)) + ": " +
                             c.report + "\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(lastLine(r.out), "1 passed, 1 failed");  // and the list is as it was
    }
}

TEST_F(ScenarioDriverTest, WidgetExpectations) {
    // A field that holds a reference can stand where an entity's name is expected, as with
    // DriverProbe.target. Active is the entity's own switch and visible also depends on its
    // parents, so hiding OkButton leaves its text active but not visible. A reference set to none
    // does not exist.
    passes(
        "load driver_test_a\n"
        "expect text Label \"hello\"\n"
        "expect text OkButton \"OK\"\n"  // a button's label below it
        "expect text DriverProbe.target \"hello\"\n"
        "expect color Label 10 20 30 255\n"
        "expect color DriverProbe.caption 11 19 30 254\n"
        "expect shadow Label 0 0 0 128\n"
        "expect fill Bar 0.25\n"
        "expect sprite Bar bar\n"
        "expect sprite OkButton none\n"
        "expect anchors Label 0 1 1 1\n"
        "expect interactable OkButton yes\n"
        "expect interactable LockedButton no\n"
        "expect interactable Switch yes\n"
        "set Toggle.interactable false\n"
        "expect interactable Switch no\n"
        "expect active Hidden no\n"
        "expect visible OkButtonText yes\n"
        "hide OkButton\n"
        "expect active OkButtonText yes\n"
        "expect visible OkButtonText no\n"
        "expect exists Enemy2 yes\n"
        "expect exists Ghost no\n"
        "expect exists DriverProbe.target yes\n"
        "set DriverProbe.target none\n"
        "expect exists DriverProbe.target no\n");
}

TEST_F(ScenarioDriverTest, SpawnPlaceAndCount) {
    // With two crates in the scene, @Crate means the first, at 1, 2, since the barrel spawned with
    // the offset 0, -1 lands at 1, 1. A list of tags is added up: 2 crates, 1 barrel and 2 enemies
    // make 5. The count after the frame shows that spawned entities stay.
    passes(
        "load driver_test_a\n"
        "expect count Crate,Barrel 0\n"
        "spawn Crate 1 2\n"
        "expect position Crate 1 2\n"
        "spawn DriverProbe.single 0 0\n"
        "spawn DriverProbe.list[1] @Crate 0 -1 45\n"
        "expect position Barrel 1 1\n"
        "expect count Crate 2\n"
        "expect count Crate,Barrel,Enemy 5\n"
        "place Enemy1 3 4\n"
        "place Enemy2 @Enemy1 0.5 -1\n"
        "expect position Enemy2 3.5 3\n"
        "expect position Enemy2 * 3\n"
        "expect position Enemy2 3.5 *\n"
        "expect position Enemy2 @Enemy1 0.5 -1\n"
        "frames 1\n"
        "expect count Crate,Barrel 3\n");
}

TEST_F(ScenarioDriverTest, ScreenSafeAreaAndAds) {
    // The probe copies the screen, the safe area and the ad's readiness in its Update, so a frame
    // must run after each change before it can be expected. Readiness is first switched off and
    // then on, so that both answers are seen.
    passes(
        "load driver_test_a\n"
        "screen 720 1280\n"
        "safearea 0 40 720 1200\n"
        "ads ready video no\n"
        "frames 1\n"
        "expect value DriverProbe.screenW 720\n"
        "expect value DriverProbe.screenH 1280\n"
        "expect value DriverProbe.safeMin 0 40\n"
        "expect value DriverProbe.safeSize 720 1200\n"
        "expect value DriverProbe.videoReady false\n"
        "ads ready video yes\n"
        "ads result video skipped\n"
        "ads duration 0.5\n"
        "frames 1\n"
        "expect value DriverProbe.videoReady true\n");
}

TEST_F(ScenarioDriverTest, DumpsAreJson) {
    // The keys are stored as zeta and then alpha, so the dump below shows that they come out
    // sorted. The speed is set to 0.1, which a float cannot hold exactly; written out as a double
    // it would show many more digits.
    const RunResult r =
        run("load driver_test_a\n"
            "store zeta 2\n"
            "store alpha 1\n"
            "set DriverProbe.speed 0.1\n"  // a float field is dumped in its own shortest form
            "dump store\n"
            "dump Probe\n"
            "dump GameData\n"
            "echo done \"and dusted\"\n");
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.out.find("{\n  \"alpha\": 1,\n  \"zeta\": 2\n}\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"Probe\""), std::string::npos);
    EXPECT_NE(r.out.find("\"tag\": \"Probe\""), std::string::npos);
    // The compared text stops after sound, so fields described later can change without touching
    // this test. References appear as the name of their entity or template, an empty one as null,
    // and colours as four 8-bit channels.
    EXPECT_NE(
        r.out.find("{\"type\": \"DriverProbe\", \"fields\": {\"count\": 0, \"speed\": 0.1, \"total\": 0.25, "
                   "\"flag\": false, \"label\": \"hi there\", \"offset\": [1, 2], \"spot\": [1, 2, 3], "
                   "\"tint\": [255, 0, 0, 255], \"icon\": null, \"single\": \"Crate\", \"list\": [\"Crate\", "
                   "\"Barrel\"], \"target\": \"Label\", \"caption\": \"Label\", \"sound\": \"Speaker\""),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"actions\": [\"Bump\", \"Add\", \"Play\", \"Say\", \"GoOther\"]"),
              std::string::npos);
    EXPECT_NE(r.out.find("{\"GameData\": {"), std::string::npos);
    EXPECT_NE(r.out.find("done and dusted\n"), std::string::npos);
}

TEST_F(ScenarioDriverTest, RunsOnAnOpenEngineThroughAFrameRunnerThatMayStop) {
    Session session;
    std::string error;
    ASSERT_TRUE(session.open(SessionOptions{}, error)) << error;
    Engine& engine = session.engine();
    // The script is run here through runScript on an engine the test opened itself, without the
    // fixture's options, so the log is made quiet by hand.
    engine.log.quiet = true;
    std::istringstream in(
        "load driver_test_a\n"
        "touch began 7 8\n"
        "frames 1\n"
        "expect value DriverProbe.updates 2\n"
        "frames 5\n"
        "store after 1\n"
        "expect value DriverProbe.updates 6\n");
    const Script script = parseScenario(in, "t.scn");
    ASSERT_TRUE(script.errors.empty());
    int frames = 0;
    std::vector<int> touchCounts;
    const FrameRunner runner = [&](Engine& e, float dt) {
        // The count is taken before the frame runs, which is how the test sees whether the
        // script's input was already in place by then.
        touchCounts.push_back(e.input.touchCount());
        e.frame(dt);
        // The load uses the first frame and "frames 1" the second, so the runner returns false in
        // the second of the five frames asked for after that.
        return ++frames < 4;  // the window closes during the fourth frame
    };
    std::ostringstream out;
    const ScenarioTally tally = runScript(script, engine, out, runner);
    EXPECT_TRUE(tally.stopped);
    // The one expectation before the stop is counted. The one after it is neither passed nor
    // failed, and the store step between them was not carried out, which the lookup of "after"
    // confirms.
    EXPECT_EQ(tally.passed, 1);
    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(touchCounts, (std::vector<int>{0, 1, 1, 1}));  // the driver set the inputs first
    EXPECT_EQ(engine.store.entries().count("after"), 0u);
    EXPECT_EQ(lastLine(out.str()), "1 passed, 0 failed");
    EXPECT_NE(out.str().find("t.scn: stopped before the end of the script"), std::string::npos);
}

TEST_F(ScenarioDriverTest, SeedMakesRunsRepeatable) {
    // The same seed gives the same draws; the generator is reachable only through the game, so compare
    // two runs' dumps of a value drawn by a test action.
    registerStatics("DriverRandom", [](Describer& d) {
        // The draw goes to the store because a dump can print it from there. It is an action on
        // statics and not on a component, so the scripts below need no scene. The wide range makes
        // it unlikely that two seeds give the same number.
        d.action("Draw", [] { engine().store.setInt("draw", engine().random.Range(0, 1'000'000)); });
    });
    auto draw = [&](const std::string& script) {
        const RunResult r = run(script + "call DriverRandom.Draw\ndump store\n");
        EXPECT_EQ(r.code, kExitOk) << r.out;
        return r.out;
    };
    // Whole outputs are compared, which works because the dump of the store is all these scripts
    // print. The same seed must give the same text, and the next seed a different one.
    EXPECT_EQ(draw("seed 42\n"), draw("seed 42\n"));
    EXPECT_NE(draw("seed 42\n"), draw("seed 43\n"));
    ScenarioOptions o;
    o.seed = 42;
    // A seed given as an option must have the same effect as the seed command on the first line of
    // a script.
    const RunResult viaOption = run("call DriverRandom.Draw\ndump store\n", o);
    EXPECT_EQ(viaOption.out, draw("seed 42\n"));
}

}  // namespace
}  // namespace vel
