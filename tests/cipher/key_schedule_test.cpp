#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "cipher/idea.h"

namespace {

using idea::Block;
using idea::Key;
using idea::KeyWords;
using idea::SubkeyTable;
using idea::Word;

Key randomKey(std::mt19937_64& random) {
    Key key{};
    for (auto& byte : key) {
        byte = static_cast<std::uint8_t>(random());
    }
    return key;
}

// The 128-bit rotation done on two 64-bit halves, as a reference for the digit-text form.
KeyWords rotatedLeft25(const KeyWords& words) {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (int i = 0; i < 4; ++i) {
        high = high << 16 | words[i];
        low = low << 16 | words[4 + i];
    }
    const std::uint64_t newHigh = high << 25 | low >> 39;
    const std::uint64_t newLow = low << 25 | high >> 39;
    KeyWords out{};
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<Word>(newHigh >> (48 - 16 * i));
        out[4 + i] = static_cast<Word>(newLow >> (48 - 16 * i));
    }
    return out;
}

TEST(KeyWords, AreBigEndianPairsOfKeyBytes) {
    const Key key{0x01, 0x02, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x7F};
    const KeyWords words = idea::keyWordsOf(key);
    EXPECT_EQ(words[0], 0x0102);
    EXPECT_EQ(words[1], 0xFF00);
    EXPECT_EQ(words[7], 0x807F);
}

TEST(RotateKey25, WrapsTheTopBitAroundToBit24) {
    KeyWords words{0x8000, 0, 0, 0, 0, 0, 0, 1};
    idea::rotateKey25(words);
    // Bit 127 goes to bit (127 + 25) mod 128 = 24, bit 8 of word 6 (bits 31..16);
    // bit 0 goes to bit 25, bit 9 of word 6.
    EXPECT_EQ(words, (KeyWords{0, 0, 0, 0, 0, 0, 0x0300, 0}));
}

TEST(RotateKey25, EqualsA128BitRotationOnRandomKeys) {
    std::mt19937_64 random(25);
    for (int i = 0; i < 2000; ++i) {
        KeyWords words = idea::keyWordsOf(randomKey(random));
        const KeyWords expected = rotatedLeft25(words);
        idea::rotateKey25(words);
        ASSERT_EQ(words, expected);
    }
}

TEST(ExpandKey, LaysOutKeyWordsThenRotations) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 100; ++i) {
        const KeyWords original = idea::keyWordsOf(randomKey(random));
        KeyWords scratch = original;
        SubkeyTable table;
        idea::expandKey(scratch, table);

        // The 52 subkeys are the first 52 words of key, key<<<25, key<<<50, ...
        KeyWords rotated = original;
        int n = 0;
        for (int row = 1; row <= idea::kOutputRow; ++row) {
            const int positions =
                row == idea::kOutputRow ? idea::kOutputSubkeys : idea::kRoundSubkeys;
            for (int position = 1; position <= positions; ++position, ++n) {
                if (n > 0 && n % 8 == 0) {
                    rotated = rotatedLeft25(rotated);
                }
                ASSERT_EQ(table.subkey[row][position], rotated[n % 8]) << row << "," << position;
            }
        }
        EXPECT_EQ(table.subkey[1][1], original[0]);
        EXPECT_EQ(table.subkey[1][6], original[5]);
        EXPECT_EQ(table.subkey[2][1], original[6]);
        EXPECT_EQ(table.subkey[2][2], original[7]);
        EXPECT_EQ(table.subkey[2][3], rotatedLeft25(original)[0]);
        // After six rotations the scratch words hold the key rotated by 150 bits.
        EXPECT_EQ(scratch, rotated);
    }
}

TEST(ExpandKey, ZeroKeyGivesZeroTablesBothWays) {
    KeyWords words{};
    SubkeyTable encryption;
    SubkeyTable decryption;
    idea::expandKey(words, encryption);
    idea::invertKey(encryption, decryption);
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        for (int position = 1; position <= idea::kRoundSubkeys; ++position) {
            EXPECT_EQ(encryption.subkey[row][position], 0);
            EXPECT_EQ(decryption.subkey[row][position], 0);
        }
    }
}

TEST(InvertKey, InvertsMultiplicativeAndAdditiveSubkeys) {
    std::mt19937_64 random(3);
    KeyWords words = idea::keyWordsOf(randomKey(random));
    SubkeyTable z;
    SubkeyTable d;
    idea::expandKey(words, z);
    idea::invertKey(z, d);
    for (int k = 1; k <= idea::kOutputRow; ++k) {
        const int s = 10 - k;
        EXPECT_EQ(idea::mul(d.subkey[k][1], z.subkey[s][1]), 1);
        EXPECT_EQ(idea::mul(d.subkey[k][4], z.subkey[s][4]), 1);
        const bool crossed = k != 1 && k != idea::kOutputRow;
        EXPECT_EQ(static_cast<Word>(d.subkey[k][2] + z.subkey[s][crossed ? 3 : 2]), 0);
        EXPECT_EQ(static_cast<Word>(d.subkey[k][3] + z.subkey[s][crossed ? 2 : 3]), 0);
    }
}

TEST(InvertKey, DecryptionTableUndoesEncryptionTable) {
    std::mt19937_64 random(11);
    const Word specialWords[] = {0, 1, 0xFFFF, 0x8000};
    for (int i = 0; i < 500; ++i) {
        // Every fifth key is mostly zero bytes, so that zero subkeys occur often.
        Key key = randomKey(random);
        if (i % 5 == 0) {
            for (std::size_t j = 0; j < key.size(); ++j) {
                key[j] = j == static_cast<std::size_t>(i / 5 % 16) ? key[j] : 0;
            }
        }
        if (i == 0) {
            key = Key{};
        }
        KeyWords words = idea::keyWordsOf(key);
        SubkeyTable z;
        SubkeyTable d;
        idea::expandKey(words, z);
        idea::invertKey(z, d);
        for (int j = 0; j < 20; ++j) {
            Word w[4];
            for (auto& x : w) {
                x = random() % 3 == 0 ? specialWords[random() % 4] : static_cast<Word>(random());
            }
            const Block original{w[0], w[1], w[2], w[3]};
            Block block = original;
            idea::transformBlock(block, z);
            idea::transformBlock(block, d);
            ASSERT_EQ(block.x1, original.x1);
            ASSERT_EQ(block.x2, original.x2);
            ASSERT_EQ(block.x3, original.x3);
            ASSERT_EQ(block.x4, original.x4);
        }
    }
}

}  // namespace
