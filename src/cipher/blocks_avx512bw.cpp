// The block transform on 32 blocks at once in AVX-512BW registers, one block per 16-bit
// lane. The rounds are lane_kernel.h's and the byte shuffles lane_x86.h's; AVX-512BW's own
// is the multiplication, which keeps its zero tests in mask registers. Only the functions
// marked with the target attribute use AVX-512, so this file is safe to link into a program
// for any x86-64 processor.
#include "cipher/kernel_entries.h"

#if IDEACRYPT_X86_KERNELS

// GCC 12 takes the deliberately undefined start value inside several AVX-512 intrinsics for
// an uninitialised variable; the warning is about the header, not about this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#define IDEACRYPT_LANE_TARGET "avx512bw"
#include "cipher/lane_kernel.h"
#include "cipher/lane_x86.h"

namespace idea::simd {

namespace {

struct Avx512bwLanes : X86Ops<512>, ShuffleTranspose<X86Ops<512>> {
    using X86Ops<512>::Vec;

    // The subkey, 1 - z (the product when the other word is 0), and a lane mask that is
    // clear when z is 0 (standing for 65536).
    struct Subkey {
        Vec z, oneMinusZ;
        __mmask32 zNonzero;
    };

    IDEACRYPT_LANE_INLINE static Subkey spread(Word z) {
        const auto allIfNonzero = static_cast<__mmask32>(0u - static_cast<unsigned>(z != 0));
        return Subkey{splat(z), splat(static_cast<Word>(1 - z)), allIfNonzero};
    }

    // The lo - hi formula of the other x86 kernels (lane_x86.h), with masks: where z is 0
    // the high half is a itself, where a is 0 the product is 1 - z.
    IDEACRYPT_LANE_INLINE static Vec mul(Vec a, const Subkey& z) {
        const Vec lo = mulLow(a, z.z);
        const Vec hi = _mm512_mask_mulhi_epu16(a, z.zNonzero, a, z.z);
        const __mmask32 aNonzero = _mm512_test_epi16_mask(a, a);
        const Vec product = _mm512_mask_sub_epi16(z.oneMinusZ, aNonzero, lo, hi);
        // The +1 when hi > lo, without a comparison into a mask register (the processor has
        // fewer of those to spare than plain vector operations): min(hi -sat lo, 1).
        const Vec borrow = _mm512_min_epu16(subtractDownTo0(hi, lo), splat(1));
        return add(product, borrow);
    }
};

}  // namespace

IDEACRYPT_LANE_ENTRIES(Avx512bwLanes, transformAvx512bw, mulAvx512bw)

}  // namespace idea::simd

#endif
