/*
 * Each wrapper forwards to its std:: namesake with the argument types unchanged, so float callers
 * get the single-precision overload and double callers the double one; moving a body into the
 * header would let it be inlined and folded.
 */
#include "math.h"

namespace gen::rt {

float sin(float x) {
    return std::sin(x);
}
double sin(double x) {
    return std::sin(x);
}
float cos(float x) {
    return std::cos(x);
}
double cos(double x) {
    return std::cos(x);
}
float exp(float x) {
    return std::exp(x);
}
double exp(double x) {
    return std::exp(x);
}
float pow(float x, float y) {
    return std::pow(x, y);
}
double pow(double x, double y) {
    return std::pow(x, y);
}
float tanh(float x) {
    return std::tanh(x);
}
double tanh(double x) {
    return std::tanh(x);
}
float atan2(float y, float x) {
    return std::atan2(y, x);
}
double log10(double x) {
    return std::log10(x);
}

}  // namespace gen::rt
