// The block transform on 8 blocks at once in SSE2 registers: each register holds the same
// word of 8 blocks, one block per 16-bit lane, and the cipher runs in those lanes exactly as
// transformBlock runs on one block. SSE2 is part of every x86-64 processor; the target
// attribute only states it.
#include "cipher/kernels.h"

#if IDEACRYPT_X86_KERNELS

#include <immintrin.h>

#define IDEACRYPT_TARGET __attribute__((target("sse2")))
#define IDEACRYPT_INLINE __attribute__((target("sse2"), always_inline)) inline

namespace idea::kernels {

namespace {

using Vec = __m128i;
constexpr std::size_t kLanes = 8;

// A subkey spread over every lane, with what the multiplication needs besides: 1 - z (the
// product when the other word is 0) and a mask of all ones when z is 0 (standing for 65536).
struct Lanes {
    Vec z, oneMinusZ, zIsZero;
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
            spread.z = _mm_set1_epi16(static_cast<short>(z));
            spread.oneMinusZ = _mm_set1_epi16(static_cast<short>(Word(1 - z)));
            spread.zIsZero = _mm_set1_epi16(z == 0 ? -1 : 0);
        }
    }
}

// mul in every lane. For nonzero a and z, with lo and hi the halves of the 32-bit product,
// a * z mod 65537 = lo - hi (+1 when that goes below zero). A zero z stands for 65536, whose
// product with a is a << 16: lo = 0 and hi = a, which the same formula turns into 1 - a. A
// zero a stands for 65536 too: the product is then 1 - z (1 when z is 0 as well).
IDEACRYPT_INLINE Vec mul(Vec a, const Lanes& z) {
    const Vec one = _mm_set1_epi16(1);
    const Vec lo = _mm_mullo_epi16(a, z.z);
    const Vec hi = _mm_or_si128(_mm_mulhi_epu16(a, z.z), _mm_and_si128(a, z.zIsZero));
    // Saturating differences: when hi > lo, lo - hi + 1 = -(hi - lo - 1); otherwise lo - hi.
    const Vec over = _mm_subs_epu16(hi, lo);
    const Vec product = _mm_sub_epi16(_mm_subs_epu16(lo, hi), _mm_subs_epu16(over, one));
    // Where a is 0, lo = hi = 0 and product = 0, so adding 1 - z gives the product.
    const Vec aIsZero = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    return _mm_add_epi16(product, _mm_and_si128(aIsZero, z.oneMinusZ));
}

IDEACRYPT_INLINE Vec add(Vec a, Vec b) {
    return _mm_add_epi16(a, b);
}
IDEACRYPT_INLINE Vec load(const void* from) {
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
}
IDEACRYPT_INLINE void store(void* to, Vec words) {
    _mm_storeu_si128(static_cast<__m128i*>(to), words);
}
IDEACRYPT_INLINE Vec xorOf(Vec a, Vec b) {
    return _mm_xor_si128(a, b);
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

IDEACRYPT_INLINE Vec swapBytes(Vec words) {
    return _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
}

// 8 blocks (64 bytes) into words: swap the bytes of each word (the words are big-endian),
// then three rounds of unpacking gather each word of the eight blocks. Which lane ends up
// holding which block does not matter as long as wordsToBytes puts it back.
IDEACRYPT_INLINE Words bytesToWords(const std::uint8_t* bytes) {
    const Vec r0 = swapBytes(load(bytes));
    const Vec r1 = swapBytes(load(bytes + 16));
    const Vec r2 = swapBytes(load(bytes + 32));
    const Vec r3 = swapBytes(load(bytes + 48));
    const Vec t0 = _mm_unpacklo_epi16(r0, r1);
    const Vec t1 = _mm_unpackhi_epi16(r0, r1);
    const Vec t2 = _mm_unpacklo_epi16(r2, r3);
    const Vec t3 = _mm_unpackhi_epi16(r2, r3);
    const Vec s0 = _mm_unpacklo_epi16(t0, t1);
    const Vec s1 = _mm_unpackhi_epi16(t0, t1);
    const Vec s2 = _mm_unpacklo_epi16(t2, t3);
    const Vec s3 = _mm_unpackhi_epi16(t2, t3);
    return Words{_mm_unpacklo_epi64(s0, s2), _mm_unpackhi_epi64(s0, s2), _mm_unpacklo_epi64(s1, s3),
                 _mm_unpackhi_epi64(s1, s3)};
}

IDEACRYPT_INLINE void wordsToBytes(const Words& block, std::uint8_t* bytes) {
    const Vec u0 = _mm_unpacklo_epi16(block.x1, block.x2);
    const Vec u1 = _mm_unpackhi_epi16(block.x1, block.x2);
    const Vec u2 = _mm_unpacklo_epi16(block.x3, block.x4);
    const Vec u3 = _mm_unpackhi_epi16(block.x3, block.x4);
    store(bytes, swapBytes(_mm_unpacklo_epi32(u0, u2)));
    store(bytes + 16, swapBytes(_mm_unpackhi_epi32(u0, u2)));
    store(bytes + 32, swapBytes(_mm_unpacklo_epi32(u1, u3)));
    store(bytes + 48, swapBytes(_mm_unpackhi_epi32(u1, u3)));
}

// `Groups` groups of 8 blocks side by side, row by row, so that the processor has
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

IDEACRYPT_TARGET std::size_t transformSse2(std::uint8_t* bytes, std::size_t blocks,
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

IDEACRYPT_TARGET void mulSse2(const Word* a, Word b, Word* product, std::size_t count) {
    SubkeyTable table;
    table.subkey[1][1] = b;
    LaneTable lanes;
    spread(table, lanes);
    for (std::size_t i = 0; i < count; i += kLanes) {
        // A last part shorter than a register goes through a full-width copy.
        Word in[kLanes] = {};
        Word out[kLanes];
        const std::size_t n = count - i < kLanes ? count - i : kLanes;
        for (std::size_t k = 0; k < n; ++k) {
            in[k] = a[i + k];
        }
        store(out, mul(load(in), lanes.subkey[1][1]));
        for (std::size_t k = 0; k < n; ++k) {
            product[i + k] = out[k];
        }
    }
}

}  // namespace idea::kernels

#endif
