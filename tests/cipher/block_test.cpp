/*
 * Checks the cipher one block at a time with hand-computable and fixed values, then checks the
 * bulk call against that path. Bytes become four 16-bit words, a subkey table drives the rows over
 * them in place, and the words go back to bytes. The random test has a fixed seed, so a failure
 * repeats.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "cipher/idea.h"

namespace {

using idea::Block;
using idea::Key;
using idea::SubkeyTable;

TEST(IdeaStep, PublishedVector) {
    const Key key{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8};
    Block block{0x0000, 0x0001, 0x0002, 0x0003};
    const SubkeyTable table = idea::encryptionTable(key);
    // Each step works on the words the previous row left in block, so the rows must run in
    // ascending order from 1, with the output row last.
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        idea::ideaStep(block, table, row);
    }
    EXPECT_EQ(block.x1, 0x11FB);
    EXPECT_EQ(block.x2, 0xED2B);
    EXPECT_EQ(block.x3, 0x0198);
    EXPECT_EQ(block.x4, 0x6DE5);
}

TEST(IdeaStep, OutputTransformUsesTheWordsAsTheyWere) {
    SubkeyTable table;
    // Positions count from 1, so the leading 0 is only a filler. The multiplying subkeys are 1,
    // which leaves x1 and x4 alone. Were x2 overwritten before x3 is computed, x3 would be 0x210 +
    // 0x20 = 0x230 instead of 0x120.
    table.subkey[9] = {0, 1, 0x10, 0x20, 1, 0, 0};
    Block block{5, 0x100, 0x200, 7};
    idea::ideaStep(block, table, 9);
    EXPECT_EQ(block.x1, 5);
    EXPECT_EQ(block.x2, 0x210);  // from x3
    EXPECT_EQ(block.x3, 0x120);  // from x2
    EXPECT_EQ(block.x4, 7);
}

TEST(IdeaStep, AllZeroBlockAndTableUseZeroAs65536) {
    // Every subkey 0 (= 65536 in mul); one round by hand:
    // A = mul(0,0) = 1, B = 0, C = 0, D = 1, T0 = mul(1,0) = 0, T1 = mul(1,0) = 0, T2 = 0.
    const SubkeyTable zero;
    Block block{0, 0, 0, 0};
    idea::ideaStep(block, zero, 1);
    EXPECT_EQ(block.x1, 1);
    EXPECT_EQ(block.x2, 0);
    EXPECT_EQ(block.x3, 0);
    EXPECT_EQ(block.x4, 1);
}

TEST(BlockBytes, WordsAreHighByteFirst) {
    const std::array<std::uint8_t, 8> bytes = {0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xFF, 0x00};
    const Block block = idea::blockFromBytes(bytes);
    EXPECT_EQ(block.x1, 0x0102);
    EXPECT_EQ(block.x2, 0x0304);
    EXPECT_EQ(block.x3, 0xA0B0);
    EXPECT_EQ(block.x4, 0xFF00);
    std::array<std::uint8_t, 8> back{};
    idea::blockToBytes(block, back);
    EXPECT_EQ(back, bytes);
}

TEST(TransformBlocks, EachBlockOnItsOwn) {
    std::mt19937_64 random(99);
    Key key{};
    for (auto& b : key) {
        b = static_cast<std::uint8_t>(random());
    }
    const SubkeyTable table = idea::encryptionTable(key);
    // 37 is no multiple of 8, so an eight-lane kernel has 5 blocks left over.
    std::vector<std::uint8_t> bytes(8 * 37);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    // Two equal blocks encrypt alike: there is no chaining.
    std::copy_n(bytes.begin(), 8, bytes.begin() + 8 * 20);
    std::vector<std::uint8_t> expected = bytes;
    for (std::size_t at = 0; at < expected.size(); at += 8) {
        // A view into expected, not a copy: blockToBytes writes the result back in place.
        const auto blockBytes = std::span(expected).subspan(at).first<8>();
        Block block = idea::blockFromBytes(blockBytes);
        idea::transformBlock(block, table);
        idea::blockToBytes(block, blockBytes);
    }
    idea::transformBlocks(bytes, table);
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 8, bytes.begin() + 8 * 20));
}

}  // namespace
