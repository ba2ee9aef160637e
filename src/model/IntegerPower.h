#pragma once

#include <cstdint>

namespace vialpolicy {

// x^k by repeated squaring in double precision; x^0 is 1.0 for every x.
// Every power of the model goes through here so that each one is formed by
// the same sequence of multiplications on every platform.
double integerPower(double x, std::int32_t k);

}  // namespace vialpolicy
