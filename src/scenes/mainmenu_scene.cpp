// The scene "mainmenu": the main panel with the selected car, the garage, statistics, credits and
// settings panels, the quit dialog, the rewarded-ad button and the safe-area layout.
// Entities are named like the component fields that refer to them.
#include <cctype>
#include <functional>
#include <string>

#include "ads/ad_manager.h"
#include "engine/actions.h"
#include "engine/entity.h"
#include "frontend/credits_ui_manager.h"
#include "frontend/daily_road_button.h"
#include "frontend/game_ver.h"
#include "frontend/garage_ui_manager.h"
#include "frontend/menu_ui_manager.h"
#include "frontend/message_fade.h"
#include "frontend/safe_area_detection.h"
#include "frontend/safe_area_panel.h"
#include "frontend/scroll_row.h"
#include "frontend/settings_ui_manager.h"
#include "frontend/stats_ui_manager.h"
#include "scenes/common.h"
#include "scenes/ui_kit.h"
#include "services/scene/backing_plates.h"
#include "services/scene/render.h"
#include "state/car_catalogue.h"
#include "state/game_assets.h"
#include "state/game_data.h"

namespace vel {
namespace {

using namespace ui;

// At 0.96 alpha this all but hides what lies behind the garage, statistics and credits, which
// replace the main panel. kDim, at 0.6, backs the overlays that leave their parent panel showing:
// settings, the quit dialog and the explanation cloud.
constexpr Color kBackdrop{0.03f, 0.04f, 0.08f, 0.96f};
constexpr Color kDim{0, 0, 0, 0.6f};
constexpr Color kCard{0.09f, 0.11f, 0.19f, 0.97f};
constexpr Color kGold{0.96f, 0.77f, 0.0f, 1};
constexpr Color kAdButton{0.55f, 0.36f, 0.0f, 1};
constexpr Color kDarkText{0.08f, 0.09f, 0.14f, 1};
constexpr Color kCaption{0.70f, 0.76f, 0.90f, 1};
constexpr Color kDaily{0.72f, 0.18f, 0.62f, 1};

// A full-screen panel with a child fitted to the safe area; the child holds the content.
Entity* fittedPanel(Scene& s, const std::string& name, Entity* parent, Color background,
                    const std::string& spriteName = "") {
    // The background belongs to the outer panel, so it also fills the strips outside the safe
    // area, while content added to the returned child stays inside them. The outer panel is the
    // one to show or hide, and a caller reaches it through parent() of the result.
    Entity* p = panel(s, name, parent, background, 0, spriteName);
    Entity* safe = panel(s, name + "SafeArea", p);
    safe->addComponent<SafeAreaPanel>();
    return safe;
}

// A button whose label is a child entity named `labelName`.
Button* labelledButton(Scene& s, const std::string& name, Entity* parent, const std::string& labelName,
                       const std::string& label, Vec2 anchor, Vec2 pos, Vec2 size, Color color, int fontSize,
                       Color labelColor = Color::white()) {
    // The button gets an empty label of its own and the real one is added as a child, because the
    // caller picks that child's entity name. buildCarPanel relies on this when it looks the label
    // up by car.buttonText.
    Button* b = button(s, name, parent, "", anchor, pos, size, color, fontSize);
    Entity* t = s.createEntity(labelName, &b->entity());
    // Anchors from corner to corner with zero offsets stretch the label over the whole button, so
    // it follows whatever size the button was given.
    layout(*t, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Text* txt = t->addComponent<Text>();
    txt->text = label;
    txt->fontSize = fontSize;
    txt->color = labelColor;
    return b;
}

// The back control of a sub-panel: does what the back key does there.
void backButton(Scene& s, const std::string& name, Entity* parent, MenuUIManager* menu, Entity* subPanel) {
    // The handles in menu are resolved with get() now, not at the tap. MainMenuPanel and
    // activeCarImage must therefore be set before any sub-panel is built, which is why
    // buildMainMenuScene makes the main panel and the car image first.
    Button* b = button(s, name, parent, "BACK", kTopLeft, {130, -110}, {210, 110}, kButton, 40);
    b->onClick.push_back(bindSetActive(subPanel, false));
    b->onClick.push_back(bindSetActive(menu->activeCarImage.get(), true));
    b->onClick.push_back(bindSetActive(menu->MainMenuPanel.get(), true));
}

// The control that opens a sub-panel from the main panel.
Button* openButton(Scene& s, const std::string& name, Entity* parent, const std::string& label, Vec2 pos,
                   MenuUIManager* menu, Entity* subPanel) {
    // The exact reverse of backButton; a change to one needs the same change in the other, or a
    // round trip leaves something hidden or showing. The car image needs its own switch because it
    // hangs under CarSafeArea, beside the main panel, and does not vanish with it. The button is
    // returned so that callers can append actions to follow these three.
    Button* b = button(s, name, parent, label, kBottom, pos, {480, 115}, kButton, 48);
    b->onClick.push_back(bindSetActive(menu->MainMenuPanel.get(), false));
    b->onClick.push_back(bindSetActive(menu->activeCarImage.get(), false));
    b->onClick.push_back(bindSetActive(subPanel, true));
    return b;
}

// A dimmed full-screen overlay with a card in the middle; returns the card.
Entity* overlayCard(Scene& s, const std::string& name, Entity* parent, Vec2 cardSize) {
    // The card ends up two levels below the panel that is shown and hidden: panel, its SafeArea
    // child, card. buildSettings and buildQuitDialog climb back with parent()->parent(), so
    // another level added here would make them toggle the wrong entity.
    Entity* safe = fittedPanel(s, name, parent, kDim);
    Image* card = image(s, name + "Card", safe, "panel", kCenter, {0, 0}, cardSize, kCard);
    return &card->entity();
}

void buildMainPanel(Scene& s, Entity* root, MenuUIManager* menu, AdManager* ads) {
    Entity* mainPanel = panel(s, "MainMenuPanel", root);
    // Set at once, since the back and open buttons built later read this handle while they are
    // being made.
    menu->MainMenuPanel = mainPanel;
    Entity* safe = panel(s, "MainMenuPanelSafeArea", mainPanel);
    safe->addComponent<SafeAreaPanel>();

    Image* logo = image(s, "MenuLogo", safe, "logo", kTop, {0, -230}, {760, 300});
    logo->preserveAspect = true;

    Image* totalityBadge = image(s, "TotalityBadge", safe, "panel", kTop, {0, -470}, {900, 120}, kCard);
    image(s, "TotalityStar", &totalityBadge->entity(), "star", kLeft, {70, 0}, {80, 80});
    text(s, "TotalityCaption", &totalityBadge->entity(), "TOTALITY POINTS", 40, kLeft, {330, 0}, {400, 80},
         kCaption, TextAlign::Left);
    menu->totalityTotalText = text(s, "totalityTotalText", &totalityBadge->entity(), "0", 56, kRight,
                                   {-200, 0}, {360, 90}, kGold, TextAlign::Right);

    Image* highBadge = image(s, "HighScoreBadge", safe, "panel", kTop, {0, -610}, {900, 120}, kCard);
    image(s, "HighScoreTrophy", &highBadge->entity(), "trophy", kLeft, {70, 0}, {80, 80});
    text(s, "HighScoreCaption", &highBadge->entity(), "HIGH SCORE", 40, kLeft, {330, 0}, {400, 80}, kCaption,
         TextAlign::Left);
    menu->highScoreText = text(s, "highScoreText", &highBadge->entity(), "0", 56, kRight, {-200, 0},
                               {360, 90}, Color::white(), TextAlign::Right);

    Button* play = button(s, "PlayButton", safe, "PLAY", kBottom, {0, 835}, {760, 150}, kAccent, 84);
    onClick(play, menu, "Play");

    // The road of the day, under PLAY; its label carries the day's best.
    Button* daily =
        button(s, "DailyRoadButton", safe, "DAILY ROAD", kBottom, {0, 680}, {760, 110}, kDaily, 44);
    auto* dailyRoad = daily->entity().addComponent<DailyRoadButton>();
    // The button's own label is fetched by entity name, the button's name plus "Text". Renaming
    // the button means changing this string too, as the result of find is used without a null
    // check.
    dailyRoad->DailyRoadButtonText = s.find("DailyRoadButtonText")->getComponent<Text>();
    onClick(daily, dailyRoad, "DailyRoad");

    // Rewarded video: the button disables itself for a while after each use.
    Button* ad = button(s, "RewardedAdButton", safe, "WATCH AD  +250 TOTALITY", kBottom, {0, 210}, {800, 120},
                        kAdButton, 40);
    // Both actions hang on the same tap and are added in the order they should run: the video is
    // requested first, then the button is disabled. buildMainMenuScene sets the manager's
    // buttonDisableTime to 5.
    onClick(ad, ads, "ShowRewardedVideo");
    onClick(ad, ads, "DisableAdButton");
    ads->RewardedAdButton = ad;
    // The ad's message lies over the road art: a plate behind it, shown with it.
    Image* messagePlate = image(s, "RewardedAdMessagePlate", safe, "panel", kBottom, {0, 310}, {700, 76},
                                Color{0.03f, 0.03f, 0.09f, 0.85f});
    // The plate takes no touches, so it cannot swallow a tap meant for a neighbour. It is a tight
    // fit: 76 high around y = 310 it spans 272 to 348, between the ad button's top edge at 270 and
    // the lower edge of SETTINGS and CREDITS at 352.5.
    messagePlate->raycastTarget = false;
    messagePlate->entity().setActive(false);
    // Created after the plate under the same parent, so that the text is drawn over it. Both start
    // hidden.
    Text* message = text(s, "RewardedAdMessageText", safe, "", 38, kBottom, {0, 310}, {1000, 70});
    // It says its piece and goes after a few seconds, the plate with it.
    message->entity().addComponent<MessageFade>()->plate = messagePlate;
    message->entity().setActive(false);
    menu->RewardedAdMessageText = message;
    s.createEntity("RewardedAdMessageBacking")->addComponent<BackingPlates>()->plates = {
        {messagePlate, &message->entity(), message, 300, 70}};

    text(s, "VersionText", safe, "", 30, kBottomLeft, {230, 70}, {420, 50}, Color{1, 1, 1, 0.6f},
         TextAlign::Left)
        ->entity()
        .addComponent<GameVer>();
    Button* social = button(s, "SocialPageButton", safe, "FOLLOW US", kBottomRight, {-170, 70}, {280, 90},
                            Color{0.23f, 0.35f, 0.60f, 1}, 34);
    onClick(social, menu, "OpenFacebookPage");
}

// The menu's buttons that open the sub-panels; built once the panels exist.
void buildMenuButtons(Scene& s, MenuUIManager* menu, GarageUIManager* garage, StatsUIManager* stats,
                      Entity* settingsPanel) {
    // Needs the main panel for this lookup, and the garage, statistics and credits panels for the
    // handles passed to openButton below. Those handles are read at build time; called any
    // earlier, the buttons would be bound to null panels.
    Entity* safe = s.find("MainMenuPanelSafeArea");
    Button* g = openButton(s, "GarageButton", safe, "GARAGE", {-270, 545}, menu, menu->GaragePanel.get());
    // These three come after openButton's own actions, so they are queued behind the one that
    // shows the garage. Each visit thus sets the garage up anew instead of showing what the last
    // visit left.
    onClick(g, garage, "InitGarage");
    onClick(g, garage, "SetActiveCarOnTop");
    onClick(g, garage, "ResetScrollViewPos");
    Button* st = openButton(s, "StatsButton", safe, "STATISTICS", {270, 545}, menu, menu->StatsPanel.get());
    onClick(st, stats, "InitStats");
    openButton(s, "CreditsButton", safe, "CREDITS", {270, 410}, menu, menu->CreditsPanel.get());
    // A plain button instead of openButton, because settings are an overlay: the main panel and
    // the car stay visible under the dimming. DONE accordingly hides the overlay and has nothing
    // to bring back.
    Button* set =
        button(s, "SettingsButton", safe, "SETTINGS", kBottom, {-270, 410}, {480, 115}, kButton, 48);
    onClickShow(set, settingsPanel, true);
}

void buildCarPanel(Scene& s, Entity* content, MenuUIManager* menu, GarageUIManager* garage, size_t slot) {
    // Two tables drive the panel: kCars supplies the names, sprites and threshold, and kFields the
    // GarageUIManager members that receive the widgets, through garage->*f.member. Both are
    // indexed by slot, so they must list the cars in the same order; otherwise one car's button
    // would be stored as another's.
    const CarInfo& car = kCars[slot];
    const GarageUIManager::CarFields& f = GarageUIManager::kFields[slot];

    // Every card is created with the same anchor and position; the spacing of the row is not
    // decided here. At 720 high the cards leave 20 units above and below within the 760-high
    // scroll view.
    Image* card = image(s, car.panel, content, "panel", kLeft, {0, 0}, {600, 720}, kCard);
    Entity* p = &card->entity();
    garage->*f.panel = p;

    std::string title = car.name;
    // The cast to unsigned char is required: std::toupper has undefined behaviour for a negative
    // value, which a plain char can hold for any non-ASCII letter. It works byte by byte, so it
    // suits single-byte names.
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text(s, std::string(car.name) + "CarName", p, title, 52, kTop, {0, -60}, {560, 80});
    Image* carImage =
        image(s, std::string(car.name) + "CarImage", p, car.sprite, kCenter, {0, 60}, {170, 340});
    carImage->preserveAspect = true;

    Button* equip = labelledButton(s, car.equipButton, p, car.buttonText, "USE", kBottom, {0, 120},
                                   {420, 120}, Color(GameData::transWhite), 48, kDarkText);
    // The pick has to come before GetCarSprite, which is there to pass the new choice on to the
    // main panel.
    onClick(equip, garage, car.pickAction);
    onClick(equip, menu, "GetCarSprite");  // the main panel shows the new car too
    garage->*f.equipButton = equip;
    // Finds the label that labelledButton has just created. Each car therefore needs a buttonText
    // name used nowhere else in the scene, or the lookup could return another car's label.
    garage->*f.buttonText = s.find(car.buttonText)->getComponent<Text>();
    // Leaving here keeps the stock car's USE button active and its slider and progressText members
    // unset, so code that walks all the cars has to treat slot 0 apart.
    if (slot == 0) return;  // the stock car is always available

    // Locked until the Totality reaches the threshold: the bar fills up to it.
    equip->entity().setActive(false);
    // The slider's range is the threshold itself, so it can be fed the Totality directly: at half
    // the threshold the bar is half full. A float holds whole numbers exactly up to 16,777,216,
    // far finer than a bar 480 units wide can show.
    Slider* bar =
        slider(s, car.slider, p, 0, static_cast<float>(car.threshold), kBottom, {0, 190}, {480, 40});
    bar->fillColor = kGold;
    // As a child of the bar, the lock disappears together with it. Its offset puts it on the
    // middle of the car's picture: 190 + 230 = 420 units above the card's bottom edge, and the
    // picture's middle is at 720 / 2 + 60 = 420.
    image(s, std::string(car.name) + "CarLock", &bar->entity(), "lock", kCenter, {0, 230}, {140, 140});
    garage->*f.slider = bar;
    // This line takes the place of the USE button: it spans 80 to 140 above the card's bottom edge
    // and the button 60 to 180. Only one of them may be visible at a time, so unlocking a car
    // means hiding this and the bar as well as showing the button.
    garage->*f.progressText =
        text(s, car.progressText, p, std::string("0") + car.labelSuffix, 40, kBottom, {0, 110}, {560, 60});
}

Entity* buildGarage(Scene& s, Entity* root, MenuUIManager* menu, GarageUIManager* garage) {
    Entity* garagePanel = panel(s, "GaragePanel", root, kBackdrop, 0, "");
    menu->GaragePanel = garagePanel;
    Entity* safe = panel(s, "GaragePanelSafeArea", garagePanel);
    safe->addComponent<SafeAreaPanel>();

    backButton(s, "GarageBackButton", safe, menu, garagePanel);
    text(s, "GarageTitle", safe, "GARAGE", 90, kTop, {0, -110}, {600, 120});
    image(s, "GarageTotalityStar", safe, "star", kTop, {-230, -240}, {70, 70});
    // The main panel has an entity of the same name, so a lookup by "totalityTotalText" would be
    // ambiguous. Each manager keeps the handle returned by text() instead.
    garage->totalityTotalText =
        text(s, "totalityTotalText", safe, "0", 60, kTop, {60, -240}, {460, 90}, kGold, TextAlign::Left);

    Image* big = image(s, "activeCarSprite", safe, "stockCarSprite", kTop, {0, -590}, {250, 500});
    big->preserveAspect = true;
    garage->activeCarSprite = &big->entity();

    // As wide as 1.8 cards of 600 units, so the neighbouring card is partly in view, and the hint
    // below the row tells the player to swipe.
    Entity* view = node(s, "MainScrollRect", safe, kBottom, {0, 530}, {1080, 760});
    ScrollRect* scroll = view->addComponent<ScrollRect>();
    view->addComponent<ScrollRow>();
    Entity* content = s.createEntity("MainScrollContent", view);
    scroll->content = content;
    garage->MainScrollRect = scroll;
    for (size_t i = 0; i < kCars.size(); ++i) buildCarPanel(s, content, menu, garage, i);

    text(s, "GarageHint", safe, "SWIPE TO SEE EVERY CAR", 36, kBottom, {0, 90}, {900, 60}, kCaption);
    garagePanel->setActive(false);
    return garagePanel;
}

void buildStats(Scene& s, Entity* root, MenuUIManager* menu, StatsUIManager* stats) {
    Entity* statsPanel = panel(s, "StatsPanel", root, kBackdrop, 0, "");
    menu->StatsPanel = statsPanel;
    Entity* safe = panel(s, "StatsPanelSafeArea", statsPanel);
    safe->addComponent<SafeAreaPanel>();
    backButton(s, "StatsBackButton", safe, menu, statsPanel);
    text(s, "StatsTitle", safe, "STATISTICS", 84, kTop, {0, -110}, {700, 120});

    Image* badge = image(s, "StatsTotalityBadge", safe, "panel", kTop, {0, -250}, {940, 110}, kCard);
    image(s, "StatsTotalityStar", &badge->entity(), "star", kLeft, {65, 0}, {74, 74});
    text(s, "StatsTotalityCaption", &badge->entity(), "TOTALITY POINTS", 40, kLeft, {330, 0}, {400, 80},
         kCaption, TextAlign::Left);
    stats->totalityText = text(s, "totalityText", &badge->entity(), "0", 56, kRight, {-200, 0}, {360, 90},
                               kGold, TextAlign::Right);

    // Each row ties a caption to the StatsUIManager member that will hold its value label, so a
    // new statistic needs one more entry here and no change to the loop. The name becomes the
    // label's entity name, and with "Caption" added, that of the caption.
    struct Row {
        const char* caption;
        Handle<Text> StatsUIManager::*label;
        const char* name;
    };
    const Row rows[] = {
        {"GAMES PLAYED", &StatsUIManager::gamesPlayed, "gamesPlayed"},
        {"HIGH SCORE", &StatsUIManager::highScore, "highScore"},
        {"TOTAL SCORE", &StatsUIManager::totalScore, "totalScore"},
        {"CARS UNLOCKED", &StatsUIManager::carsUnlocked, "carsUnlocked"},
        {"CAR CRASHES", &StatsUIManager::carCrashes, "carCrashes"},
        {"POLICE CARS PASSED", &StatsUIManager::ttlPolice, "ttlPolice"},
        {"AMBULANCES PASSED", &StatsUIManager::ttlAmblnc, "ttlAmblnc"},
        {"ROCKETS FIRED", &StatsUIManager::ttlrFired, "ttlrFired"},
        {"CARS DESTROYED", &StatsUIManager::ttlcDestroyed, "ttlcDestroyed"},
        {"ROCKET ACCURACY", &StatsUIManager::RAccuracyText, "RAccuracyText"},
        {"X2 PICKUPS", &StatsUIManager::ttlX2, "ttlX2"},
        {"X3 PICKUPS", &StatsUIManager::ttlX3, "ttlX3"},
        {"X5 CARS", &StatsUIManager::ttlX5, "ttlX5"},
        {"SHIELD PICKUPS", &StatsUIManager::ttlshield, "ttlshield"},
        {"ROCKET PICKUPS", &StatsUIManager::ttlrocket, "ttlrocket"},
        {"ADS WATCHED", &StatsUIManager::TTAdsWatchedText, "TTAdsWatchedText"},
        {"TOTALITY FROM ADS", &StatsUIManager::TotalityFromAdsText, "TotalityFromAdsText"},
    };
    // Rows run down from the top edge while the button below is anchored to the bottom one, so the
    // height of the safe area decides whether they meet. The 17th row is centred at -380 - 16 * 74
    // = -1564 and ends at -1596; the button's top edge is 185 above the bottom. They stay apart
    // from a height of 1781 upwards, and each further row adds 74.
    float y = -380;
    for (const Row& r : rows) {
        text(s, std::string(r.name) + "Caption", safe, r.caption, 38, kTopLeft, {330, y}, {540, 64}, kCaption,
             TextAlign::Left);
        stats->*r.label =
            text(s, r.name, safe, "0", 42, kTopRight, {-250, y}, {380, 64}, Color::white(), TextAlign::Right);
        y -= 74;
    }

    Button* about = button(s, "AboutTotalityButton", safe, "WHAT ARE TOTALITY POINTS?", kBottom, {0, 130},
                           {860, 110}, kButton, 38);
    onClick(about, stats, "AboutTotalityPoints");

    // The explanation cloud: a tap anywhere dismisses it.
    Entity* cloudSafe = fittedPanel(s, "dismissCloudButton", statsPanel, kDim);
    // The Button goes on the outer panel, not the fitted child, so that taps beyond the safe area
    // count too. Being a child of the statistics panel, the cloud also goes out of sight when that
    // panel is closed.
    Entity* cloudEntity = cloudSafe->parent();
    Button* dismiss = cloudEntity->addComponent<Button>();
    onClick(dismiss, stats, "DismissAboutCloud");
    // The cloud's body sits above its tail: the text keeps to the upper middle.
    Image* cloud = image(s, "AboutCloud", cloudSafe, "cloud", kCenter, {0, 60}, {1020, 680});
    Entity* c = &cloud->entity();
    const char* lines[] = {"TOTALITY POINTS",           "Everything you do adds up:",
                           "games, scores, crashes,",   "cars passed and destroyed,",
                           "pickups, rockets and ads.", "Collect them to unlock",
                           "new cars in the garage!"};
    // The heading is followed by a wider step, 70 instead of 54. The seventh line lands at 200 -
    // 70 - 5 * 54 = -140 and ends at -168, which leaves the lowest 172 units of the 680-high cloud
    // for its tail.
    float ly = 200;
    int i = 0;
    for (const char* line : lines) {
        text(s, "AboutCloudLine" + std::to_string(i), c, line, i == 0 ? 50 : 38, kCenter, {0, ly}, {820, 56},
             i == 0 ? Color{0.55f, 0.30f, 0.0f, 1} : kDarkText);
        ly -= i == 0 ? 70 : 54;
        ++i;
    }
    text(s, "AboutCloudHint", cloudSafe, "TAP TO CLOSE", 36, kCenter, {0, -360}, {600, 60});
    cloudEntity->setActive(false);
    // One entity, two views of it: the statistics manager holds the entity, to show and hide it,
    // and the menu holds its Button.
    stats->dismissCloudButton = cloudEntity;
    menu->dismissCloudButton = dismiss;

    statsPanel->setActive(false);
}

void buildCredits(Scene& s, Entity* root, MenuUIManager* menu) {
    Entity* credits = panel(s, "CreditsPanel", root, kBackdrop, 0, "");
    credits->addComponent<CreditsUIManager>();
    menu->CreditsPanel = credits;
    Entity* safe = panel(s, "CreditsPanelSafeArea", credits);
    safe->addComponent<SafeAreaPanel>();
    backButton(s, "CreditsBackButton", safe, menu, credits);
    text(s, "CreditsTitle", safe, "CREDITS", 84, kTop, {0, -110}, {700, 120});
    Image* logo = image(s, "CreditsLogo", safe, "logo", kTop, {0, -360}, {640, 250});
    logo->preserveAspect = true;
    struct Line {
        const char* text;
        bool heading;
    };
    const Line lines[] = {{"A portrait arcade driving game", false},
                          {"", false},
                          {"GAME DESIGN AND CODE", true},
                          {"The VELMORA team", false},
                          {"", false},
                          {"ART, MUSIC AND SOUND", true},
                          {"The VELMORA team", false},
                          {"", false},
                          {"BUILT WITH", true},
                          {"SDL2 and Box2D", false},
                          {"", false},
                          {"THANK YOU FOR PLAYING!", true}};
    float y = -560;
    int i = 0;
    for (const Line& line : lines) {
        text(s, "CreditsLine" + std::to_string(i++), safe, line.text, line.heading ? 44 : 40, kTop, {0, y},
             {960, 64}, line.heading ? kGold : Color::white());
        y -= 80;
    }
    credits->setActive(false);
}

Entity* buildSettings(Scene& s, Entity* root) {
    Entity* card = overlayCard(s, "SettingsPanel", root, {940, 1480});
    // Up past the SafeArea child to the full-screen panel, so that hiding it removes the dimming
    // along with the card.
    Entity* settingsPanel = card->parent()->parent();
    // The manager has an entity of its own, outside the panel, so it stays active while the panel
    // is hidden.
    Entity* settingsEntity = s.createEntity("SettingsUIManager");
    SettingsUIManager* settings = settingsEntity->addComponent<SettingsUIManager>();

    text(s, "SettingsTitle", card, "SETTINGS", 80, kTop, {0, -100}, {700, 110});
    text(s, "ControlsCaption", card, "CONTROLS", 42, kTop, {0, -230}, {700, 60}, kCaption);
    struct Preset {
        const char* name;
        const char* label;
        float x;
        Handle<Button> SettingsUIManager::*field;
        const char* action;
    };
    // Three buttons 260 wide, 290 apart, leave gaps of 30 between them and 50 to either edge of
    // the 940-wide card; a fourth preset would not fit in this row at that size.
    const Preset presets[] = {
        {"controlSensorButton", "TILT", -290, &SettingsUIManager::controlSensorButton, "ControlSensorTap"},
        {"controlButtonsButton", "BUTTONS", 0, &SettingsUIManager::controlButtonsButton, "ControlButtonsTap"},
        {"controlTouchButton", "TOUCH", 290, &SettingsUIManager::controlTouchButton, "ControlTouchTap"},
    };
    for (const Preset& p : presets) {
        Button* b = labelledButton(s, p.name, card, std::string(p.name) + "Text", p.label, kTop, {p.x, -360},
                                   {260, 140}, Color(GameData::transWhite), 40, kDarkText);
        Shadow* shadow = b->entity().addComponent<Shadow>();
        shadow->effectColor = Color(GameData::shadowOrange);
        shadow->effectDistance = {8, -8};
        onClick(b, settings, p.action);
        settings->*p.field = b;
    }

    text(s, "SoundCaption", card, "SOUND", 42, kTop, {0, -530}, {700, 60}, kCaption);
    Button* sound = iconButton(s, "soundImage", card, "soundOn", kTop, {0, -660}, {150, 150});
    onClick(sound, settings, "SoundToggle");
    settings->soundImage = sound->entity().getComponent<Image>();
    settings->soundOn = sprite("soundOn");
    settings->soundOff = sprite("soundOff");

    // Switches: a box with a checkmark, the caption beside it; the tutorial flag, reduced motion and
    // vibration, one row each.
    auto switchRow = [&](const std::string& name, const char* caption, float y) {
        // The box and its checkmark have no sprite name and are told apart by colour alone. The
        // checkmark is a child that starts hidden and is handed to the Toggle, and the Toggle is
        // returned so that each row can attach its own handler.
        Image* box = image(s, name, card, "", kTop, {-250, y}, {110, 110}, Color{1, 1, 1, 0.9f});
        Toggle* toggle = box->entity().addComponent<Toggle>();
        thumbArea(s, box->entity());
        Image* check = image(s, name + "Checkmark", &box->entity(), "", kCenter, {0, 0}, {70, 70},
                             Color{0.1f, 0.8f, 0.2f, 1});
        check->entity().setActive(false);
        toggle->checkmark = &check->entity();
        text(s, name + "Caption", card, caption, 44, kTop, {90, y}, {480, 80}, Color::white(),
             TextAlign::Left);
        return toggle;
    };
    std::function<void()> flip = bindAction(settings, "ToggleTutorialSequence");
    // This handler drops the switch's new value and calls an action without arguments that flips
    // the tutorial flag. The two rows below pass the new state on, so repeating a call there does
    // no harm, whereas here each extra call would flip the flag again.
    switchRow("TutorialToggle", "SHOW TUTORIAL", -850)->onValueChanged.push_back([flip](bool) { flip(); });
    Toggle* motion = switchRow("reducedMotionToggle", "REDUCE MOTION", -990);
    // The lambda keeps a plain pointer to the settings component, so that component must live as
    // long as the switch does; both belong to this scene.
    motion->onValueChanged.push_back([settings](bool on) { settings->ReducedMotionChanged(on); });
    settings->reducedMotionToggle = motion;
    Toggle* vibration = switchRow("vibrationToggle", "VIBRATION", -1130);
    vibration->onValueChanged.push_back([settings](bool on) { settings->VibrationChanged(on); });
    settings->vibrationToggle = vibration;

    Button* done = button(s, "SettingsCloseButton", card, "DONE", kBottom, {0, 110}, {500, 130}, kAccent, 50);
    onClickShow(done, settingsPanel, false);
    settingsPanel->setActive(false);
    return settingsPanel;
}

void buildQuitDialog(Scene& s, Entity* root, MenuUIManager* menu) {
    // Sized to the question and the two answers, with no empty band between them.
    Entity* card = overlayCard(s, "quitDialog", root, {860, 420});
    // The menu is given the full-screen panel, not the card, so that showing or hiding the dialog
    // includes its dimming.
    Entity* dialog = card->parent()->parent();
    text(s, "QuitText", card, "QUIT VELMORA?", 70, kTop, {0, -105}, {800, 100});
    onClick(button(s, "QuitYesButton", card, "YES", kBottom, {-200, 115}, {320, 130},
                   Color{0.75f, 0.15f, 0.15f, 1}, 52),
            menu, "ConfirmExit");
    onClick(button(s, "QuitNoButton", card, "NO", kBottom, {200, 115}, {320, 130}, kAccent, 52), menu,
            "HideQuitDialog");
    dialog->setActive(false);
    menu->quitDialog = dialog;
}

}  // namespace

// The order matters throughout. Managers come before the widgets, whose taps are bound to them.
// The main panel and car image come before the sub-panels, whose back buttons read their handles,
// and the sub-panels before buildMenuButtons, which reads theirs. Under the canvas, order of
// creation is also drawing order: the background first, the quit dialog last and so on top.
void buildMainMenuScene(Scene& s) {
    Entity* music = buildMusic(s);
    buildAudioManager(s);
    s.createEntity("GameAssets")->addComponent<GameAssets>()->assignDefaultSprites();
    // Made ahead of the fitted panels, as in the HUD, so that a change of the safe area is noticed
    // before the rest of the frame lays itself out.
    s.createEntity("SafeAreaDetection")->addComponent<SafeAreaDetection>();

    MenuUIManager* menu = s.createEntity("MenuUIManager")->addComponent<MenuUIManager>();
    menu->gameMusic = music;
    // On an active entity of its own, so that Instance finds it while the statistics panel is hidden.
    StatsUIManager* stats = s.createEntity("StatsUIManager")->addComponent<StatsUIManager>();
    GarageUIManager* garage = s.createEntity("GarageUIManager")->addComponent<GarageUIManager>();
    AdManager* ads = s.createEntity("AdManager")->addComponent<AdManager>();
    ads->buttonDisableTime = 5.0f;

    Entity* root = canvas(s, "MenuCanvas");
    panel(s, "MenuBackground", root, Color::white(), 0, "menu_bg");
    buildMainPanel(s, root, menu, ads);

    // The selected car, between the menu's badges and its buttons.
    Entity* carArea = panel(s, "CarSafeArea", root);
    carArea->addComponent<SafeAreaPanel>();
    // Centred at 1085 and 330 high, the car's lower edge is at 920, just 10 units above the top of
    // PLAY (835 + 75 = 910). Moving or enlarging either one needs a look at the other.
    Image* car = image(s, "activeCarImage", carArea, "stockCarSprite", kBottom, {0, 1085}, {170, 330});
    car->preserveAspect = true;
    menu->activeCarImage = &car->entity();

    buildGarage(s, root, menu, garage);
    buildStats(s, root, menu, stats);
    buildCredits(s, root, menu);
    Entity* settingsPanel = buildSettings(s, root);
    menu->SettingsPanel = settingsPanel;
    buildMenuButtons(s, menu, garage, stats, settingsPanel);
    buildRunScreen(s, root, menu);
    buildQuitDialog(s, root, menu);
}

}  // namespace vel
