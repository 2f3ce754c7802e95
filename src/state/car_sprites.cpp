/*
 * Links each car's sprite field to its catalogue row by position, so filling and listing the
 * fields are plain loops over kCars.
 */
#include "state/car_sprites.h"

namespace vel {

// Entry i must be the field named by kCars[i].sprite: slot 1 is blueCarSprite in both. Member
// pointers let one static table serve every object.
const std::array<CarSprites::Field, kCarCount> CarSprites::kFields = {
    &CarSprites::stockCarSprite,   &CarSprites::blueCarSprite,     &CarSprites::luckyCarSprite,
    &CarSprites::punkCarSprite,    &CarSprites::goldenCarSprite,   &CarSprites::armoredCarSprite,
    &CarSprites::phantomCarSprite, &CarSprites::chalkyCarSprite,   &CarSprites::neonCarSprite,
    &CarSprites::crossCarSprite,   &CarSprites::triCarSprite,      &CarSprites::cincoCarSprite,
    &CarSprites::navyCarSprite,    &CarSprites::midnightCarSprite, &CarSprites::rainbowCarSprite,
    &CarSprites::blazeCarSprite,   &CarSprites::inviCarSprite,     &CarSprites::camoCarSprite};

void CarSprites::assignDefaultSprites() {
    // spriteAt returns a reference, so this assignment writes the field itself.
    for (int i = 0; i < kCarCount; ++i) spriteAt(i) = sprite(kCars[static_cast<size_t>(i)].sprite);
}

void CarSprites::describeSprites(Describer& d) {
    for (int i = 0; i < kCarCount; ++i) d.field(kCars[static_cast<size_t>(i)].sprite, spriteAt(i));
}

}  // namespace vel
