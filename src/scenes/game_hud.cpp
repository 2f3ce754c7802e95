// The heads-up display of the scene "game": score, multiplier, power-up bars, pause, game over.
// Entities are named like the GameUIManager fields that refer to them.
#include <functional>

#include "engine/actions.h"
#include "engine/entity.h"
#include "frontend/safe_area_detection.h"
#include "frontend/safe_area_panel.h"
#include "frontend/screen_cover.h"
#include "game/game_ui_manager.h"
#include "game/notification_slide.h"
#include "game/panel_arrival.h"
#include "game/run_worth.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"
#include "services/scene/backing_plates.h"
#include "services/scene/render.h"

namespace vel {

namespace {

Component* findComponentNamed(Scene& s, const char* type) {
    for (Entity* e : s.entities())
        if (Component* c = e->findComponent(type)) return c;
    return nullptr;
}

// An overlay over the fitted HUD with a rounded card in the middle: its content keeps to the safe area,
// its dimmed backdrop (which also takes every touch that misses the content) covers the whole screen.
Entity* overlay(Scene& s, const std::string& name, Entity* parent, float cardHeight) {
    using namespace ui;
    Entity* p = panel(s, name, parent);
    Entity* dim = panel(s, name + "Dim", p, Color{0, 0, 0, 0.55f}, 0, "");
    dim->addComponent<ScreenCover>();
    Image* card = image(s, name + "Card", p, "panel", kCenter, {0, -60}, {900, cardHeight}, kPanelDark);
    card->entity().rect.pivot = {0.5f, 0.5f};
    return p;
}

// Lines of text under the game-over panel's buttons, one row each from the top down; fitCard makes
// the panel's card reach down to the last one (its top and everything above stay where they are).
struct PanelLines {
    static constexpr float kFirstY = -528;  // the first line's middle, under MAIN MENU
    static constexpr float kStep = 64;
    static constexpr float kMargin = 62;  // from the last line's middle to the card's bottom edge
    Scene& s;
    Entity* panel;
    int rows = 0;

    Text* add(const std::string& name, int fontSize, Color c) {
        const float y = kFirstY - kStep * static_cast<float>(rows++);
        return ui::text(s, name, panel, "", fontSize, ui::kCenter, {0, y}, {860, 60}, c);
    }
    void fitCard() {
        Entity* card = s.find(panel->name + "Card");
        if (!card || rows == 0) return;
        RectTransform& r = card->rect;
        const float top = r.anchoredPosition.y + r.sizeDelta.y * 0.5f;
        const float bottom = kFirstY - kStep * static_cast<float>(rows - 1) - kMargin;
        r.sizeDelta.y = top - bottom;
        r.anchoredPosition.y = (top + bottom) * 0.5f;
    }
};

// The HUD plates' colour: dark and see-through, so a car under one still shows faintly.
constexpr Color kPlate{0.03f, 0.04f, 0.08f, 0.62f};

Image* plate(Scene& s, const std::string& name, Entity* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    Image* img = ui::image(s, name, parent, "panel", anchor, pos, size, kPlate);
    img->raycastTarget = false;
    img->entity().setActive(false);
    return img;
}

}  // namespace

void buildGameHud(Scene& s) {
    using namespace ui;
    Entity* managerEntity = s.createEntity("GameUIManager");
    GameUIManager* gui = managerEntity->addComponent<GameUIManager>();
    Component* player = findComponentNamed(s, "PlayerControl");

    // Watches the safe area for the fitted panels below; made first, so that a change refits them before
    // anything else of the frame lays itself out over them.
    s.createEntity("SafeAreaDetection")->addComponent<SafeAreaDetection>();
    Entity* root = canvas(s, "HUDCanvas", 0);
    // Drawn before everything else of the HUD (see BackingPlates); its plates line up with the HUD below,
    // both fitted to the safe area.
    Entity* plates = panel(s, "HUDPlates", root);
    plates->addComponent<SafeAreaPanel>();
    Image* scorePlate = plate(s, "ScorePlate", plates, kTop, {0, -140}, {300, 150});
    Image* pickupPlate = plate(s, "PickupPlate", plates, kTop, {0, -252}, {200, 96});
    Image* barPlate = plate(s, "PickupTimerPlate", plates, kTop, {0, -330}, {500, 58});
    Image* shieldPlate = plate(s, "ShieldPlate", plates, kTopLeft, {215, -260}, {390, 118});
    Image* rocketPlate = plate(s, "RocketPlate", plates, kTopRight, {-165, -260}, {290, 118});
    Entity* safe = panel(s, "HUDSafeArea", root);
    safe->addComponent<SafeAreaPanel>();

    // Multiplier bar: its place among its siblings is managed by the scoring step.
    Image* pickupBar = image(s, "PickupTimerBar", safe, "bar", kTop, {0, -330}, {460, 30}, Color::yellow());
    pickupBar->fillMethod = FillMethod::Horizontal;
    pickupBar->entity().setActive(false);
    gui->PickupTimerBar = pickupBar;

    // In-run panel: pause, sound, shield and rocket displays.
    Entity* game = panel(s, "GamePanel", safe);
    gui->GamePanel = game;
    Button* pause = iconButton(s, "PauseButton", game, "icon_pause", kTopLeft, {100, -100}, {130, 130});
    onClick(pause, gui, "Pause");
    Button* sound = iconButton(s, "soundToggleImage", game, "soundOn", kTopRight, {-100, -100}, {130, 130});
    onClick(sound, gui, "SoundToggle");
    gui->soundToggleImage = sound->entity().getComponent<Image>();
    gui->soundOn = sprite("soundOn");
    gui->soundOff = sprite("soundOff");

    Image* shieldIcon = image(s, "ShieldTimerImage", game, "icon_shield", kTopLeft, {90, -260}, {96, 96});
    shieldIcon->entity().setActive(false);
    gui->ShieldTimerImage = shieldIcon;
    Image* shieldBar = image(s, "ShieldTimerBar", game, "bar", kTopLeft, {270, -260}, {240, 28},
                             Color(Color32{0, 240, 255, 244}));
    shieldBar->fillMethod = FillMethod::Horizontal;
    shieldBar->entity().setActive(false);
    gui->ShieldTimerBar = shieldBar;

    Image* rocketBar =
        image(s, "RocketCountBar", game, "bar", kTopRight, {-150, -260}, {200, 28}, Color{1, 0.55f, 0.1f, 1});
    rocketBar->entity().setActive(false);
    gui->RocketCountBar = rocketBar;
    Image* rocketIcon = image(s, "rocketImage", game, "icon_rocket", kTopRight, {-90, -260}, {96, 96});
    rocketIcon->fillMethod = FillMethod::Vertical;
    rocketIcon->entity().setActive(false);
    text(s, "rocketCountText", game, "", 80, kTopRight, {-200, -262}, {150, 110}, Color::white(),
         TextAlign::Right);

    // On-screen steering for the button preset.
    // Inside the in-run panel, so the steering buttons go with it at game over. They sit in the corners
    // below the car (whose tail is about 258 units up), so a car in an outer lane is never under one.
    Entity* touch = panel(s, "TouchControlsPanel", game);
    gui->TouchControlsPanel = touch;
    Button* left = iconButton(s, "LeftButton", touch, "arrow_left", kBottomLeft, {140, 135}, {220, 220},
                              Color{1, 1, 1, 0.7f});
    Button* right = iconButton(s, "RightButton", touch, "arrow_right", kBottomRight, {-140, 135}, {220, 220},
                               Color{1, 1, 1, 0.7f});
    if (player) {
        // Two thumbs: while an arrow is held the car goes its way, the one pressed last winning; it
        // stops only when neither is held, so rolling from one arrow onto the other never stalls it.
        const auto moveLeft = bindAction(player, "MoveLeft");
        const auto moveRight = bindAction(player, "MoveRight");
        const auto stop = bindAction(player, "SetVelocityZero");
        const auto releaseTo = [stop](Handle<Button> other, std::function<void()> otherWay) {
            return [other, otherWay, stop] {
                const Button* b = other.get();
                if (b && b->pressed)
                    otherWay();
                else
                    stop();
            };
        };
        left->onPress.push_back(moveLeft);
        left->onRelease.push_back(releaseTo(right, moveRight));
        right->onPress.push_back(moveRight);
        right->onRelease.push_back(releaseTo(left, moveLeft));
    }

    // Pause panel.
    Entity* paused = overlay(s, "PausedPanel", safe, 760);
    gui->PausedPanel = paused;
    gui->PausedText = text(s, "PausedText", paused, "PAUSED", 120, kCenter, {0, 190}, {800, 160});
    onClick(button(s, "ResumeButton", paused, "RESUME", kCenter, {0, -20}, {620, 150}, kAccent), gui,
            "Unpause");
    onClick(button(s, "PausedMenuButton", paused, "MAIN MENU", kCenter, {0, -210}, {620, 150}), gui,
            "ReturnToMainMenu");
    paused->setActive(false);

    // Game-over panel. The title is PickupText, which stays visible above it.
    Entity* over = overlay(s, "GameOverPanel", safe, 1080);
    gui->GameOverPanel = over;
    // Shown on the crash frame, it lets the crash be seen before it slides up over the road.
    auto* arrival = over->addComponent<PanelArrival>();
    if (Entity* dim = s.find("GameOverPanelDim")) arrival->backdrop = dim->getComponent<Image>();
    Image* trophy = image(s, "HighScoreTrophyImage", over, "trophy", kCenter, {0, 360}, {190, 190});
    trophy->entity().setActive(false);
    gui->HighScoreTrophyImage = trophy;
    gui->FSLabelText = text(s, "FSLabelText", over, "SCORE", 56, kCenter, {0, 220}, {700, 80});
    gui->FinalScoreText = text(s, "FinalScoreText", over, "0", 150, kCenter, {0, 100}, {800, 180});
    Text* adLine =
        text(s, "AdCounterText", over, "", 36, kCenter, {0, -40}, {860, 70}, Color{0.8f, 0.85f, 1, 1});
    adLine->entity().setActive(false);
    gui->AdCounterText = adLine;
    onClick(button(s, "ReplayButton", over, "REPLAY", kCenter, {0, -200}, {620, 150}, kAccent), gui,
            "Replay");
    onClick(button(s, "GameOverMenuButton", over, "MAIN MENU", kCenter, {0, -390}, {620, 150}), gui,
            "ReturnToMainMenuWithAds");
    // What the run was worth, in lines under the buttons; the card reaches down to hold every line.
    PanelLines lines{s, over};
    auto* worth = s.createEntity("RunWorth")->addComponent<RunWorth>();
    worth->panel = over;
    worth->pointsText = lines.add("RunTotalityText", 44, Color{1, 0.86f, 0.3f, 1});
    worth->nextCarText = lines.add("NextCarText", 36, Color{0.8f, 0.85f, 1, 1});
    Text* counting = text(s, "RunCountingText", over, "", 44, kCenter, {400, PanelLines::kFirstY}, {90, 60},
                          Color{1, 0.86f, 0.3f, 0.8f}, TextAlign::Left);
    counting->entity().setActive(false);
    worth->countingText = counting;
    lines.fitCard();
    over->setActive(false);

    // Score and multiplier label stay visible in every state.
    gui->ScoreText = text(s, "ScoreText", safe, "0", 120, kTop, {0, -140}, {700, 160});
    gui->PickupText = text(s, "PickupText", safe, "", 88, kTop, {0, -252}, {900, 110});

    // The plates follow what they back; made after the HUD's own components, so in the same frame.
    auto* backing = s.createEntity("HUDBacking")->addComponent<BackingPlates>();
    backing->plates = {
        {scorePlate, &gui->ScoreText->entity(), gui->ScoreText.get(), 200, 110},
        {pickupPlate, &gui->PickupText->entity(), gui->PickupText.get(), 150, 50},
        {barPlate, &pickupBar->entity(), {}, 0, 0},
        {shieldPlate, &shieldBar->entity(), {}, 0, 0},
        {rocketPlate, &rocketIcon->entity(), {}, 0, 0},
    };

    // Unlock notification: shown by the run's controller, slid in and out by its own component.
    Image* note = image(s, "NotificationBox", safe, "notification", kTop, {0, 200}, {920, 180});
    text(s, "NotificationText", &note->entity(), "NEW CAR UNLOCKED! VISIT THE GARAGE", 40, kCenter, {0, 0},
         {860, 120});
    note->entity().addComponent<NotificationSlide>();
    gui->carUnlockedNotifAnim = note->entity().addComponent<Animator>();
    note->entity().setActive(false);
    gui->NotificationBox = note;

    // Shown while "mainmenu" loads; drawn above everything.
    Entity* wait = panel(s, "PleaseWaitPanel", root, Color{0, 0, 0, 0.8f}, 0, "");
    text(s, "PleaseWaitText", wait, "PLEASE WAIT...", 72, kCenter, {0, 0}, {900, 120});
    wait->setActive(false);
    gui->PleaseWaitPanel = wait;

    if (Entity* line = s.find("ScoreDetector")) gui->ScoreDetector = line;
}

}  // namespace vel
