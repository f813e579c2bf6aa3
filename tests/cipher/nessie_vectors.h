// The NESSIE known-answer vectors for IDEA (tests/data/idea-nessie.txt), read into memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cipher/idea.h"

struct NessieVector {
    int count = -1;
    idea::Key key{};
    std::uint64_t plaintext = 0;
    std::uint64_t ciphertext = 0;
    std::optional<std::uint64_t> ciphertext100;
    std::optional<std::uint64_t> ciphertext1000;
};

std::vector<NessieVector> readNessieVectors();
