// Every control of every scene and panel takes a thumb: measured on the built scenes themselves, by
// where a touch still lands on it, so that the check follows every control the scenes ever gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/entity.h"
#include "engine/scene.h"
#include "runtime/engine.h"
#include "services/scene/ui.h"
#include "services/scene/ui_pointer.h"
#include "state/daily_road.h"

namespace vel {
namespace {

constexpr float kCanvasW = 1080, kCanvasH = 1920;

// How far from `from` along `dir` a touch still lands on `control` (canvas units, to the last unit).
float reach(const Scene& s, UiWalker& w, const Entity* control, Vec2 from, Vec2 dir) {
    float d = 0;
    while (d < kCanvasH) {
        const Vec2 p{from.x + dir.x * (d + 1), from.y + dir.y * (d + 1)};
        if (p.x < 0 || p.y < 0 || p.x > kCanvasW || p.y > kCanvasH) break;
        if (uiRaycast(s, p, w).handler != control) break;
        d += 1;
    }
    return d;
}

struct Measured {
    std::string name;
    float width, height;  // canvas units a touch lands on it, through its middle
};

// Every shown, usable control whose middle a touch reaches (controls under an open panel are not).
std::vector<Measured> measure(const Scene& s) {
    std::vector<Measured> out;
    UiWalker w;
    for (Entity* e : s.entities()) {
        if (!e->activeInHierarchy() || e->destroyPending()) continue;
        const Button* b = e->getComponent<Button>();
        const Toggle* t = e->getComponent<Toggle>();
        if (!(b && b->interactable) && !(t && t->interactable)) continue;
        const Rect r = uiRect(*e);
        const Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
        if (c.x < 0 || c.y < 0 || c.x > kCanvasW || c.y > kCanvasH) continue;  // scrolled out of view
        if (uiRaycast(s, c, w).handler != e) continue;
        out.push_back({e->name, reach(s, w, e, c, {-1, 0}) + reach(s, w, e, c, {1, 0}) + 1,
                       reach(s, w, e, c, {0, -1}) + reach(s, w, e, c, {0, 1}) + 1});
    }
    return out;
}

struct View {
    const char* scene;
    bool daily;
    std::vector<const char*> shown;  // panels opened for this view
};

TEST(TouchTargets, EveryControlTakesAThumbOnSmallPhones) {
    const std::vector<View> views = {
        {"splash", false, {}},
        {"mainmenu", false, {}},
        {"mainmenu", false, {"GaragePanel"}},
        {"mainmenu", false, {"StatsPanel"}},
        {"mainmenu", false, {"StatsPanel", "dismissCloudButton"}},
        {"mainmenu", false, {"CreditsPanel"}},
        {"mainmenu", false, {"SettingsPanel"}},
        {"mainmenu", false, {"quitDialog"}},
        {"game", false, {"TouchControlsPanel"}},
        {"game", false, {"PausedPanel"}},
        {"game", true, {"GameOverPanel", "DailyCard"}},
    };
    // CSS pixels of the short side: 44 on a common phone, WCAG's 24 on the smallest.
    struct Phone {
        int w, h;
        float least;
    } phones[] = {{360, 800, 44}, {320, 480, 24}};
    for (const View& v : views) {
        std::string title = std::string(v.scene) + (v.daily ? " (daily)" : "");
        for (const char* p : v.shown) title += std::string(" + ") + p;
        SCOPED_TRACE(title);
        Session session;
        SessionOptions o;
        o.quietLog = true;
        std::string error;
        ASSERT_TRUE(session.open(o, error)) << error;
        if (v.daily) {
            DailyMode::pinDate(20261226);
            DailyMode::setActive(true);
        }
        Engine& e = session.engine();
        e.loadSceneNow(v.scene);
        for (int i = 0; i < 3; ++i) e.frame(1.0f / 60);
        for (const char* p : v.shown) {
            Entity* panel = e.scene()->find(p);
            ASSERT_NE(panel, nullptr) << p;
            panel->setActive(true);
        }
        for (int i = 0; i < 90; ++i) e.frame(1.0f / 60);  // panels that slide in have arrived
        const std::vector<Measured> controls = measure(*e.scene());
        EXPECT_EQ(controls.empty(), std::string(v.scene) == "splash");  // the splash has none
        for (const Phone& phone : phones) {
            // The canvas is fitted into the screen whole: CSS pixels per canvas unit.
            const float scale =
                std::min(static_cast<float>(phone.w) / kCanvasW, static_cast<float>(phone.h) / kCanvasH);
            for (const Measured& m : controls)
                EXPECT_GE(std::min(m.width, m.height) * scale, phone.least)
                    << m.name << " at " << phone.w << "x" << phone.h << ": " << m.width << " x " << m.height
                    << " units";
        }
        DailyMode::setActive(false);
    }
}

}  // namespace
}  // namespace vel
