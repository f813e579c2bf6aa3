// The block transform on 8 blocks at once in SSE2 registers, one block per 16-bit lane.
// The rounds and the multiplication are lane_kernel.h's, over the operations below; SSE2's
// own is how the blocks become words: without a byte shuffle, by shifts and three rounds of
// interleaving.
// SSE2 is part of every x86-64 processor; the target attribute only states it.
#include "cipher/kernel_entries.h"

#if IDEACRYPT_X86_KERNELS

#include <immintrin.h>

#define IDEACRYPT_LANE_TARGET "sse2"
#include "cipher/lane_kernel.h"

namespace idea::simd {

namespace {

struct Sse2Ops {
    using Vec = __m128i;
    using Words = LaneWords<Sse2Ops>;
    static constexpr std::size_t kLanes = 8;

    IDEACRYPT_LANE_INLINE static Vec splat(Word w) { return _mm_set1_epi16(static_cast<short>(w)); }
    IDEACRYPT_LANE_INLINE static Vec add(Vec a, Vec b) { return _mm_add_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec sub(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec xorOf(Vec a, Vec b) { return _mm_xor_si128(a, b); }
    IDEACRYPT_LANE_INLINE static Vec andOf(Vec a, Vec b) { return _mm_and_si128(a, b); }
    IDEACRYPT_LANE_INLINE static Vec orOf(Vec a, Vec b) { return _mm_or_si128(a, b); }
    // The low and the high 16 bits of the unsigned 32-bit products.
    IDEACRYPT_LANE_INLINE static Vec mulLow(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec mulHigh(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec subtractDownTo0(Vec a, Vec b) { return _mm_subs_epu16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec zeroLanes(Vec a) {
        return _mm_cmpeq_epi16(a, _mm_setzero_si128());
    }

    IDEACRYPT_LANE_INLINE static Vec loadBytes(const void* from) {
        return _mm_loadu_si128(static_cast<const __m128i*>(from));
    }
    IDEACRYPT_LANE_INLINE static void storeBytes(void* to, Vec v) {
        _mm_storeu_si128(static_cast<__m128i*>(to), v);
    }
    IDEACRYPT_LANE_INLINE static Vec loadWords(const Word* words) { return loadBytes(words); }
    IDEACRYPT_LANE_INLINE static void storeWords(Word* words, Vec v) { storeBytes(words, v); }
};

struct Sse2Lanes : Sse2Ops, MaskMul<Sse2Ops> {
    using Sse2Ops::Vec;

    IDEACRYPT_LANE_INLINE static Vec swapBytes(Vec words) {
        return _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
    }

    // 8 blocks (64 bytes) into words: swap the bytes of each word (the words are high byte
    // first), then three rounds of interleaving gather each word of the eight blocks.
    IDEACRYPT_LANE_INLINE static Words load(const std::uint8_t* bytes) {
        const Vec r0 = swapBytes(loadBytes(bytes));
        const Vec r1 = swapBytes(loadBytes(bytes + 16));
        const Vec r2 = swapBytes(loadBytes(bytes + 32));
        const Vec r3 = swapBytes(loadBytes(bytes + 48));
        const Vec t0 = _mm_unpacklo_epi16(r0, r1);
        const Vec t1 = _mm_unpackhi_epi16(r0, r1);
        const Vec t2 = _mm_unpacklo_epi16(r2, r3);
        const Vec t3 = _mm_unpackhi_epi16(r2, r3);
        const Vec s0 = _mm_unpacklo_epi16(t0, t1);
        const Vec s1 = _mm_unpackhi_epi16(t0, t1);
        const Vec s2 = _mm_unpacklo_epi16(t2, t3);
        const Vec s3 = _mm_unpackhi_epi16(t2, t3);
        return {_mm_unpacklo_epi64(s0, s2), _mm_unpackhi_epi64(s0, s2), _mm_unpacklo_epi64(s1, s3),
                _mm_unpackhi_epi64(s1, s3)};
    }

    IDEACRYPT_LANE_INLINE static void store(const Words& block, std::uint8_t* bytes) {
        const Vec u0 = _mm_unpacklo_epi16(block.x1, block.x2);
        const Vec u1 = _mm_unpackhi_epi16(block.x1, block.x2);
        const Vec u2 = _mm_unpacklo_epi16(block.x3, block.x4);
        const Vec u3 = _mm_unpackhi_epi16(block.x3, block.x4);
        storeBytes(bytes, swapBytes(_mm_unpacklo_epi32(u0, u2)));
        storeBytes(bytes + 16, swapBytes(_mm_unpackhi_epi32(u0, u2)));
        storeBytes(bytes + 32, swapBytes(_mm_unpacklo_epi32(u1, u3)));
        storeBytes(bytes + 48, swapBytes(_mm_unpackhi_epi32(u1, u3)));
    }
};

}  // namespace

IDEACRYPT_LANE_ENTRIES(Sse2Lanes, transformSse2, mulSse2)

}  // namespace idea::simd

#endif
