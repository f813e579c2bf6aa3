// Every NESSIE known-answer vector for IDEA: encryption, decryption, and the results of
// 100 and 1000 iterated encryptions where the file gives them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "idea.h"

namespace {

struct Vector {
    int count = -1;
    idea::Key key{};
    std::uint64_t plaintext = 0;
    std::uint64_t ciphertext = 0;
    std::optional<std::uint64_t> ciphertext100;
    std::optional<std::uint64_t> ciphertext1000;
};

std::vector<Vector> readVectors() {
    std::ifstream file(IDEACRYPT_TEST_DATA_DIR "/idea-nessie.txt");
    std::vector<Vector> vectors;
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find(" = ");
        if (line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        const std::string field = line.substr(0, equals);
        const std::string value = line.substr(equals + 3);
        if (field == "COUNT") {
            vectors.emplace_back().count = std::stoi(value);
        } else if (field == "KEY") {
            for (std::size_t i = 0; i < idea::kKeyBytes; ++i) {
                vectors.back().key[i] =
                    static_cast<std::uint8_t>(std::stoul(value.substr(2 * i, 2), nullptr, 16));
            }
        } else if (field == "PLAINTEXT") {
            vectors.back().plaintext = std::stoull(value, nullptr, 16);
        } else if (field == "CIPHERTEXT") {
            vectors.back().ciphertext = std::stoull(value, nullptr, 16);
        } else if (field == "CIPHERTEXT100") {
            vectors.back().ciphertext100 = std::stoull(value, nullptr, 16);
        } else if (field == "CIPHERTEXT1000") {
            vectors.back().ciphertext1000 = std::stoull(value, nullptr, 16);
        }
    }
    return vectors;
}

idea::Block toBlock(std::uint64_t value) {
    return {static_cast<idea::Word>(value >> 48), static_cast<idea::Word>(value >> 32),
            static_cast<idea::Word>(value >> 16), static_cast<idea::Word>(value)};
}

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
    const std::vector<Vector> vectors = readVectors();
    ASSERT_EQ(vectors.size(), 900u);
    int iterated = 0;
    for (const Vector& v : vectors) {
        SCOPED_TRACE("COUNT = " + std::to_string(v.count));
        idea::KeyWords words = idea::keyWordsOf(v.key);
        idea::SubkeyTable encryption;
        idea::SubkeyTable decryption;
        idea::expandKey(words, encryption);
        idea::invertKey(encryption, decryption);

        EXPECT_EQ(transform(v.plaintext, encryption), v.ciphertext);
        EXPECT_EQ(transform(v.ciphertext, decryption), v.plaintext);

        if (v.ciphertext100 && v.ciphertext1000) {
            ++iterated;
            std::uint64_t value = v.plaintext;
            for (int i = 1; i <= 1000; ++i) {
                value = transform(value, encryption);
                if (i == 100) {
                    EXPECT_EQ(value, *v.ciphertext100);
                }
            }
            EXPECT_EQ(value, *v.ciphertext1000);
        }
    }
    EXPECT_EQ(iterated, 450);
}

}  // namespace
