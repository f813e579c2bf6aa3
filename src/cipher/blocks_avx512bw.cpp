// The block transform on 32 blocks at once in AVX-512BW registers: each register holds the
// same word of 32 blocks, one block per 16-bit lane, and the cipher runs in those lanes
// exactly as transformBlock runs on one block. Only the functions marked kTarget use
// AVX-512, so this file is safe to link into a program for any x86-64 processor.
#include "cipher/kernels.h"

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

#define IDEACRYPT_TARGET __attribute__((target("avx512bw")))
#define IDEACRYPT_INLINE __attribute__((target("avx512bw"), always_inline)) inline

namespace idea::kernels {

namespace {

using Vec = __m512i;
constexpr std::size_t kLanes = 32;

// A subkey spread over every lane, with what the multiplication needs besides: 1 - z (the
// product when the other word is 0) and a lane mask that is clear when z is 0 (standing for
// 65536).
struct Lanes {
    Vec z, oneMinusZ;
    __mmask32 zNonzero;
};

// The subkey table with every subkey spread; built once per call, not per group of blocks.
struct LaneTable {
    Lanes subkey[kOutputRow + 1][kRoundSubkeys + 1];
};

// One group of blocks, word by word: x1 holds word 1 of every block, and so on.
struct Words {
    Vec x1, x2, x3, x4;
};

IDEACRYPT_TARGET void spread(const SubkeyTable& table, LaneTable& lanes) {
    for (int row = 1; row <= kOutputRow; ++row) {
        for (int position = 1; position <= kRoundSubkeys; ++position) {
            const Word z = table.subkey[row][position];
            Lanes& spread = lanes.subkey[row][position];
            spread.z = _mm512_set1_epi16(static_cast<short>(z));
            spread.oneMinusZ = _mm512_set1_epi16(static_cast<short>(Word(1 - z)));
            spread.zNonzero = z == 0 ? 0 : ~__mmask32{0};
        }
    }
}

// mul in every lane. For nonzero a and z, with lo and hi the halves of the 32-bit product,
// a * z mod 65537 = lo - hi (+1 when that goes below zero). A zero z stands for 65536, whose
// product with a is a << 16: lo = 0 and hi = a, which the same formula turns into 1 - a. A
// zero a stands for 65536 too: the product is then 1 - z (1 when z is 0 as well).
IDEACRYPT_INLINE Vec mul(Vec a, const Lanes& z) {
    const Vec lo = _mm512_mullo_epi16(a, z.z);
    const Vec hi = _mm512_mask_mulhi_epu16(a, z.zNonzero, a, z.z);
    const __mmask32 aNonzero = _mm512_test_epi16_mask(a, a);
    const Vec product = _mm512_mask_sub_epi16(z.oneMinusZ, aNonzero, lo, hi);
    // The +1 when hi > lo, without a comparison into a mask register (the processor has
    // fewer of those to spare than plain vector operations): min(hi -sat lo, 1).
    const Vec borrow = _mm512_min_epu16(_mm512_subs_epu16(hi, lo), _mm512_set1_epi16(1));
    return _mm512_add_epi16(product, borrow);
}

IDEACRYPT_INLINE Vec add(Vec a, Vec b) {
    return _mm512_add_epi16(a, b);
}
IDEACRYPT_INLINE Vec xorOf(Vec a, Vec b) {
    return _mm512_xor_si512(a, b);
}

// ideaStep on every lane.
IDEACRYPT_INLINE void ideaStep(Words& block, const LaneTable& table, int row) {
    const Lanes* z = table.subkey[row];
    if (row == kOutputRow) {
        const Vec x2 = block.x2;
        block.x1 = mul(block.x1, z[1]);
        block.x2 = add(block.x3, z[2].z);
        block.x3 = add(x2, z[3].z);
        block.x4 = mul(block.x4, z[4]);
        return;
    }
    const Vec a = mul(block.x1, z[1]);
    const Vec b = add(block.x2, z[2].z);
    const Vec c = add(block.x3, z[3].z);
    const Vec d = mul(block.x4, z[4]);
    const Vec t0 = mul(xorOf(a, c), z[5]);
    const Vec t1 = mul(add(xorOf(b, d), t0), z[6]);
    const Vec t2 = add(t0, t1);
    block.x1 = xorOf(a, t1);
    block.x2 = xorOf(c, t1);  // the middle words leave exchanged
    block.x3 = xorOf(b, t2);
    block.x4 = xorOf(d, t2);
}

// 32 blocks (256 bytes) into words. Within each 128-bit lane: one byte shuffle per register
// swaps the bytes of each word (the words are big-endian) and pairs word i of its two
// blocks; two rounds of unpacking then gather each word of eight blocks. Which lane ends up
// holding which block does not matter as long as wordsToBytes puts it back.
IDEACRYPT_INLINE Words bytesToWords(const std::uint8_t* bytes) {
    const Vec pairUp =
        _mm512_broadcast_i32x4(_mm_setr_epi8(1, 0, 9, 8, 3, 2, 11, 10, 5, 4, 13, 12, 7, 6, 15, 14));
    const Vec r0 = _mm512_shuffle_epi8(_mm512_loadu_si512(bytes), pairUp);
    const Vec r1 = _mm512_shuffle_epi8(_mm512_loadu_si512(bytes + 64), pairUp);
    const Vec r2 = _mm512_shuffle_epi8(_mm512_loadu_si512(bytes + 128), pairUp);
    const Vec r3 = _mm512_shuffle_epi8(_mm512_loadu_si512(bytes + 192), pairUp);
    const Vec s0 = _mm512_unpacklo_epi32(r0, r1);
    const Vec s1 = _mm512_unpackhi_epi32(r0, r1);
    const Vec s2 = _mm512_unpacklo_epi32(r2, r3);
    const Vec s3 = _mm512_unpackhi_epi32(r2, r3);
    return Words{_mm512_unpacklo_epi64(s0, s2), _mm512_unpackhi_epi64(s0, s2),
                 _mm512_unpacklo_epi64(s1, s3), _mm512_unpackhi_epi64(s1, s3)};
}

IDEACRYPT_INLINE void wordsToBytes(const Words& block, std::uint8_t* bytes) {
    const Vec swap =
        _mm512_broadcast_i32x4(_mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
    const Vec u0 = _mm512_unpacklo_epi16(block.x1, block.x2);
    const Vec u1 = _mm512_unpackhi_epi16(block.x1, block.x2);
    const Vec u2 = _mm512_unpacklo_epi16(block.x3, block.x4);
    const Vec u3 = _mm512_unpackhi_epi16(block.x3, block.x4);
    _mm512_storeu_si512(bytes, _mm512_shuffle_epi8(_mm512_unpacklo_epi32(u0, u2), swap));
    _mm512_storeu_si512(bytes + 64, _mm512_shuffle_epi8(_mm512_unpackhi_epi32(u0, u2), swap));
    _mm512_storeu_si512(bytes + 128, _mm512_shuffle_epi8(_mm512_unpacklo_epi32(u1, u3), swap));
    _mm512_storeu_si512(bytes + 192, _mm512_shuffle_epi8(_mm512_unpackhi_epi32(u1, u3), swap));
}

// `Groups` groups of 32 blocks side by side, row by row, so that the processor has
// independent work while each multiplication's result is on its way.
template <int Groups>
IDEACRYPT_INLINE void transformGroups(std::uint8_t* bytes, const LaneTable& table) {
    constexpr std::size_t kGroupBytes = kLanes * kBlockBytes;
    // The groups' words must live in registers, not in memory: unroll over the groups.
    Words blocks[Groups];
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
        blocks[g] = bytesToWords(bytes + g * kGroupBytes);
    }
    for (int row = 1; row <= kOutputRow; ++row) {
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
            ideaStep(blocks[g], table, row);
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
        wordsToBytes(blocks[g], bytes + g * kGroupBytes);
    }
}

}  // namespace

IDEACRYPT_TARGET std::size_t transformAvx512bw(std::uint8_t* bytes, std::size_t blocks,
                                               const SubkeyTable& table) {
    LaneTable lanes;
    spread(table, lanes);
    constexpr int kGroups = 3;
    std::size_t done = 0;
    for (; blocks - done >= kGroups * kLanes; done += kGroups * kLanes) {
        transformGroups<kGroups>(bytes + done * kBlockBytes, lanes);
    }
    for (; blocks - done >= kLanes; done += kLanes) {
        transformGroups<1>(bytes + done * kBlockBytes, lanes);
    }
    return done;
}

IDEACRYPT_TARGET void mulAvx512bw(const Word* a, Word b, Word* product, std::size_t count) {
    SubkeyTable table;
    table.subkey[1][1] = b;
    LaneTable lanes;
    spread(table, lanes);
    for (std::size_t i = 0; i < count; i += kLanes) {
        const std::size_t n = count - i < kLanes ? count - i : kLanes;
        const __mmask32 part = static_cast<__mmask32>((std::uint64_t{1} << n) - 1);
        const Vec words = _mm512_maskz_loadu_epi16(part, a + i);
        _mm512_mask_storeu_epi16(product + i, part, mul(words, lanes.subkey[1][1]));
    }
}

}  // namespace idea::kernels

#endif
