/*
 * Drives all the garage's cars through one table, kFields, whose rows line up with kCars, so a
 * single slot number finds a car's widgets, catalogue data and sprite. InitGarage sets the order:
 * it fetches the Image to draw into, fills the sliders from GameData::allTotality, then has
 * CheckUnlockedCars pick the stored car again and hold the slider values against the thresholds.
 * Button presses and that stored pick both end in pickCar, which writes playercarpref;
 * SetActiveCarOnTop reads the same preference to reorder the row.
 */
#include "frontend/garage_ui_manager.h"

#include <string>

#include "state/audio_manager.h"
#include "state/game_assets.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/prefs.h"

namespace vel {

using G = GarageUIManager;

// A row's position is its slot: the numbers passed to pickCar, the rows of kCars and the sprites
// all follow it, so a car that is added or moved here has to change in those places too. The
// entries are pointers to members, resolved with this->*, so one static table serves whichever
// instance uses it. Stock's two nulls are why loops over sliders and progress labels start at 1:
// going through a null member pointer is undefined behaviour.
const std::array<G::CarFields, kCarCount> G::kFields{{
    {&G::StockCarPanel, &G::stockButtonText, &G::stockEquipButton, nullptr, nullptr, &G::StockCarPicked},
    {&G::BlueCarPanel, &G::blueCarButtonText, &G::blueEquipButton, &G::blueCarProgressText, &G::blueCarSlider,
     &G::BlueCarPicked},
    {&G::LuckyCarPanel, &G::luckyCarButtonText, &G::luckyEquipButton, &G::luckyCarProgressText,
     &G::luckyCarSlider, &G::LuckyCarPicked},
    {&G::PunkCarPanel, &G::punkCarButtonText, &G::punkEquipButton, &G::punkCarProgressText, &G::punkCarSlider,
     &G::PunkCarPicked},
    {&G::GoldenCarPanel, &G::goldenCarButtonText, &G::goldenEquipButton, &G::goldenCarProgressText,
     &G::goldenCarSlider, &G::GoldenCarPicked},
    {&G::ArmoredCarPanel, &G::armoredCarButtonText, &G::armoredEquipButton, &G::armoredCarProgressText,
     &G::armoredCarSlider, &G::ArmoredCarPicked},
    {&G::PhantomCarPanel, &G::phantomCarButtonText, &G::phantomEquipButton, &G::phantomCarProgressText,
     &G::phantomCarSlider, &G::PhantomCarPicked},
    {&G::ChalkyCarPanel, &G::chalkyCarButtonText, &G::chalkyEquipButton, &G::chalkyCarProgressText,
     &G::chalkyCarSlider, &G::ChalkyCarPicked},
    {&G::NeonCarPanel, &G::neonCarButtonText, &G::neonEquipButton, &G::neonCarProgressText, &G::neonCarSlider,
     &G::NeonCarPicked},
    {&G::CrossCarPanel, &G::crossCarButtonText, &G::crossEquipButton, &G::crossCarProgressText,
     &G::crossCarSlider, &G::CrossCarPicked},
    {&G::TriCarPanel, &G::triCarButtonText, &G::triEquipButton, &G::triCarProgressText, &G::triCarSlider,
     &G::TriCarPicked},
    {&G::CincoCarPanel, &G::cincoCarButtonText, &G::cincoEquipButton, &G::cincoCarProgressText,
     &G::cincoCarSlider, &G::CincoCarPicked},
    {&G::NavyCarPanel, &G::navyCarButtonText, &G::navyEquipButton, &G::navyCarProgressText, &G::navyCarSlider,
     &G::NavyCarPicked},
    {&G::MidnightCarPanel, &G::midnightCarButtonText, &G::midnightEquipButton, &G::midnightCarProgressText,
     &G::midnightCarSlider, &G::MidnightCarPicked},
    {&G::RainbowCarPanel, &G::rainbowCarButtonText, &G::rainbowEquipButton, &G::rainbowCarProgressText,
     &G::rainbowCarSlider, &G::RainbowCarPicked},
    {&G::BlazeCarPanel, &G::blazeCarButtonText, &G::blazeEquipButton, &G::blazeCarProgressText,
     &G::blazeCarSlider, &G::BlazeCarPicked},
    {&G::InvisibleCarPanel, &G::inviCarButtonText, &G::inviEquipButton, &G::inviCarProgressText,
     &G::inviCarSlider, &G::InviCarPicked},
    {&G::CamoCarPanel, &G::camoCarButtonText, &G::camoEquipButton, &G::camoCarProgressText, &G::camoCarSlider,
     &G::CamoCarPicked},
}};

// The first and third steps prepare the last: CheckUnlockedCars draws the picked car through
// activeCarRenderer and reads the Totality back from the sliders. GameData::allTotality is used as
// it stands; MenuUIManager::InitData is what loads it from the preferences.
void GarageUIManager::InitGarage() {
    activeCarRenderer = activeCarSprite->getComponent<Image>();
    totalityTotalText->text = std::to_string(GameData::allTotality);
    UpdateCarSliderValue();
    CheckUnlockedCars();
}

// The sliders get the Totality itself, not a fraction of the threshold, because CheckUnlockedCars
// compares their value with the threshold directly.
void GarageUIManager::UpdateCarSliderValue() {
    const float value = static_cast<float>(GameData::allTotality);
    for (int i = 1; i < kCarCount; ++i) (this->*kFields[static_cast<size_t>(i)].slider)->setValue(value);
    const std::string totality = std::to_string(GameData::allTotality);
    for (int i = 1; i < kCarCount; ++i) {
        const auto slot = static_cast<size_t>(i);
        (this->*kFields[slot].progressText)->text = totality + kCars[slot].labelSuffix;
    }
}

// Applies the stored selection by running that car's own pick action, so a refresh of the garage
// also plays the pick sound and writes the preference again. A negative slot picks nothing and
// leaves the button marks as they are. The loop only ever unlocks: a car below its threshold keeps
// the active states it already has, and if no car passes, cars_unlocked is not written.
void GarageUIManager::CheckUnlockedCars() {
    const int selected = carSlotForIndex(prefGet(keys::playercarpref));
    if (selected >= 0) (this->*kFields[static_cast<size_t>(selected)].pick)();
    // Every car is tested on its own; each passing test writes, so the highest unlocked car's count stays.
    for (int i = 1; i < kCarCount; ++i) {
        const auto slot = static_cast<size_t>(i);
        const CarFields& f = kFields[slot];
        const double value = static_cast<double>((this->*f.slider)->value());
        // Reaching the threshold is enough: for a threshold of 500, a value of 500 unlocks the car
        // and 499 does not.
        if (value >= static_cast<double>(kCars[slot].threshold)) {
            (this->*f.progressText)->entity().setActive(false);
            (this->*f.slider)->entity().setActive(false);
            (this->*f.equipButton)->entity().setActive(true);
            prefSet(keys::cars_unlocked, kCars[slot].unlockCount);
        }
    }
}

// `slot` must lie in 0 to kCarCount - 1, since it indexes both tables unchecked. The two resets
// touch every car, the picked one included, so they have to run before the green colour and "IN
// USE" are set or they would wipe them.
void GarageUIManager::pickCar(int slot) {
    const auto s = static_cast<size_t>(slot);
    if (Image* shown = activeCarRenderer.get())
        shown->sprite = GameAssets::Instance().spriteAt(slot);  // set by InitGarage
    AudioManager::Instance().useCar->play();
    ResetButtonColortoWhite();
    ResetButtonLabelToUse();
    if (Image* img = (this->*kFields[s].equipButton)->entity().getComponent<Image>())
        img->color = Color::green();
    (this->*kFields[s].buttonText)->text = "IN USE";
    // What is stored is the catalogue index, not the slot; readers turn it back into a slot first.
    prefSet(keys::playercarpref, kCars[s].index);
}

// The colour sits on the Image beside each Button, and a button whose entity has no Image is
// skipped.
void GarageUIManager::ResetButtonColortoWhite() {
    for (const CarFields& f : kFields)
        if (Image* img = (this->*f.equipButton)->entity().getComponent<Image>())
            img->color = Color(GameData::transWhite);
}

void GarageUIManager::ResetButtonLabelToUse() {
    for (const CarFields& f : kFields) (this->*f.buttonText)->text = "USE";
}

// Works out the slot from the stored index by position, index 1 being slot 0. Index 5 gives slot
// 4, index 18 gives slot 17, and 0 or a negative index falls to Stock. An index above kCarCount
// leaves slot at -1 and the row keeps its order.
void GarageUIManager::SetActiveCarOnTop() {
    const int32_t index = prefGet(keys::playercarpref);
    int slot = -1;
    if (index <= 1)
        slot = 0;
    else if (index <= kCarCount)
        slot = index - 1;
    if (slot < 0) return;
    (this->*kFields[static_cast<size_t>(slot)].panel)->setAsFirstSibling();
}

void GarageUIManager::ResetScrollViewPos() {
    MainScrollRect->horizontalNormalizedPosition = 0;
}

// The per-car names come from kCars and the members from kFields, so a row out of step between the
// two would register one car's widget under another car's name.
void GarageUIManager::describe(Describer& d) {
    d.field("totalityTotalText", totalityTotalText);
    d.field("activeCarSprite", activeCarSprite);
    d.field("MainScrollRect", MainScrollRect);
    for (size_t i = 0; i < kFields.size(); ++i) d.field(kCars[i].panel, this->*kFields[i].panel);
    for (size_t i = 0; i < kFields.size(); ++i) d.field(kCars[i].buttonText, this->*kFields[i].buttonText);
    for (size_t i = 0; i < kFields.size(); ++i) d.field(kCars[i].equipButton, this->*kFields[i].equipButton);
    for (size_t i = 1; i < kFields.size(); ++i)
        d.field(kCars[i].progressText, this->*kFields[i].progressText);
    for (size_t i = 1; i < kFields.size(); ++i) d.field(kCars[i].slider, this->*kFields[i].slider);
    d.field("activeCarRenderer", activeCarRenderer);
    d.action("InitGarage", [this] { InitGarage(); });
    d.action("UpdateCarSliderValue", [this] { UpdateCarSliderValue(); });
    d.action("SetActiveCarOnTop", [this] { SetActiveCarOnTop(); });
    d.action("ResetScrollViewPos", [this] { ResetScrollViewPos(); });
    // `pick` is copied into the lambda, so each action keeps its own car after the loop variable
    // has moved on.
    for (size_t i = 0; i < kFields.size(); ++i)
        d.action(kCars[i].pickAction, [this, pick = kFields[i].pick] { (this->*pick)(); });
}

}  // namespace vel
