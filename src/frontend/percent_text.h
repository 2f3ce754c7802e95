// Percent text of a real in one fixed, locale-independent form: 0.75 -> "75.00 %".
#pragma once

#include <string>

namespace vel {

// The value times 100 with two decimals (halves rounded away from zero), digit groups of three split
// by ",", then a space and "%"; negatives lead with "-". A value that is not a number (no rockets
// fired, nothing destroyed) reads "0.00 %", and an infinite one (kills without a single shot, only
// possible in an edited save) reads "—", so a player never sees a raw not-a-number text.
std::string percentText(double value);

}  // namespace vel
