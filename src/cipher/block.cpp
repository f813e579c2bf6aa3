/*
 * Runs the IDEA cipher on one block: bytes become four words, transformBlock takes them through
 * the rows of the subkey table, and the words become bytes again. Each row works on what the row
 * before it left, so their order matters. Additions wrap modulo 65536 through the casts to Word.
 */
#include <cassert>

#include "cipher/idea.h"

namespace idea {

Block blockFromBytes(ConstBlockBytes bytes) {
    const auto word = [bytes](std::size_t i) {
        // The high byte comes first: 0x12, 0x34 give 0x1234.
        return static_cast<Word>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    };
    return Block{word(0), word(1), word(2), word(3)};
}

void blockToBytes(const Block& block, BlockBytes bytes) {
    const Word words[4] = {block.x1, block.x2, block.x3, block.x4};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i]);
    }
}

void ideaStep(Block& block, const SubkeyTable& table, int row) {
    assert(row >= 1 && row <= kOutputRow);
    const auto& z = table.subkey[static_cast<std::size_t>(row)];
    if (row == kOutputRow) {
        // The middle words change places once more, undoing the exchange of round 8.
        const Word x2 = block.x2;
        block.x1 = mul(block.x1, z[1]);
        block.x2 = static_cast<Word>(block.x3 + z[2]);
        block.x3 = static_cast<Word>(x2 + z[3]);
        block.x4 = mul(block.x4, z[4]);
        return;
    }
    const Word a = mul(block.x1, z[1]);
    const Word b = static_cast<Word>(block.x2 + z[2]);
    const Word c = static_cast<Word>(block.x3 + z[3]);
    const Word d = mul(block.x4, z[4]);
    // t1 goes into both a and c, and t2 into both b and d, so a ^ c and b ^ d survive the round.
    // Decryption can thus compute the same t1 and t2 and cancel them.
    const Word t0 = mul(static_cast<Word>(a ^ c), z[5]);
    const Word t1 = mul(static_cast<Word>((b ^ d) + t0), z[6]);
    const Word t2 = static_cast<Word>(t0 + t1);
    block.x1 = static_cast<Word>(a ^ t1);
    block.x2 = static_cast<Word>(c ^ t1);  // the middle words leave exchanged
    block.x3 = static_cast<Word>(b ^ t2);
    block.x4 = static_cast<Word>(d ^ t2);
}

void transformBlock(Block& block, const SubkeyTable& table) {
    for (int row = 1; row <= kOutputRow; ++row) {
        ideaStep(block, table, row);
    }
}

}  // namespace idea
