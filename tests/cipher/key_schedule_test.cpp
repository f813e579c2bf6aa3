/*
 * Checks the IDEA key schedule from key bytes to finished tables: bytes become words, the words
 * are rotated and laid out as encryption subkeys, and these are inverted for decryption. Rotation
 * and layout are compared with a slow reference that moves text digits, so a shifting error in the
 * library cannot hide in the expected values. The inversion is checked by its arithmetic and by a
 * round trip through the block transform. Generators have fixed seeds, so each run sees the same
 * keys.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "cipher/idea.h"

namespace {

using idea::Block;
using idea::Key;
using idea::KeyWords;
using idea::SubkeyTable;
using idea::Word;

// Keeps the low 8 bits of one draw per byte. The generator is passed by reference because a copy
// would give the same key on the next call.
Key randomKey(std::mt19937_64& random) {
    Key key{};
    for (auto& byte : key) {
        byte = static_cast<std::uint8_t>(random());
    }
    return key;
}

// The rotation done on a text of 128 binary digits, most significant first: take 25 digits
// off the front and put them at the end. Nothing here shifts a word.
KeyWords rotatedLeft25(const KeyWords& words) {
    std::string digits;
    for (const Word word : words) {
        for (int bit = 15; bit >= 0; --bit) {
            digits += ((word >> bit) & 1) != 0 ? '1' : '0';
        }
    }
    digits = digits.substr(25) + digits.substr(0, 25);
    KeyWords out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Digits 16 * i to 16 * i + 15 are word i; sixteen ones give 65535, so the value fits a
        // Word.
        out[i] = static_cast<Word>(std::stoul(digits.substr(16 * i, 16), nullptr, 2));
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

TEST(RotateKey25, SixteenRotationsGoRoundThreeTimes) {
    // 16 * 25 = 400 = 3 * 128 + 16: the words come back moved along by one.
    std::mt19937_64 random(16);
    const KeyWords original = idea::keyWordsOf(randomKey(random));
    KeyWords words = original;
    for (int i = 0; i < 16; ++i) {
        idea::rotateKey25(words);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i], original[(i + 1) % 8]) << i;
    }
}

TEST(ExpandKey, LaysOutKeyWordsThenRotations) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 100; ++i) {
        const Key key = randomKey(random);
        const KeyWords original = idea::keyWordsOf(key);
        const SubkeyTable table = idea::expandKey(original);
        ASSERT_EQ(idea::encryptionTable(key).subkey, table.subkey);

        // The 52 subkeys are the first 52 words of key, key<<<25, key<<<50, ...
        KeyWords rotated = original;
        int n = 0;
        for (int row = 1; row <= idea::kOutputRow; ++row) {
            const int positions =
                row == idea::kOutputRow ? idea::kOutputSubkeys : idea::kRoundSubkeys;
            for (int position = 1; position <= positions; ++position, ++n) {
                // A rotation is due at n = 8, 16, ... 48, but not at 0, where the key itself is in
                // use. Rows do not line up with this: n = 8 is row 2, position 3.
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
        // Row 9's unused positions stay zero.
        EXPECT_EQ(table.subkey[9][5], 0);
        EXPECT_EQ(table.subkey[9][6], 0);
    }
}

// In IDEA's multiplication 0 stands for 65536, which is -1 modulo 65537 and so its own inverse.
// The additive inverse of 0 is 0 too, so inverting leaves the table zero.
TEST(ExpandKey, ZeroKeyGivesZeroTablesBothWays) {
    const SubkeyTable encryption = idea::encryptionTable(Key{});
    const SubkeyTable decryption = idea::decryptionTable(Key{});
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        for (int position = 1; position <= idea::kRoundSubkeys; ++position) {
            EXPECT_EQ(encryption.subkey[row][position], 0);
            EXPECT_EQ(decryption.subkey[row][position], 0);
        }
    }
}

TEST(InvertKey, InvertsMultiplicativeAndAdditiveSubkeys) {
    std::mt19937_64 random(3);
    const Key key = randomKey(random);
    const SubkeyTable z = idea::encryptionTable(key);
    const SubkeyTable d = idea::decryptionTable(key);
    ASSERT_EQ(idea::invertKey(z).subkey, d.subkey);
    for (int k = 1; k <= idea::kOutputRow; ++k) {
        // Decryption takes the rows backwards: k = 1 uses row 9, k = 9 uses row 1.
        const int s = 10 - k;
        EXPECT_EQ(idea::mul(d.subkey[k][1], z.subkey[s][1]), 1);
        EXPECT_EQ(idea::mul(d.subkey[k][4], z.subkey[s][4]), 1);
        // The two additive subkeys trade places in rows 2 to 8, because the rounds swap the middle
        // words of the block.
        const bool crossed = k != 1 && k != idea::kOutputRow;
        // The sum is an int, so the cast does the reduction modulo 65536: 1 + 0xFFFF = 0x10000
        // becomes 0.
        EXPECT_EQ(static_cast<Word>(d.subkey[k][2] + z.subkey[s][crossed ? 3 : 2]), 0);
        EXPECT_EQ(static_cast<Word>(d.subkey[k][3] + z.subkey[s][crossed ? 2 : 3]), 0);
        // Subkeys 5 and 6 are reused without inversion, from one row earlier than the others: k =
        // 1 takes them from row 8.
        if (k <= idea::kRounds) {
            EXPECT_EQ(d.subkey[k][5], z.subkey[9 - k][5]);
            EXPECT_EQ(d.subkey[k][6], z.subkey[9 - k][6]);
        }
    }
}

TEST(InvertKey, DecryptionTableUndoesEncryptionTable) {
    std::mt19937_64 random(11);
    // Edge cases of the arithmetic: 0 multiplies as 65536, 1 is the neutral factor, and 0x8000 is
    // its own additive inverse.
    const Word specialWords[] = {0, 1, 0xFFFF, 0x8000};
    for (int i = 0; i < 500; ++i) {
        // Every fifth key is mostly zero bytes, so that zero subkeys occur often.
        Key key = randomKey(random);
        if (i % 5 == 0) {
            for (std::size_t j = 0; j < key.size(); ++j) {
                // Keeps a single byte, one further along for each such key: i = 5 keeps byte 1, i
                // = 80 is back at byte 0.
                key[j] = j == static_cast<std::size_t>(i / 5 % 16) ? key[j] : 0;
            }
        }
        if (i == 0) {
            key = Key{};
        }
        const SubkeyTable z = idea::encryptionTable(key);
        const SubkeyTable d = idea::decryptionTable(key);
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
