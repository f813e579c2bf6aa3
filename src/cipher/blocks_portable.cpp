// The block transform on 8 blocks at once, one block per 16-bit lane of the compiler's own
// 16-byte vector type (GCC and Clang), for every machine without a hand-written kernel:
// the compiler lowers it to the vector unit where the target has one (VSX on POWER, NEON,
// SSE2) and to ordinary registers where it has none. The rounds and the multiplication are
// lane_kernel.h's, over the operations below.
//
// One operation has no vector operator: the high halves of the 16-bit products. It is
// written as a loop over the lanes in the form the compiler's loop vectoriser knows (it
// turns it into one multiply-high instruction where the target has one, or into the
// widening multiplies); with no vector unit it stays scalar code without branches. The
// loop is kept whole (unroll 1) until the vectoriser has seen it: unrolled early, GCC's
// block vectoriser gets only some of the kernel's 24 multiplications right, and the rest
// become eight scalar products each.
//
// Without a vector unit that loop must not be vectorised at all: GCC 12 on RISC-V then
// emulates the 16-bit multiply-high in 64-bit registers as one 64-bit multiply-high, which
// is wrong. There (IDEACRYPT_PORTABLE_VECTOR_UNIT is 0, kernels.h) each lane's word passes
// through an empty asm statement that the vectoriser cannot see through; the kernel is
// then not chosen, but the tests still run it.
//
// Byte order: element i of a vector is element i on every host; only a load of the file's
// bytes into 16-bit elements sees the host's order, so on a little-endian host each
// element's two bytes are swapped after the load and before the store. The rest is
// element shuffles, the same on both orders.
#include "cipher/kernel_entries.h"

#include <cstring>

#include "cipher/lane_kernel.h"

namespace idea::simd {

namespace {

struct PortableOps {
    using Vec = Word __attribute__((vector_size(16)));
    using Words = LaneWords<PortableOps>;
    static constexpr std::size_t kLanes = 8;
    static constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

    IDEACRYPT_LANE_INLINE static Vec splat(Word w) { return Vec{} + w; }
    IDEACRYPT_LANE_INLINE static Vec add(Vec a, Vec b) { return a + b; }
    IDEACRYPT_LANE_INLINE static Vec sub(Vec a, Vec b) { return a - b; }
    IDEACRYPT_LANE_INLINE static Vec xorOf(Vec a, Vec b) { return a ^ b; }
    IDEACRYPT_LANE_INLINE static Vec andOf(Vec a, Vec b) { return a & b; }
    IDEACRYPT_LANE_INLINE static Vec orOf(Vec a, Vec b) { return a | b; }
    IDEACRYPT_LANE_INLINE static Vec mulLow(Vec a, Vec b) { return a * b; }
    // A comparison gives -1 (all ones) in the lanes where it holds, 0 elsewhere.
    IDEACRYPT_LANE_INLINE static Vec zeroLanes(Vec a) { return reinterpret_cast<Vec>(a == 0); }

    IDEACRYPT_LANE_INLINE static Vec mulHigh(Vec a, Vec b) {
        Vec high;
#if IDEACRYPT_PORTABLE_VECTOR_UNIT
#pragma GCC unroll 1
        for (std::size_t i = 0; i < kLanes; ++i) {
            high[i] = static_cast<Word>((std::uint32_t{a[i]} * std::uint32_t{b[i]}) >> 16);
        }
#else
        for (std::size_t i = 0; i < kLanes; ++i) {
            std::uint32_t lane = a[i];
            // Opaque to the vectoriser (see above), and free of any instruction.
            asm("" : "+r"(lane));
            high[i] = static_cast<Word>((lane * std::uint32_t{b[i]}) >> 16);
        }
#endif
        return high;
    }

    IDEACRYPT_LANE_INLINE static Vec loadWords(const Word* words) {
        Vec v;
        std::memcpy(&v, words, sizeof v);
        return v;
    }

    IDEACRYPT_LANE_INLINE static void storeWords(Word* words, Vec v) {
        std::memcpy(words, &v, sizeof v);
    }

    // The file's words are high byte first: on a little-endian host each element's bytes
    // change places; on a big-endian one they are already in order.
    IDEACRYPT_LANE_INLINE static Vec fromFileOrder(Vec v) {
        if constexpr (kLittleEndian) {
            return (v << 8) | (v >> 8);
        } else {
            return v;
        }
    }

    IDEACRYPT_LANE_INLINE static Vec loadBytes(const std::uint8_t* bytes) {
        Vec v;
        std::memcpy(&v, bytes, sizeof v);
        return fromFileOrder(v);
    }

    IDEACRYPT_LANE_INLINE static void storeBytes(std::uint8_t* bytes, Vec v) {
        v = fromFileOrder(v);
        std::memcpy(bytes, &v, sizeof v);
    }

    // Interleaves the low (or high) halves of a and b in units of 1, 2 or 4 elements: the
    // steps of SSE2's transposition, which the compiler maps to each target's own.
    IDEACRYPT_LANE_INLINE static Vec low16(Vec a, Vec b) {
        return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
    }
    IDEACRYPT_LANE_INLINE static Vec high16(Vec a, Vec b) {
        return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
    }
    IDEACRYPT_LANE_INLINE static Vec low32(Vec a, Vec b) {
        return __builtin_shufflevector(a, b, 0, 1, 8, 9, 2, 3, 10, 11);
    }
    IDEACRYPT_LANE_INLINE static Vec high32(Vec a, Vec b) {
        return __builtin_shufflevector(a, b, 4, 5, 12, 13, 6, 7, 14, 15);
    }
    IDEACRYPT_LANE_INLINE static Vec low64(Vec a, Vec b) {
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
    }
    IDEACRYPT_LANE_INLINE static Vec high64(Vec a, Vec b) {
        return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    }

    // 8 blocks (64 bytes) into words: register k holds blocks 2k and 2k + 1; three rounds of
    // interleaving gather word i of the eight blocks, in order, into x(i+1).
    IDEACRYPT_LANE_INLINE static Words load(const std::uint8_t* bytes) {
        const Vec r0 = loadBytes(bytes);
        const Vec r1 = loadBytes(bytes + 16);
        const Vec r2 = loadBytes(bytes + 32);
        const Vec r3 = loadBytes(bytes + 48);
        const Vec t0 = low16(r0, r1);
        const Vec t1 = high16(r0, r1);
        const Vec t2 = low16(r2, r3);
        const Vec t3 = high16(r2, r3);
        const Vec s0 = low16(t0, t1);
        const Vec s1 = high16(t0, t1);
        const Vec s2 = low16(t2, t3);
        const Vec s3 = high16(t2, t3);
        return {low64(s0, s2), high64(s0, s2), low64(s1, s3), high64(s1, s3)};
    }

    IDEACRYPT_LANE_INLINE static void store(const Words& block, std::uint8_t* bytes) {
        const Vec u0 = low16(block.x1, block.x2);
        const Vec u1 = high16(block.x1, block.x2);
        const Vec u2 = low16(block.x3, block.x4);
        const Vec u3 = high16(block.x3, block.x4);
        storeBytes(bytes, low32(u0, u2));
        storeBytes(bytes + 16, high32(u0, u2));
        storeBytes(bytes + 32, low32(u1, u3));
        storeBytes(bytes + 48, high32(u1, u3));
    }
};

// MaskMul's multiplication with a comparison in place of its saturating subtractions,
// which no operator gives: a compiler that lowers a vector to ordinary registers may
// compute a lane's maximum with a branch on the data, but a comparison's all-ones or zero
// it computes with a set-on-less-than. Same subkeys, same zero rules as MaskMul.
struct PortableLanes : PortableOps, MaskMul<PortableOps> {
    using PortableOps::Vec;

    IDEACRYPT_LANE_INLINE static Vec mul(Vec a, const Subkey& z) {
        const Vec lo = mulLow(a, z.z);
        const Vec hi = orOf(mulHigh(a, z.z), andOf(a, z.zIsZero));
        // lo - hi, plus 1 where that went below zero (subtracting the all-ones mask).
        const Vec product = lo - hi - reinterpret_cast<Vec>(lo < hi);
        return product + (zeroLanes(a) & z.oneMinusZ);
    }
};

}  // namespace

IDEACRYPT_LANE_ENTRIES(PortableLanes, transformPortable, mulPortable)

}  // namespace idea::simd
