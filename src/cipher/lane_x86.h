// The x86 pieces of the lane kernels, written once for the three register widths:
//   X86Ops<Bits>            the few intrinsics the kernels use, by width (128: SSE2,
//                           256: AVX2, 512: AVX-512BW), enough for lane_kernel.h's MaskMul,
//   ShuffleTranspose<Ops>   blocks to words and back with byte shuffles (AVX2, AVX-512BW).
// A kernel file builds its lane traits (lane_kernel.h) from these and adds what only its
// instruction set has. Include after lane_kernel.h and <immintrin.h>.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/idea.h"
#include "cipher/lane_kernel.h"

namespace idea::simd {

namespace {

template <int Bits>
struct X86Register;
template <>
struct X86Register<128> {
    using type = __m128i;
};
template <>
struct X86Register<256> {
    using type = __m256i;
};
template <>
struct X86Register<512> {
    using type = __m512i;
};

template <int Bits>
struct X86Ops {
    using Vec = typename X86Register<Bits>::type;
    using Words = LaneWords<X86Ops>;
    static constexpr std::size_t kLanes = Bits / 16;

    IDEACRYPT_LANE_INLINE static Vec splat(Word w) {
        const auto s = static_cast<short>(w);
        if constexpr (Bits == 128) {
            return _mm_set1_epi16(s);
        } else if constexpr (Bits == 256) {
            return _mm256_set1_epi16(s);
        } else {
            return _mm512_set1_epi16(s);
        }
    }

    IDEACRYPT_LANE_INLINE static Vec loadBytes(const void* from) {
        if constexpr (Bits == 128) {
            return _mm_loadu_si128(static_cast<const __m128i*>(from));
        } else if constexpr (Bits == 256) {
            return _mm256_loadu_si256(static_cast<const __m256i*>(from));
        } else {
            return _mm512_loadu_si512(from);
        }
    }

    IDEACRYPT_LANE_INLINE static void storeBytes(void* to, Vec v) {
        if constexpr (Bits == 128) {
            _mm_storeu_si128(static_cast<__m128i*>(to), v);
        } else if constexpr (Bits == 256) {
            _mm256_storeu_si256(static_cast<__m256i*>(to), v);
        } else {
            _mm512_storeu_si512(to, v);
        }
    }

    IDEACRYPT_LANE_INLINE static Vec loadWords(const Word* words) { return loadBytes(words); }
    IDEACRYPT_LANE_INLINE static void storeWords(Word* words, Vec v) { storeBytes(words, v); }

    IDEACRYPT_LANE_INLINE static Vec add(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_add_epi16(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_add_epi16(a, b);
        } else {
            return _mm512_add_epi16(a, b);
        }
    }

    IDEACRYPT_LANE_INLINE static Vec xorOf(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_xor_si128(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_xor_si256(a, b);
        } else {
            return _mm512_xor_si512(a, b);
        }
    }

    IDEACRYPT_LANE_INLINE static Vec sub(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_sub_epi16(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_sub_epi16(a, b);
        } else {
            return _mm512_sub_epi16(a, b);
        }
    }

    IDEACRYPT_LANE_INLINE static Vec andOf(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_and_si128(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_and_si256(a, b);
        } else {
            return _mm512_and_si512(a, b);
        }
    }

    IDEACRYPT_LANE_INLINE static Vec orOf(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_or_si128(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_or_si256(a, b);
        } else {
            return _mm512_or_si512(a, b);
        }
    }

    // The low and the high 16 bits of the unsigned 32-bit products.
    IDEACRYPT_LANE_INLINE static Vec mulLow(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_mullo_epi16(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_mullo_epi16(a, b);
        } else {
            return _mm512_mullo_epi16(a, b);
        }
    }

    IDEACRYPT_LANE_INLINE static Vec mulHigh(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_mulhi_epu16(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_mulhi_epu16(a, b);
        } else {
            return _mm512_mulhi_epu16(a, b);
        }
    }

    // All ones in the lanes that hold 0. Not in AVX-512, whose comparisons give bit masks.
    IDEACRYPT_LANE_INLINE static Vec zeroLanes(Vec a) {
        static_assert(Bits != 512, "AVX-512 compares into mask registers");
        if constexpr (Bits == 128) {
            return _mm_cmpeq_epi16(a, _mm_setzero_si128());
        } else {
            return _mm256_cmpeq_epi16(a, _mm256_setzero_si256());
        }
    }

    // Unsigned 16-bit subtraction that stops at 0.
    IDEACRYPT_LANE_INLINE static Vec subtractDownTo0(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            return _mm_subs_epu16(a, b);
        } else if constexpr (Bits == 256) {
            return _mm256_subs_epu16(a, b);
        } else {
            return _mm512_subs_epu16(a, b);
        }
    }

    // Interleaves the low (kHigh false) or high halves of each 128-bit part of a and b, in
    // units of Unit bits.
    template <int Unit, bool kHigh>
    IDEACRYPT_LANE_INLINE static Vec interleave(Vec a, Vec b) {
        if constexpr (Bits == 128) {
            if constexpr (Unit == 16) {
                return kHigh ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
            } else if constexpr (Unit == 32) {
                return kHigh ? _mm_unpackhi_epi32(a, b) : _mm_unpacklo_epi32(a, b);
            } else {
                return kHigh ? _mm_unpackhi_epi64(a, b) : _mm_unpacklo_epi64(a, b);
            }
        } else if constexpr (Bits == 256) {
            if constexpr (Unit == 16) {
                return kHigh ? _mm256_unpackhi_epi16(a, b) : _mm256_unpacklo_epi16(a, b);
            } else if constexpr (Unit == 32) {
                return kHigh ? _mm256_unpackhi_epi32(a, b) : _mm256_unpacklo_epi32(a, b);
            } else {
                return kHigh ? _mm256_unpackhi_epi64(a, b) : _mm256_unpacklo_epi64(a, b);
            }
        } else {
            if constexpr (Unit == 16) {
                return kHigh ? _mm512_unpackhi_epi16(a, b) : _mm512_unpacklo_epi16(a, b);
            } else if constexpr (Unit == 32) {
                return kHigh ? _mm512_unpackhi_epi32(a, b) : _mm512_unpacklo_epi32(a, b);
            } else {
                return kHigh ? _mm512_unpackhi_epi64(a, b) : _mm512_unpacklo_epi64(a, b);
            }
        }
    }

    // Byte i of each 128-bit part of the result is byte pattern[i] of the same part of v.
    // Not in SSE2 (it came with SSSE3).
    IDEACRYPT_LANE_INLINE static Vec shuffleBytes(Vec v, const __m128i& pattern) {
        static_assert(Bits != 128, "SSE2 has no byte shuffle");
        if constexpr (Bits == 256) {
            return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(pattern));
        } else {
            return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(pattern));
        }
    }
};

// Blocks to words and back for the widths with a byte shuffle: within each 128-bit part,
// one shuffle per register swaps the bytes of each word (the words are high byte first) and
// pairs word i of its two blocks; two rounds of interleaving then gather each word of the
// part's blocks. Which lane ends up holding which block does not matter: store undoes load.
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
        const Vec s0 = Ops::template interleave<32, false>(r0, r1);
        const Vec s1 = Ops::template interleave<32, true>(r0, r1);
        const Vec s2 = Ops::template interleave<32, false>(r2, r3);
        const Vec s3 = Ops::template interleave<32, true>(r2, r3);
        return {Ops::template interleave<64, false>(s0, s2),
                Ops::template interleave<64, true>(s0, s2),
                Ops::template interleave<64, false>(s1, s3),
                Ops::template interleave<64, true>(s1, s3)};
    }

    IDEACRYPT_LANE_INLINE static void store(const typename Ops::Words& block, std::uint8_t* bytes) {
        const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        const Vec u0 = Ops::template interleave<16, false>(block.x1, block.x2);
        const Vec u1 = Ops::template interleave<16, true>(block.x1, block.x2);
        const Vec u2 = Ops::template interleave<16, false>(block.x3, block.x4);
        const Vec u3 = Ops::template interleave<16, true>(block.x3, block.x4);
        Ops::storeBytes(bytes,
                        Ops::shuffleBytes(Ops::template interleave<32, false>(u0, u2), swap));
        Ops::storeBytes(bytes + kRegisterBytes,
                        Ops::shuffleBytes(Ops::template interleave<32, true>(u0, u2), swap));
        Ops::storeBytes(bytes + 2 * kRegisterBytes,
                        Ops::shuffleBytes(Ops::template interleave<32, false>(u1, u3), swap));
        Ops::storeBytes(bytes + 3 * kRegisterBytes,
                        Ops::shuffleBytes(Ops::template interleave<32, true>(u1, u3), swap));
    }
};

}  // namespace

}  // namespace idea::simd
