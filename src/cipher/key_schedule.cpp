#include <string>

#include "cipher/idea.h"

namespace idea {

KeyWords keyWordsOf(const Key& key) {
    KeyWords words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<Word>(key[2 * i] << 8 | key[2 * i + 1]);
    }
    return words;
}

// The rotation is carried out on a text of 128 binary digits rather than by shifting
// words: it runs six times per key, and in this form each step can be checked by eye.
void rotateKey25(KeyWords& words) {
    std::string bits;
    bits.reserve(128);
    for (const Word word : words) {
        std::string digits;
        for (int bit = 0; bit < 16; ++bit) {
            digits.insert(digits.begin(), ((word >> bit) & 1) != 0 ? '1' : '0');
        }
        bits += digits;
    }

    bits = bits.substr(25) + bits.substr(0, 25);

    for (std::size_t i = 0; i < words.size(); ++i) {
        Word value = 0;
        Word weight = 1;
        for (int digit = 15; digit >= 0; --digit) {
            if (bits[16 * i + static_cast<std::size_t>(digit)] == '1') {
                value = static_cast<Word>(value + weight);
            }
            weight = static_cast<Word>(weight << 1);
        }
        words[i] = value;
    }
}

void expandKey(KeyWords& words, SubkeyTable& encryption) {
    constexpr int kSubkeys = kRounds * kRoundSubkeys + kOutputSubkeys;  // 52
    int row = 1;
    int position = 1;
    std::size_t i = 0;
    for (int n = 0; n < kSubkeys; ++n) {
        encryption.subkey[row][position] = words[i];
        if (++position > kRoundSubkeys) {
            position = 1;
            ++row;
        }
        if (++i == words.size()) {
            rotateKey25(words);
            i = 0;
        }
    }
}

void invertKey(const SubkeyTable& encryption, SubkeyTable& decryption) {
    const auto& z = encryption.subkey;
    auto& d = decryption.subkey;
    const auto negate = [](Word w) { return static_cast<Word>(0x10000 - w); };
    for (int k = 1; k <= kOutputRow; ++k) {
        const int s = 10 - k;
        d[k][1] = mulInverse(z[s][1]);
        // Inner rounds see the middle words exchanged, so their additive subkeys cross.
        const bool outerRow = k == 1 || k == kOutputRow;
        d[k][2] = negate(outerRow ? z[s][2] : z[s][3]);
        d[k][3] = negate(outerRow ? z[s][3] : z[s][2]);
        d[k][4] = mulInverse(z[s][4]);
        if (k <= kRounds) {
            d[k][5] = z[9 - k][5];
            d[k][6] = z[9 - k][6];
        }
    }
}

}  // namespace idea
