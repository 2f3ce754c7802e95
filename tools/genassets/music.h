// The background music.
#pragma once

#include "dsp.h"

namespace gen {

// The 32 s loop, unnormalised.
Buf sMusic();

}  // namespace gen
