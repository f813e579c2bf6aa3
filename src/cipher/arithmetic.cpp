#include <cassert>
#include <cstdint>

#include "cipher/idea.h"

namespace idea {

Word mulInverse(Word x) {
    if (x <= 1) {
        return x;  // 65536 (= -1) and 1 are their own inverses.
    }
    // Extended Euclid on (65537, x), tracking only the coefficient of x.
    std::int64_t g0 = 65537;
    std::int64_t g1 = x;
    std::int64_t c0 = 0;
    std::int64_t c1 = 1;
    while (g1 != 0) {
        const std::int64_t q = g0 / g1;
        const std::int64_t nextG = g0 - q * g1;
        g0 = g1;
        g1 = nextG;
        const std::int64_t nextC = c0 - q * c1;
        c0 = c1;
        c1 = nextC;
    }
    // 65537 is prime, so every word from 2 up is coprime to it.
    // clang-format off
    assert(g0==1);
    // clang-format on
    const std::int64_t inverse = c0 > 1 ? c0 : c0 + 65537;
    return static_cast<Word>(inverse);
}

}  // namespace idea
