// The garage: a row of 18 car panels. Locked cars show their progress towards the unlock threshold;
// unlocked ones an equip button. Picking a car shows it, marks its button and stores its index.
#pragma once

#include <array>

#include "engine/component.h"
#include "engine/entity.h"
#include "services/scene/ui.h"
#include "state/car_catalogue.h"

namespace vel {

class GarageUIManager : public Behaviour {
    VEL_COMPONENT(GarageUIManager)
  public:
    // Totality shown in the garage.
    Handle<Text> totalityTotalText;
    // The large image of the selected car (its Image draws the sprite).
    Handle<Entity> activeCarSprite;
    // The horizontal row of car panels.
    Handle<ScrollRect> MainScrollRect;

    // Per car, in catalogue order: the car's panel in the row.
    Handle<Entity> StockCarPanel;
    Handle<Entity> BlueCarPanel;
    Handle<Entity> LuckyCarPanel;
    Handle<Entity> PunkCarPanel;
    Handle<Entity> GoldenCarPanel;
    Handle<Entity> ArmoredCarPanel;
    Handle<Entity> PhantomCarPanel;
    Handle<Entity> ChalkyCarPanel;
    Handle<Entity> NeonCarPanel;
    Handle<Entity> CrossCarPanel;
    Handle<Entity> TriCarPanel;
    Handle<Entity> CincoCarPanel;
    Handle<Entity> NavyCarPanel;
    Handle<Entity> MidnightCarPanel;
    Handle<Entity> RainbowCarPanel;
    Handle<Entity> BlazeCarPanel;
    Handle<Entity> InvisibleCarPanel;
    Handle<Entity> CamoCarPanel;
    // Per car: the label on its equip button.
    Handle<Text> stockButtonText;
    Handle<Text> blueCarButtonText;
    Handle<Text> luckyCarButtonText;
    Handle<Text> punkCarButtonText;
    Handle<Text> goldenCarButtonText;
    Handle<Text> armoredCarButtonText;
    Handle<Text> phantomCarButtonText;
    Handle<Text> chalkyCarButtonText;
    Handle<Text> neonCarButtonText;
    Handle<Text> crossCarButtonText;
    Handle<Text> triCarButtonText;
    Handle<Text> cincoCarButtonText;
    Handle<Text> navyCarButtonText;
    Handle<Text> midnightCarButtonText;
    Handle<Text> rainbowCarButtonText;
    Handle<Text> blazeCarButtonText;
    Handle<Text> inviCarButtonText;
    Handle<Text> camoCarButtonText;
    // Per car: the equip button (its Image carries the button's colour).
    Handle<Button> stockEquipButton;
    Handle<Button> blueEquipButton;
    Handle<Button> luckyEquipButton;
    Handle<Button> punkEquipButton;
    Handle<Button> goldenEquipButton;
    Handle<Button> armoredEquipButton;
    Handle<Button> phantomEquipButton;
    Handle<Button> chalkyEquipButton;
    Handle<Button> neonEquipButton;
    Handle<Button> crossEquipButton;
    Handle<Button> triEquipButton;
    Handle<Button> cincoEquipButton;
    Handle<Button> navyEquipButton;
    Handle<Button> midnightEquipButton;
    Handle<Button> rainbowEquipButton;
    Handle<Button> blazeEquipButton;
    Handle<Button> inviEquipButton;
    Handle<Button> camoEquipButton;
    // Per locked-able car (not Stock): the progress label "TOTALITY/THRESHOLD".
    Handle<Text> blueCarProgressText;
    Handle<Text> luckyCarProgressText;
    Handle<Text> punkCarProgressText;
    Handle<Text> goldenCarProgressText;
    Handle<Text> armoredCarProgressText;
    Handle<Text> phantomCarProgressText;
    Handle<Text> chalkyCarProgressText;
    Handle<Text> neonCarProgressText;
    Handle<Text> crossCarProgressText;
    Handle<Text> triCarProgressText;
    Handle<Text> cincoCarProgressText;
    Handle<Text> navyCarProgressText;
    Handle<Text> midnightCarProgressText;
    Handle<Text> rainbowCarProgressText;
    Handle<Text> blazeCarProgressText;
    Handle<Text> inviCarProgressText;
    Handle<Text> camoCarProgressText;
    // Per locked-able car: the progress slider, whose value is the Totality.
    Handle<Slider> blueCarSlider;
    Handle<Slider> luckyCarSlider;
    Handle<Slider> punkCarSlider;
    Handle<Slider> goldenCarSlider;
    Handle<Slider> armoredCarSlider;
    Handle<Slider> phantomCarSlider;
    Handle<Slider> chalkyCarSlider;
    Handle<Slider> neonCarSlider;
    Handle<Slider> crossCarSlider;
    Handle<Slider> triCarSlider;
    Handle<Slider> cincoCarSlider;
    Handle<Slider> navyCarSlider;
    Handle<Slider> midnightCarSlider;
    Handle<Slider> rainbowCarSlider;
    Handle<Slider> blazeCarSlider;
    Handle<Slider> inviCarSlider;
    Handle<Slider> camoCarSlider;

    // Refreshes the Totality, the progress of every car, the selection mark and the unlocks.
    void InitGarage();
    // Every slider's value and progress label from GameData::allTotality.
    void UpdateCarSliderValue();
    // Moves the selected car's panel to the front of the row.
    void SetActiveCarOnTop();
    // Scrolls the row back to its left end.
    void ResetScrollViewPos();

    // Pick actions, one per car (the car's equip button): show it, mark it "IN USE", store its index.
    void StockCarPicked() { pickCar(0); }
    void BlueCarPicked() { pickCar(1); }
    void LuckyCarPicked() { pickCar(2); }
    void PunkCarPicked() { pickCar(3); }
    void GoldenCarPicked() { pickCar(4); }
    void ArmoredCarPicked() { pickCar(5); }
    void PhantomCarPicked() { pickCar(6); }
    void ChalkyCarPicked() { pickCar(7); }
    void NeonCarPicked() { pickCar(8); }
    void CrossCarPicked() { pickCar(9); }
    void TriCarPicked() { pickCar(10); }
    void CincoCarPicked() { pickCar(11); }
    void NavyCarPicked() { pickCar(12); }
    void MidnightCarPicked() { pickCar(13); }
    void RainbowCarPicked() { pickCar(14); }
    void BlazeCarPicked() { pickCar(15); }
    void InviCarPicked() { pickCar(16); }
    void CamoCarPicked() { pickCar(17); }

    void describe(Describer& d) override;

    // The per-car fields of one catalogue row; Stock has no progress label and no slider (null).
    struct CarFields {
        Handle<Entity> GarageUIManager::*panel;
        Handle<Text> GarageUIManager::*buttonText;
        Handle<Button> GarageUIManager::*equipButton;
        Handle<Text> GarageUIManager::*progressText;
        Handle<Slider> GarageUIManager::*slider;
        void (GarageUIManager::*pick)();
    };
    // The fields of every car, in catalogue order (parallel to kCars).
    static const std::array<CarFields, kCarCount> kFields;

  private:
    void CheckUnlockedCars();
    void ResetButtonColortoWhite();
    void ResetButtonLabelToUse();
    // The pick action of catalogue position `slot` (0 Stock … 17 Camo).
    void pickCar(int slot);

    Handle<Image> activeCarRenderer;
};

}  // namespace vel
