// The block transform on 8 blocks at once in NEON registers (AArch64, little-endian), one
// block per 16-bit lane. The rounds and the multiplication are lane_kernel.h's, over the
// operations below; NEON's own are the high halves of the products (there is no 16-bit
// "multiply high", so the 32-bit products are formed and their high halves gathered) and
// the loads that split 8 blocks into their four words in one instruction. NEON is part of
// every AArch64 processor: nothing here needs a target attribute.
#include "cipher/kernel_entries.h"

#if IDEACRYPT_NEON_KERNELS

#include <arm_neon.h>

#include "cipher/lane_kernel.h"

namespace idea::simd {

namespace {

struct NeonOps {
    using Vec = uint16x8_t;
    using Words = LaneWords<NeonOps>;
    static constexpr std::size_t kLanes = 8;

    IDEACRYPT_LANE_INLINE static Vec splat(Word w) { return vdupq_n_u16(w); }
    IDEACRYPT_LANE_INLINE static Vec add(Vec a, Vec b) { return vaddq_u16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec sub(Vec a, Vec b) { return vsubq_u16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec xorOf(Vec a, Vec b) { return veorq_u16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec andOf(Vec a, Vec b) { return vandq_u16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec orOf(Vec a, Vec b) { return vorrq_u16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec mulLow(Vec a, Vec b) { return vmulq_u16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec subtractDownTo0(Vec a, Vec b) { return vqsubq_u16(a, b); }
    IDEACRYPT_LANE_INLINE static Vec zeroLanes(Vec a) { return vceqzq_u16(a); }
    IDEACRYPT_LANE_INLINE static Vec loadWords(const Word* words) { return vld1q_u16(words); }
    IDEACRYPT_LANE_INLINE static void storeWords(Word* words, Vec v) { vst1q_u16(words, v); }

    // The 32-bit products of the low four and the high four lanes; on a little-endian
    // machine the high half of each is the odd 16-bit element.
    IDEACRYPT_LANE_INLINE static Vec mulHigh(Vec a, Vec b) {
        const uint32x4_t low = vmull_u16(vget_low_u16(a), vget_low_u16(b));
        const uint32x4_t high = vmull_high_u16(a, b);
        return vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high));
    }

    IDEACRYPT_LANE_INLINE static uint16x8x4_t swapBytes(uint16x8x4_t words) {
        for (int i = 0; i < 4; ++i) {
            words.val[i] = vreinterpretq_u16_u8(vrev16q_u8(vreinterpretq_u8_u16(words.val[i])));
        }
        return words;
    }

    // 8 blocks (64 bytes): a four-way de-interleaving load puts word i of every block in
    // register i; then the bytes of each word are swapped (the words are high byte first).
    // The 16-bit loads and stores have no alignment requirement on AArch64.
    IDEACRYPT_LANE_INLINE static Words load(const std::uint8_t* bytes) {
        const uint16x8x4_t words = swapBytes(vld4q_u16(reinterpret_cast<const Word*>(bytes)));
        return {words.val[0], words.val[1], words.val[2], words.val[3]};
    }

    IDEACRYPT_LANE_INLINE static void store(const Words& block, std::uint8_t* bytes) {
        const uint16x8x4_t words{{block.x1, block.x2, block.x3, block.x4}};
        vst4q_u16(reinterpret_cast<Word*>(bytes), swapBytes(words));
    }
};

struct NeonLanes : NeonOps, MaskMul<NeonOps> {
    using NeonOps::Vec;
};

}  // namespace

IDEACRYPT_LANE_ENTRIES(NeonLanes, transformNeon, mulNeon)

}  // namespace idea::simd

#endif
