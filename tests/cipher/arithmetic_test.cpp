// mul and mulInverse against references that share no formula with them: the product
// reduced by 64-bit division, discrete logarithms to the base 3 (a generator of the
// multiplicative group modulo the prime 65537), and Fermat's little theorem.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cipher/idea.h"

namespace {

using idea::mul;
using idea::mulInverse;
using idea::Word;

constexpr std::uint64_t kModulus = 65537;

// A word as the residue it stands for: 0 is 65536.
std::uint64_t residueOf(Word w) {
    return w == 0 ? 0x10000u : w;
}

Word wordOf(std::uint64_t residue) {
    return residue == 0x10000u ? Word{0} : static_cast<Word>(residue);
}

// The definition: the full product reduced by division.
Word mulByDivision(Word a, Word b) {
    return wordOf(residueOf(a) * residueOf(b) % kModulus);
}

// Powers and logarithms of 3 modulo 65537: a product is the power of the sum of the
// logarithms, with no multiplication of the words at all.
class Logarithms {
  public:
    Logarithms() : power_(65536), log_(65537, kUnset) {
        std::uint64_t x = 1;
        for (std::uint32_t i = 0; i < 65536; ++i) {
            power_[i] = static_cast<std::uint32_t>(x);
            log_[x] = i;
            x = x * 3 % kModulus;
        }
    }

    // True when 3 reached every nonzero residue, so that the tables are complete.
    bool complete() const {
        for (std::uint64_t r = 1; r <= 65536; ++r) {
            if (log_[r] == kUnset) {
                return false;
            }
        }
        return true;
    }

    Word mul(Word a, Word b) const {
        const std::uint32_t sum = log_[residueOf(a)] + log_[residueOf(b)];
        return wordOf(power_[sum % 65536]);
    }

    Word inverse(Word x) const { return wordOf(power_[(65536 - log_[residueOf(x)]) % 65536]); }

  private:
    static constexpr std::uint32_t kUnset = 0xFFFFFFFF;
    std::vector<std::uint32_t> power_;
    std::vector<std::uint32_t> log_;
};

const Logarithms& logarithms() {
    static const Logarithms tables;
    return tables;
}

// x^(p-2) = x^-1 modulo the prime p.
Word inverseByFermat(Word x) {
    std::uint64_t result = 1;
    std::uint64_t base = residueOf(x);
    for (std::uint64_t exponent = kModulus - 2; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result = result * base % kModulus;
        }
        base = base * base % kModulus;
    }
    return wordOf(result);
}

TEST(References, ThreeGeneratesEveryNonzeroResidue) {
    ASSERT_TRUE(logarithms().complete());
    EXPECT_EQ(logarithms().mul(2, 3), 6);
    EXPECT_EQ(inverseByFermat(2), 32769);
}

// mul is usable in constant expressions.
static_assert(mul(0, 0) == 1 && mul(0, 1) == 0 && mul(2, 0x8001) == 1);

struct MulCase {
    Word a, b, product;
};

TEST(Mul, CornerWords) {
    const MulCase cases[] = {
        {0, 0, 1},                 // 65536 * 65536 = (-1)(-1) = 1
        {0, 1, 0},                 // 65536 * 1 = 65536, stored as 0
        {0, 2, 0xFFFF},            // -2 = 65535
        {1, 0x1234, 0x1234},       // identity
        {2, 0x8000, 0},            // 65536
        {2, 0x8001, 1},            // 65538 = 1
        {0x8000, 0x8000, 49153},   // 2^30 = 2^32 / 4 = 1 / 4, and 4 * 49153 = 3 * 65537 + 1
        {0xFFFF, 0xFFFF, 4},       // (-2)(-2)
        {0xFFFF, 0, 2},            // (-2)(-1)
        {0x8000, 0, 0x8001},       // -32768 = 32769
        {0xFFFF, 0x8000, 0x0001},  // (-2)(32768) = -65536 = 1
        {0x00FF, 0x0101, 0xFFFF},  // 65535: lo = 0xFFFF, hi = 0, nothing to reduce
        {0x0100, 0x0100, 0},       // 65536: lo = 0, hi = 1, lo - hi below zero, stored as 0
        {0x0101, 0x0101, 0x0200},  // 66049 = 512 + 65537: lo = 0x0201, hi = 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mul(c.a, c.b), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(mul(c.b, c.a), c.product) << c.b << " * " << c.a;
        EXPECT_EQ(mulByDivision(c.a, c.b), c.product) << "by division " << c.a << " * " << c.b;
        EXPECT_EQ(logarithms().mul(c.a, c.b), c.product) << "by logs " << c.a << " * " << c.b;
    }
}

TEST(Mul, EveryWordTimesChosenWordsMatchesLogarithms) {
    std::vector<Word> factors = {0,      1,      2,      3,      0x00FF, 0x0100,
                                 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    std::mt19937_64 random(10);
    while (factors.size() < 48) {
        factors.push_back(static_cast<Word>(random()));
    }
    for (const Word b : factors) {
        for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
            ASSERT_EQ(mul(static_cast<Word>(a), b), logarithms().mul(static_cast<Word>(a), b))
                << a << " * " << b;
        }
    }
}

TEST(Mul, RandomPairsMatchDivisionAndLogarithms) {
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 2'000'000; ++i) {
        const auto a = static_cast<Word>(random());
        const auto b = static_cast<Word>(random());
        const Word product = mul(a, b);
        ASSERT_EQ(product, mulByDivision(a, b)) << a << " * " << b;
        ASSERT_EQ(product, logarithms().mul(a, b)) << a << " * " << b;
    }
}

TEST(Mul, ZeroTimesAnyWordIsItsNegationModulo65537) {
    for (unsigned x = 1; x <= 0xFFFF; ++x) {
        ASSERT_EQ(mul(0, static_cast<Word>(x)), static_cast<Word>(65537u - x)) << x;
        ASSERT_EQ(mul(static_cast<Word>(x), 0), static_cast<Word>(65537u - x)) << x;
    }
}

TEST(MulInverse, EveryWordMatchesFermatAndLogarithms) {
    for (unsigned x = 0; x <= 0xFFFF; ++x) {
        const auto word = static_cast<Word>(x);
        const Word inverse = mulInverse(word);
        ASSERT_EQ(inverse, inverseByFermat(word)) << x;
        ASSERT_EQ(inverse, logarithms().inverse(word)) << x;
        ASSERT_EQ(mulByDivision(word, inverse), 1) << x;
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
