// The car catalogue: the one table every car-related piece reads (index, unlock threshold and count,
// progress-label suffix, and the names of the fields that each component holds per car).
#pragma once

#include <array>
#include <cstdint>

namespace vel {

struct CarInfo {
    int32_t index;            // stored under "playercarpref"; 1 Stock … 18 Camo
    const char* name;         // "Stock", "Blue", …
    int32_t threshold;        // Totality needed to unlock; 0 for Stock (always available)
    int32_t unlockCount;      // written under "cars_unlocked" when found unlocked; 0 for Stock
    const char* labelSuffix;  // appended to the Totality on the progress label; "" for Stock
    // Field names in the sprite banks and the garage.
    const char* sprite;
    const char* panel;
    const char* buttonText;
    const char* equipButton;
    const char* progressText;  // "" for Stock
    const char* slider;        // "" for Stock
    const char* pickAction;
};

inline constexpr int kCarCount = 18;

inline constexpr std::array<CarInfo, kCarCount> kCars{{
    {1, "Stock", 0, 0, "", "stockCarSprite", "StockCarPanel", "stockButtonText", "stockEquipButton", "", "",
     "StockCarPicked"},
    {2, "Blue", 2500, 1, "/2500", "blueCarSprite", "BlueCarPanel", "blueCarButtonText", "blueEquipButton",
     "blueCarProgressText", "blueCarSlider", "BlueCarPicked"},
    {3, "Lucky", 5000, 2, "/5000", "luckyCarSprite", "LuckyCarPanel", "luckyCarButtonText",
     "luckyEquipButton", "luckyCarProgressText", "luckyCarSlider", "LuckyCarPicked"},
    {4, "Punk", 7500, 3, "/7500", "punkCarSprite", "PunkCarPanel", "punkCarButtonText", "punkEquipButton",
     "punkCarProgressText", "punkCarSlider", "PunkCarPicked"},
    {5, "Golden", 10000, 4, "/10000", "goldenCarSprite", "GoldenCarPanel", "goldenCarButtonText",
     "goldenEquipButton", "goldenCarProgressText", "goldenCarSlider", "GoldenCarPicked"},
    {6, "Armored", 12500, 5, "/12500", "armoredCarSprite", "ArmoredCarPanel", "armoredCarButtonText",
     "armoredEquipButton", "armoredCarProgressText", "armoredCarSlider", "ArmoredCarPicked"},
    {7, "Phantom", 15000, 6, "/15000", "phantomCarSprite", "PhantomCarPanel", "phantomCarButtonText",
     "phantomEquipButton", "phantomCarProgressText", "phantomCarSlider", "PhantomCarPicked"},
    {8, "Chalky", 17500, 7, "/17500", "chalkyCarSprite", "ChalkyCarPanel", "chalkyCarButtonText",
     "chalkyEquipButton", "chalkyCarProgressText", "chalkyCarSlider", "ChalkyCarPicked"},
    {9, "Neon", 20000, 8, "/20000", "neonCarSprite", "NeonCarPanel", "neonCarButtonText", "neonEquipButton",
     "neonCarProgressText", "neonCarSlider", "NeonCarPicked"},
    {10, "Cross", 22500, 9, "/22500", "crossCarSprite", "CrossCarPanel", "crossCarButtonText",
     "crossEquipButton", "crossCarProgressText", "crossCarSlider", "CrossCarPicked"},
    {11, "Tri", 25000, 10, "/25000", "triCarSprite", "TriCarPanel", "triCarButtonText", "triEquipButton",
     "triCarProgressText", "triCarSlider", "TriCarPicked"},
    {12, "Cinco", 27500, 11, "/27500", "cincoCarSprite", "CincoCarPanel", "cincoCarButtonText",
     "cincoEquipButton", "cincoCarProgressText", "cincoCarSlider", "CincoCarPicked"},
    {13, "Navy", 30000, 12, "/30000", "navyCarSprite", "NavyCarPanel", "navyCarButtonText", "navyEquipButton",
     "navyCarProgressText", "navyCarSlider", "NavyCarPicked"},
    {14, "Midnight", 32500, 13, "/32500", "midnightCarSprite", "MidnightCarPanel", "midnightCarButtonText",
     "midnightEquipButton", "midnightCarProgressText", "midnightCarSlider", "MidnightCarPicked"},
    {15, "Rainbow", 35000, 14, "/35000", "rainbowCarSprite", "RainbowCarPanel", "rainbowCarButtonText",
     "rainbowEquipButton", "rainbowCarProgressText", "rainbowCarSlider", "RainbowCarPicked"},
    {16, "Blaze", 37500, 15, "/37500", "blazeCarSprite", "BlazeCarPanel", "blazeCarButtonText",
     "blazeEquipButton", "blazeCarProgressText", "blazeCarSlider", "BlazeCarPicked"},
    {17, "Invi", 40000, 16, "/40000", "inviCarSprite", "InvisibleCarPanel", "inviCarButtonText",
     "inviEquipButton", "inviCarProgressText", "inviCarSlider", "InviCarPicked"},
    {18, "Camo", 42500, 17, "/42500", "camoCarSprite", "CamoCarPanel", "camoCarButtonText", "camoEquipButton",
     "camoCarProgressText", "camoCarSlider", "CamoCarPicked"},
}};

// Position in kCars of the car a stored index selects: 0 and 1 give Stock (0), 2..18 give index − 1;
// any other value selects no car (−1).
constexpr int carSlotForIndex(int32_t index) {
    if (index == 0 || index == 1) return 0;
    if (index >= 2 && index <= kCarCount) return index - 1;
    return -1;
}

}  // namespace vel
