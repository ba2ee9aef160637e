#include "model/IntegerPower.h"

namespace vialpolicy {

double integerPower(double x, std::int32_t k) {
    // |k| as a 64-bit count, so that the most negative k has a magnitude too.
    std::int64_t c = k < 0 ? -static_cast<std::int64_t>(k) : static_cast<std::int64_t>(k);
    double result = 1.0;
    for (;;) {
        if ((c & 1) != 0) {
            result = result * x;
        }
        c >>= 1;
        if (c == 0) {
            break;
        }
        x = x * x;
    }
    return k < 0 ? 1.0 / result : result;
}

}  // namespace vialpolicy
