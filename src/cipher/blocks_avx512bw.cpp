// The block transform on 32 blocks at once in AVX-512BW registers, one block per 16-bit
// lane. The rounds are lane_kernel.h's and the byte shuffles lane_x86.h's, over the
// operations below; AVX-512BW's own is the multiplication, which keeps its zero tests in
// mask registers. Only the functions marked with the target attribute use AVX-512, so this
// file is safe to link into a program for any x86-64 processor.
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

struct Avx512bwOps {
    using Vec = __m512i;
    using Words = LaneWords<Avx512bwOps>;
    static constexpr std::size_t kLanes = 32;

    IDEACRYPT_LANE_INLINE static Vec splat(Word w) {
        return _mm512_set1_epi16(static_cast<short>(w));
    }
    IDEACRYPT_LANE_INLINE static Vec add(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec xorOf(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
    // The low 16 bits of the unsigned 32-bit products.
    IDEACRYPT_LANE_INLINE static Vec mulLow(Vec a, Vec b) { return _mm512_mullo_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec subtractDownTo0(Vec a, Vec b) {
        return _mm512_subs_epu16(a, b);
    }

    IDEACRYPT_LANE_INLINE static Vec loadBytes(const void* from) {
        return _mm512_loadu_si512(from);
    }
    IDEACRYPT_LANE_INLINE static void storeBytes(void* to, Vec v) { _mm512_storeu_si512(to, v); }
    IDEACRYPT_LANE_INLINE static Vec loadWords(const Word* words) { return loadBytes(words); }
    IDEACRYPT_LANE_INLINE static void storeWords(Word* words, Vec v) { storeBytes(words, v); }

    // What ShuffleTranspose (lane_x86.h) needs: each works within the four 128-bit parts.
    IDEACRYPT_LANE_INLINE static Vec shuffleBytes(Vec v, const __m128i& pattern) {
        return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(pattern));
    }
    IDEACRYPT_LANE_INLINE static Vec interleave16Low(Vec a, Vec b) {
        return _mm512_unpacklo_epi16(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave16High(Vec a, Vec b) {
        return _mm512_unpackhi_epi16(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave32Low(Vec a, Vec b) {
        return _mm512_unpacklo_epi32(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave32High(Vec a, Vec b) {
        return _mm512_unpackhi_epi32(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave64Low(Vec a, Vec b) {
        return _mm512_unpacklo_epi64(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave64High(Vec a, Vec b) {
        return _mm512_unpackhi_epi64(a, b);
    }
};

struct Avx512bwLanes : Avx512bwOps, ShuffleTranspose<Avx512bwOps> {
    using Avx512bwOps::Vec;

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

    // The lo - hi formula of MaskMul (lane_kernel.h), with masks: where z is 0 the high half
    // is a itself, where a is 0 the product is 1 - z.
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
