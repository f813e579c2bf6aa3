#include "cipher/idea.h"

namespace idea {

// By Fermat's little theorem x^(p-2) is the inverse of x modulo the prime p = 65537, and
// p - 2 = 65535 has all sixteen bits set: square-and-multiply multiplies at every bit, so
// the same 30 multiplications run for every x, and mul itself is constant time. The word 0
// stands for 65536 = -1, whose odd power is itself, and 1 stays 1, as required.
Word mulInverse(Word x) {
    Word power = x;  // x^(2^k - 1) after k bits
    for (int bit = 1; bit < 16; ++bit) {
        power = mul(mul(power, power), x);
    }
    return power;
}

}  // namespace idea
