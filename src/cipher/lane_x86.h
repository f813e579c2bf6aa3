// The x86 piece two lane kernels share: ShuffleTranspose<Ops> turns blocks into words and
// back with byte shuffles, for the widths that have one (AVX2, AVX-512BW). Ops is the
// kernel's own operation set (blocks_avx2.cpp, blocks_avx512bw.cpp): besides Vec, kLanes,
// Words, loadBytes and storeBytes, it supplies
//
//   Vec shuffleBytes(Vec v, const __m128i& pattern);  byte i of each 128-bit part of the
//                                                     result is byte pattern[i] of that part
//   Vec interleave16Low(Vec a, Vec b);  interleave16High, interleave32Low, ... interleave64High:
//                                       the low or high halves of each 128-bit part of a and
//                                       b, interleaved in units of 16, 32 or 64 bits
//
// Include after lane_kernel.h and <immintrin.h>.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/idea.h"
#include "cipher/lane_kernel.h"

namespace idea::simd {

namespace {

// Within each 128-bit part, one shuffle per register swaps the bytes of each word (the words
// are high byte first) and pairs word i of its two blocks; two rounds of interleaving then
// gather each word of the part's blocks. Which lane ends up holding which block does not
// matter: store undoes load.
template <class Ops>
struct ShuffleTranspose {
    using Vec = typename Ops::Vec;
    static constexpr std::size_t kRegisterBytes = Ops::kLanes * 2;

    IDEACRYPT_LANE_INLINE static typename Ops::Words load(const std::uint8_t* bytes) {
        const __m128i pairUp = _mm_setr_epi8(1, 0, 9, 8, 3, 2, 11, 10, 5, 4, 13, 12, 7, 6, 15, 14);
        const Vec r0 = Ops::shuffleBytes(Ops::loadBytes(bytes), pairUp);
        const Vec r1 = Ops::shuffleBytes(Ops::loadBytes(bytes + kRegisterBytes), pairUp);
        const Vec r2 = Ops::shuffleBytes(Ops::loadBytes(bytes + 2 * kRegisterBytes), pairUp);
        const Vec r3 = Ops::shuffleBytes(Ops::loadBytes(bytes + 3 * kRegisterBytes), pairUp);
        const Vec s0 = Ops::interleave32Low(r0, r1);
        const Vec s1 = Ops::interleave32High(r0, r1);
        const Vec s2 = Ops::interleave32Low(r2, r3);
        const Vec s3 = Ops::interleave32High(r2, r3);
        return {Ops::interleave64Low(s0, s2), Ops::interleave64High(s0, s2),
                Ops::interleave64Low(s1, s3), Ops::interleave64High(s1, s3)};
    }

    IDEACRYPT_LANE_INLINE static void store(const typename Ops::Words& block, std::uint8_t* bytes) {
        const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        const Vec u0 = Ops::interleave16Low(block.x1, block.x2);
        const Vec u1 = Ops::interleave16High(block.x1, block.x2);
        const Vec u2 = Ops::interleave16Low(block.x3, block.x4);
        const Vec u3 = Ops::interleave16High(block.x3, block.x4);
        Ops::storeBytes(bytes, Ops::shuffleBytes(Ops::interleave32Low(u0, u2), swap));
        Ops::storeBytes(bytes + kRegisterBytes,
                        Ops::shuffleBytes(Ops::interleave32High(u0, u2), swap));
        Ops::storeBytes(bytes + 2 * kRegisterBytes,
                        Ops::shuffleBytes(Ops::interleave32Low(u1, u3), swap));
        Ops::storeBytes(bytes + 3 * kRegisterBytes,
                        Ops::shuffleBytes(Ops::interleave32High(u1, u3), swap));
    }
};

}  // namespace

}  // namespace idea::simd
