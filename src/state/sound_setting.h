// The sound setting shared by the game scene's and the settings screen's sound buttons: "soundenabled"
// 1 = muted (global audio pause on), 0 = sound on.
#pragma once

#include "engine/object.h"

namespace vel {

class Image;
struct Sprite;

// Flips the live global audio pause (not the stored key), stores the new setting and shows the icon.
void toggleSound(const Handle<Image>& icon, const Sprite* soundOn, const Sprite* soundOff);

}  // namespace vel
