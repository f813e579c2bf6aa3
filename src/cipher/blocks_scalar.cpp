// The scalar kernel: lanes one block wide, in plain integer registers, on any processor.
//
// The rounds of one block form one long chain of multiplications, each waiting for the
// last; four blocks in flight give the processor independent work in the meantime. The
// multiplication takes its subkey ready-made (0 already turned into 65536), so only the
// data word needs that step: mul without its masks for the zero cases.
#include "cipher/kernel_entries.h"

#include "cipher/lane_kernel.h"

namespace idea::simd {

namespace {

// mul(a, z) for z given as the number 1 to 65536 it stands for. With a as that number
// too, the product p is at most 2^32, and p = hi * 65536 + lo = lo - hi modulo 65537;
// lo - hi lies in [-65536, 65535] and is never 0, so adding 65537 where it is below zero
// gives the product in [1, 65536], whose low 16 bits are the word (65536 as 0).
inline Word mulByNumber(Word a, std::uint32_t z) {
    const std::uint64_t number = ((a - 1u) & 0xFFFFu) + 1u;
    const std::uint64_t product = number * z;
    const auto lo = static_cast<std::uint32_t>(product & 0xFFFF);
    const auto hi = static_cast<std::uint32_t>(product >> 16);
    const std::uint32_t difference = lo - hi;
    return static_cast<Word>(difference + (65537u & (0u - (difference >> 31))));
}

inline Word wordAt(const std::uint8_t* bytes) {
    return static_cast<Word>(bytes[0] << 8 | bytes[1]);
}

inline void putWord(Word word, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(word >> 8);
    bytes[1] = static_cast<std::uint8_t>(word);
}

struct ScalarLanes {
    using Vec = Word;
    using Words = LaneWords<ScalarLanes>;
    static constexpr std::size_t kLanes = 1;

    // The word itself for the additions, and the number 1 to 65536 it stands for at the
    // multiplications: (z - 1) mod 65536, plus 1, so that nothing branches on z.
    struct Subkey {
        Word z;
        std::uint32_t number;
    };

    IDEACRYPT_LANE_INLINE static Subkey spread(Word z) {
        return Subkey{z, ((z - 1u) & 0xFFFFu) + 1u};
    }
    IDEACRYPT_LANE_INLINE static Vec mul(Vec a, const Subkey& z) {
        return mulByNumber(a, z.number);
    }
    IDEACRYPT_LANE_INLINE static Vec add(Vec a, Vec b) { return static_cast<Word>(a + b); }
    IDEACRYPT_LANE_INLINE static Vec xorOf(Vec a, Vec b) { return static_cast<Word>(a ^ b); }

    IDEACRYPT_LANE_INLINE static Words load(const std::uint8_t* bytes) {
        return {wordAt(bytes), wordAt(bytes + 2), wordAt(bytes + 4), wordAt(bytes + 6)};
    }
    IDEACRYPT_LANE_INLINE static void store(const Words& block, std::uint8_t* bytes) {
        putWord(block.x1, bytes);
        putWord(block.x2, bytes + 2);
        putWord(block.x3, bytes + 4);
        putWord(block.x4, bytes + 6);
    }
    IDEACRYPT_LANE_INLINE static Vec loadWords(const Word* words) { return *words; }
    IDEACRYPT_LANE_INLINE static void storeWords(Word* words, Vec v) { *words = v; }
};

}  // namespace

std::size_t transformScalar(std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    return transformWholeGroups<ScalarLanes, 4>(bytes, table);
}

void mulScalar(std::span<const Word> a, Word b, std::span<Word> product) {
    mulEveryLane<ScalarLanes>(a, b, product);
}

}  // namespace idea::simd
