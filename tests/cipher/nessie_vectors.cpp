/*
 * Reads the vector file line by line into records. A COUNT line opens a new record and each field
 * after it goes into the newest one, so COUNT has to come first. Comments, blank lines and unknown
 * fields are passed over, and a file that cannot be opened gives an empty list.
 */
#include "nessie_vectors.h"

#include <fstream>
#include <string>

std::vector<NessieVector> readNessieVectors() {
    std::ifstream file(IDEACRYPT_TEST_DATA_DIR "/idea-nessie.txt");
    std::vector<NessieVector> vectors;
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
            // Two hex digits make one byte: byte 3 comes from digits 6 and 7.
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
