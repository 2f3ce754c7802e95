// The menus' pieces.
#pragma once

#include "output.h"
#include "shapes.h"

namespace gen {

// Writes every UI sprite.
void genUi(Output& out, const Font& font);

}  // namespace gen
