// The IDEA block cipher: 64-bit blocks, a 128-bit key, eight rounds and an output
// transform. Three layers, each usable on its own:
//   - arithmetic on 16-bit words (mul, mulInverse),
//   - the key schedule (expandKey, rotateKey25, invertKey),
//   - the block transform (ideaStep for one row, transformBlocks for many blocks, which
//     runs many blocks side by side in vector registers where the CPU allows).
// Everything here is a pure function over plain data: no allocation on the block path,
// no hidden state.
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

// The key as eight big-endian words: word i = byte 2i (high), byte 2i + 1 (low).
// Word 0 is the most significant word of the 128-bit key.
using KeyWords = std::array<Word, 8>;

// Subkeys laid out as the cipher uses them: rows 1 to 8 hold the six subkeys of each
// round, row 9 the four subkeys of the output transform. Indexed from 1; row 0 and
// position 0 are storage only, so that the code reads like the cipher's description.
constexpr int kRounds = 8;
constexpr int kOutputRow = 9;
constexpr int kRoundSubkeys = 6;
constexpr int kOutputSubkeys = 4;

struct SubkeyTable {
    std::array<std::array<Word, kRoundSubkeys + 1>, kOutputRow + 1> subkey{};
};

// One 64-bit block as four words, each made of two bytes, high byte first.
struct Block {
    Word x1, x2, x3, x4;
};

constexpr std::size_t kBlockBytes = 8;

// --- Arithmetic -------------------------------------------------------------------

// Product modulo 65537, where the word 0 stands for 65536 (and a product of 65536 is
// stored as 0). This makes the nonzero residues modulo the prime 65537 a group on words.
Word mul(Word a, Word b);

// The word y with mul(x, y) == 1. 0 and 1 are their own inverses.
Word mulInverse(Word x);

// --- Key schedule -----------------------------------------------------------------

KeyWords keyWordsOf(const Key& key);

// Replaces the eight words with the 128-bit key rotated left by 25 bits.
void rotateKey25(KeyWords& words);

// Fills the encryption table from the key words; the words are used as scratch space and
// hold the key rotated six times afterwards.
void expandKey(KeyWords& words, SubkeyTable& encryption);

// Fills the table that undoes `encryption` when used with the same block transform.
void invertKey(const SubkeyTable& encryption, SubkeyTable& decryption);

// --- Block transform --------------------------------------------------------------

Block blockFromBytes(const std::uint8_t* bytes);
void blockToBytes(const Block& block, std::uint8_t* bytes);

// Rows 1 to 8: one full round with that row's six subkeys. Row 9: the output transform.
// A whole block is rows 1, 2, ..., 9 in turn with the same table.
void ideaStep(Block& block, const SubkeyTable& table, int row);

// All nine rows on one block.
void transformBlock(Block& block, const SubkeyTable& table);

// --- Many blocks at once ----------------------------------------------------------

// The ways of running the block transform over many blocks: one block at a time, or 8, 16
// or 32 blocks side by side in the 16-bit lanes of SSE2, AVX2 or AVX-512BW registers. All
// give the same bytes; the vector ones exist only on x86-64 and need the CPU to have them.
enum class Kernel { scalar, sse2, avx2, avx512bw };

// Whether this build and this CPU can run `kernel`. The scalar kernel is always available.
bool kernelAvailable(Kernel kernel);

// The fastest available kernel, chosen once per run from the CPU's features.
Kernel fastestKernel();

// A short lower-case name ("scalar", "sse2", "avx2", "avx512bw").
const char* kernelName(Kernel kernel);

// Transforms every 8-byte block of `bytes` in place, each block on its own (no chaining),
// with `kernel` for whole groups of its width and one block at a time for the rest. A
// kernel that is not available is replaced by the scalar one.
// `bytes.size()` must be a multiple of 8.
void transformBlocksWith(Kernel kernel, std::span<std::uint8_t> bytes, const SubkeyTable& table);

// transformBlocksWith(fastestKernel(), ...): what the file jobs call for every chunk.
void transformBlocks(std::span<std::uint8_t> bytes, const SubkeyTable& table);

}  // namespace idea
