#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "cipher/idea.h"

namespace {

using idea::mul;
using idea::mulInverse;
using idea::Word;

// The definition, written independently of the implementation's branches: the word 0
// stands for 65536, the product is formed at 64 bits and reduced modulo 65537, and a
// result of 65536 is stored as 0.
Word mulByDefinition(Word a, Word b) {
    const std::uint64_t wideA = a == 0 ? 0x10000u : a;
    const std::uint64_t wideB = b == 0 ? 0x10000u : b;
    const std::uint64_t residue = (wideA * wideB) % 65537u;
    return residue == 0x10000u ? Word{0} : static_cast<Word>(residue);
}

struct MulCase {
    Word a, b, product;
};

TEST(Mul, CornerWords) {
    const MulCase cases[] = {
        {0, 0, 1},                // 65536 * 65536 = (-1)(-1) = 1
        {0, 1, 0},                // 65536 * 1 = 65536, stored as 0
        {0, 2, 0xFFFF},           // -2 = 65535
        {1, 0x1234, 0x1234},      // identity
        {2, 0x8000, 0},           // 65536
        {2, 0x8001, 1},           // 65538 = 1
        {0x8000, 0x8000, 49153},  // 2^30 = 2^32 / 4 = 1 / 4, and 4 * 49153 = 3 * 65537 + 1
        {0xFFFF, 0xFFFF, 4},      // (-2)(-2)
        {0xFFFF, 0, 2},           // (-2)(-1)
        {0x8000, 0, 0x8001},      // -32768 = 32769
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mul(c.a, c.b), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(mul(c.b, c.a), c.product) << c.b << " * " << c.a;
        EXPECT_EQ(mulByDefinition(c.a, c.b), c.product) << "definition " << c.a << " * " << c.b;
    }
}

TEST(Mul, MatchesDefinitionOnRandomWords) {
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<unsigned> word(0, 0xFFFF);
    for (int i = 0; i < 2'000'000; ++i) {
        const auto a = static_cast<Word>(word(random));
        const auto b = static_cast<Word>(word(random));
        ASSERT_EQ(mul(a, b), mulByDefinition(a, b)) << a << " * " << b;
    }
}

TEST(Mul, ZeroTimesAnyWordIsItsNegationModulo65537) {
    for (unsigned x = 1; x <= 0xFFFF; ++x) {
        ASSERT_EQ(mul(0, static_cast<Word>(x)), static_cast<Word>(65537u - x)) << x;
    }
}

TEST(MulInverse, InvertsEveryWord) {
    for (unsigned x = 0; x <= 0xFFFF; ++x) {
        const Word inverse = mulInverse(static_cast<Word>(x));
        ASSERT_EQ(mul(static_cast<Word>(x), inverse), 1) << x;
    }
}

TEST(MulInverse, FixedPointsAndKnownValues) {
    EXPECT_EQ(mulInverse(0), 0);
    EXPECT_EQ(mulInverse(1), 1);
    EXPECT_EQ(mulInverse(2), 32769);        // 2 * 32769 = 65538 = 1
    EXPECT_EQ(mulInverse(0xFFFF), 0x8000);  // (-2)^-1 = -32769 = 32768
}

TEST(AdditiveInverse, ZeroIsItsOwn) {
    // The key schedule negates words as 65536 - x, kept to 16 bits.
    EXPECT_EQ(static_cast<Word>(0x10000 - 0), 0);
    EXPECT_EQ(static_cast<Word>(0x10000 - 1), 0xFFFF);
}

}  // namespace
