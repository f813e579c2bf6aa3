// Every NESSIE known-answer vector for IDEA: encryption, decryption, and the results of
// 100 and 1000 iterated encryptions where the file gives them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/idea.h"
#include "nessie_vectors.h"

namespace {

using Vector = NessieVector;

idea::Block toBlock(std::uint64_t value) {
    return {static_cast<idea::Word>(value >> 48), static_cast<idea::Word>(value >> 32),
            static_cast<idea::Word>(value >> 16), static_cast<idea::Word>(value)};
}

// Each word is widened to 64 bits before its shift; a Word would be promoted only to int, too
// narrow to shift by 32 or 48. This undoes toBlock: words 1, 2, 3, 4 give 0x0001000200030004.
std::uint64_t fromBlock(const idea::Block& block) {
    return std::uint64_t{block.x1} << 48 | std::uint64_t{block.x2} << 32 |
           std::uint64_t{block.x3} << 16 | block.x4;
}

std::uint64_t transform(std::uint64_t value, const idea::SubkeyTable& table) {
    idea::Block block = toBlock(value);
    idea::transformBlock(block, table);
    return fromBlock(block);
}

TEST(Nessie, AllVectorsEncryptAndDecrypt) {
    const std::vector<Vector> vectors = readNessieVectors();
    // Stops here if the file was missing or cut short, since the loop below checks nothing on an
    // empty list.
    ASSERT_EQ(vectors.size(), 900u);
    int iterated = 0;
    for (const Vector& v : vectors) {
        SCOPED_TRACE("COUNT = " + std::to_string(v.count));
        const idea::SubkeyTable encryption = idea::encryptionTable(v.key);
        const idea::SubkeyTable decryption = idea::decryptionTable(v.key);

        EXPECT_EQ(transform(v.plaintext, encryption), v.ciphertext);
        EXPECT_EQ(transform(v.ciphertext, decryption), v.plaintext);

        if (v.ciphertext100 && v.ciphertext1000) {
            ++iterated;
            std::uint64_t value = v.plaintext;
            // Each result is the next input, so the value after 100 encryptions is met on the way
            // to 1000.
            for (int i = 1; i <= 1000; ++i) {
                value = transform(value, encryption);
                if (i == 100) {
                    EXPECT_EQ(value, *v.ciphertext100);
                }
            }
            EXPECT_EQ(value, *v.ciphertext1000);
        }
    }
    // Shows that the optional long check did run, for half of the 900 vectors.
    EXPECT_EQ(iterated, 450);
}

}  // namespace
