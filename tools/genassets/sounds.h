// The sound effects and the music.
#pragma once

#include "output.h"

namespace gen {

// Writes every sound and the music as OUTDIR/sounds/NAME.ogg.
void genSounds(Output& out);

}  // namespace gen
