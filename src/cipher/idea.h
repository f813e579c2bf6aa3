// The IDEA block cipher: 64-bit blocks, a 128-bit key, eight rounds and an output
// transform. Three layers, each usable on its own:
//   - arithmetic on 16-bit words (mul, mulInverse),
//   - the key schedule (encryptionTable, decryptionTable and their parts),
//   - the block transform (ideaStep for one row, transformBlock for one block,
//     transformBlocks for many blocks side by side in vector registers; see
//     cipher/kernels.h for the ways of running it).
// Everything here is a pure function over plain data: no allocation anywhere, no hidden
// state, nothing that depends on the host's byte order.
//
// Constant time. Nothing here branches on, or indexes memory with, key or data:
// every function here (the arithmetic, both key schedules and the block transforms) runs
// in time that depends only on the sizes it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace idea {

using Word = std::uint16_t;

// The key as the user holds it: 16 bytes, any values.
constexpr std::size_t kKeyBytes = 16;
using Key = std::array<std::uint8_t, kKeyBytes>;

// The key as eight words: word i = byte 2i (high), byte 2i + 1 (low). Word 0 is the most
// significant word of the 128-bit key.
using KeyWords = std::array<Word, 8>;

// Subkeys laid out as the cipher uses them: rows 1 to 8 hold the six subkeys of each
// round, row 9 the four subkeys of the output transform (its positions 5 and 6 stay 0).
// Indexed from 1; row 0 and position 0 are storage only, so that the code reads like the
// cipher's description.
constexpr int kRounds = 8;
constexpr int kOutputRow = 9;
constexpr int kRoundSubkeys = 6;
constexpr int kOutputSubkeys = 4;
constexpr int kSubkeys = kRounds * kRoundSubkeys + kOutputSubkeys;  // 52

struct SubkeyTable {
    std::array<std::array<Word, kRoundSubkeys + 1>, kOutputRow + 1> subkey{};
};

// One 64-bit block as four words, each made of two bytes, high byte first.
struct Block {
    Word x1, x2, x3, x4;
};

constexpr std::size_t kBlockBytes = 8;
using BlockBytes = std::span<std::uint8_t, kBlockBytes>;
using ConstBlockBytes = std::span<const std::uint8_t, kBlockBytes>;

// --- Arithmetic -------------------------------------------------------------------

// Product modulo 65537, where the word 0 stands for 65536 (and a product of 65536 is
// stored as 0). This makes the nonzero residues modulo the prime 65537 a group on words.
// Constant time: no branch and no division; the zero words are handled with masks.
// Defined below, in the header, so that the block transform can inline it.
constexpr Word mul(Word a, Word b);

// The word y with mul(x, y) == 1; 0 and 1 are their own inverses. Constant time: the
// same multiplications for every x.
Word mulInverse(Word x);

// --- Key schedule -----------------------------------------------------------------

// The subkeys that encipher with `key`.
SubkeyTable encryptionTable(const Key& key);

// The subkeys that decipher what encryptionTable(key) enciphered, with the same block
// transform.
SubkeyTable decryptionTable(const Key& key);

// The parts the two tables are made of.

KeyWords keyWordsOf(const Key& key);

// Replaces the eight words with the 128-bit key rotated left by 25 bits.
void rotateKey25(KeyWords& words);

// The 52 encryption subkeys: the key's eight words, then the words of the key rotated by
// 25 bits, by 50 bits, and so on, row by row.
SubkeyTable expandKey(const KeyWords& words);

// The table that undoes `encryption` when used with the same block transform.
SubkeyTable invertKey(const SubkeyTable& encryption);

// --- One block --------------------------------------------------------------------

Block blockFromBytes(ConstBlockBytes bytes);
void blockToBytes(const Block& block, BlockBytes bytes);

// Rows 1 to 8: one full round with that row's six subkeys. Row 9: the output transform.
// A whole block is rows 1, 2, ..., 9 in turn with the same table.
// Precondition: 1 <= row <= 9 (checked by assert in debug builds).
void ideaStep(Block& block, const SubkeyTable& table, int row);

// All nine rows on one block.
void transformBlock(Block& block, const SubkeyTable& table);

// --- Many blocks ------------------------------------------------------------------

// Transforms every 8-byte block of `bytes` in place, each block on its own (no chaining),
// with the fastest kernel this CPU has (cipher/kernels.h); what the file jobs call for
// every chunk.
// Precondition: bytes.size() is a multiple of kBlockBytes. This is checked in every build:
// a violation terminates the program (std::abort) before any byte is changed, since going
// on would leave a tail of the data in the clear.
void transformBlocks(std::span<std::uint8_t> bytes, const SubkeyTable& table);

// --- Definitions ------------------------------------------------------------------

// For nonzero a and b, with lo and hi the halves of the 32-bit product,
// a * b = hi * 65536 + lo = lo - hi (mod 65537); when lo - hi is below zero, 65537 is
// added, which modulo 65536 is the same as adding 1. When a (or b) is 0, standing for 65536 = -1,
// the product is -b (or -a), that is 1 - b - a modulo 65536 since the other word is 0; the 32-bit
// product is then 0, and only then, as 65537 is prime. Both results are formed and one is kept with
// a mask: nothing here branches on the words.
constexpr Word mul(Word a, Word b) {
    const std::uint32_t product = std::uint32_t{a} * b;
    const std::uint32_t lo = product & 0xFFFF;
    const std::uint32_t hi = product >> 16;
    // lo - hi wraps around below zero, setting the top bit exactly when hi > lo.
    const std::uint32_t borrow = (lo - hi) >> 31;
    const std::uint32_t nonzeroCase = lo - hi + borrow;
    const std::uint32_t zeroCase = 1u - a - b;
    // All ones when the product is 0, else all zeros: (p | -p) has its top bit set iff p != 0.
    const std::uint32_t productIsZero = ((product | (0u - product)) >> 31) - 1u;
    return static_cast<Word>((nonzeroCase & ~productIsZero) | (zeroCase & productIsZero));
}

}  // namespace idea
