// The block transform on 16 blocks at once in AVX2 registers, one block per 16-bit lane.
// Nothing here but the operations below is AVX2's alone: the rounds and the multiplication
// (as SSE2's) are lane_kernel.h's, and the byte shuffles that turn blocks into words (as
// AVX-512BW's) lane_x86.h's. Only the functions marked with the target attribute use AVX2,
// so this file is safe to link into a program for any x86-64 processor.
#include "cipher/kernel_entries.h"

#if IDEACRYPT_X86_KERNELS

#include <immintrin.h>

#define IDEACRYPT_LANE_TARGET "avx2"
#include "cipher/lane_kernel.h"
#include "cipher/lane_x86.h"

namespace idea::simd {

namespace {

struct Avx2Ops {
    using Vec = __m256i;
    using Words = LaneWords<Avx2Ops>;
    static constexpr std::size_t kLanes = 16;

    IDEACRYPT_LANE_INLINE static Vec splat(Word w) {
        return _mm256_set1_epi16(static_cast<short>(w));
    }
    IDEACRYPT_LANE_INLINE static Vec add(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec sub(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec xorOf(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    IDEACRYPT_LANE_INLINE static Vec andOf(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    IDEACRYPT_LANE_INLINE static Vec orOf(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    // The low and the high 16 bits of the unsigned 32-bit products.
    IDEACRYPT_LANE_INLINE static Vec mulLow(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec mulHigh(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec subtractDownTo0(Vec a, Vec b) {
        return _mm256_subs_epu16(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec zeroLanes(Vec a) {
        return _mm256_cmpeq_epi16(a, _mm256_setzero_si256());
    }

    IDEACRYPT_LANE_INLINE static Vec loadBytes(const void* from) {
        return _mm256_loadu_si256(static_cast<const __m256i*>(from));
    }
    IDEACRYPT_LANE_INLINE static void storeBytes(void* to, Vec v) {
        _mm256_storeu_si256(static_cast<__m256i*>(to), v);
    }
    IDEACRYPT_LANE_INLINE static Vec loadWords(const Word* words) { return loadBytes(words); }
    IDEACRYPT_LANE_INLINE static void storeWords(Word* words, Vec v) { storeBytes(words, v); }

    // What ShuffleTranspose (lane_x86.h) needs: each works within the two 128-bit halves.
    IDEACRYPT_LANE_INLINE static Vec shuffleBytes(Vec v, const __m128i& pattern) {
        return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(pattern));
    }
    IDEACRYPT_LANE_INLINE static Vec interleave16Low(Vec a, Vec b) {
        return _mm256_unpacklo_epi16(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave16High(Vec a, Vec b) {
        return _mm256_unpackhi_epi16(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave32Low(Vec a, Vec b) {
        return _mm256_unpacklo_epi32(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave32High(Vec a, Vec b) {
        return _mm256_unpackhi_epi32(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave64Low(Vec a, Vec b) {
        return _mm256_unpacklo_epi64(a, b);
    }
    IDEACRYPT_LANE_INLINE static Vec interleave64High(Vec a, Vec b) {
        return _mm256_unpackhi_epi64(a, b);
    }
};

struct Avx2Lanes : Avx2Ops, MaskMul<Avx2Ops>, ShuffleTranspose<Avx2Ops> {
    using Avx2Ops::Vec;
};

}  // namespace

IDEACRYPT_LANE_ENTRIES(Avx2Lanes, transformAvx2, mulAvx2)

}  // namespace idea::simd

#endif
