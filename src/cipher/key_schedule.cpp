#include "cipher/idea.h"

#include "secure/wipe.h"

namespace idea {

KeyWords keyWordsOf(const Key& key) {
    KeyWords words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<Word>(key[2 * i] << 8 | key[2 * i + 1]);
    }
    return words;
}

// The 128-bit key as two 64-bit halves, words 0 to 3 in the high one; each half takes the
// 25 bits that leave the top of the other.
void rotateKey25(KeyWords& words) {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        high = high << 16 | words[i];
        low = low << 16 | words[4 + i];
    }
    const std::uint64_t rotatedHigh = high << 25 | low >> 39;
    const std::uint64_t rotatedLow = low << 25 | high >> 39;
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned shift = 48 - 16 * static_cast<unsigned>(i);
        words[i] = static_cast<Word>(rotatedHigh >> shift);
        words[4 + i] = static_cast<Word>(rotatedLow >> shift);
    }
}

SubkeyTable expandKey(const KeyWords& words) {
    SubkeyTable encryption;
    KeyWords rotated = words;
    int row = 1;
    int position = 1;
    std::size_t i = 0;
    for (int n = 0; n < kSubkeys; ++n) {
        encryption.subkey[row][position] = rotated[i];
        if (++position > kRoundSubkeys) {
            position = 1;
            ++row;
        }
        if (++i == rotated.size()) {
            rotateKey25(rotated);
            i = 0;
        }
    }
    secure::wipe(rotated);
    return encryption;
}

SubkeyTable invertKey(const SubkeyTable& encryption) {
    SubkeyTable decryption;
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
    return decryption;
}

// The key's words and the encryption table a decryption table is made from are copies of
// the key: wiped before they go.
SubkeyTable encryptionTable(const Key& key) {
    KeyWords words = keyWordsOf(key);
    const secure::WipeOnExit wipeWords(words);
    return expandKey(words);
}

SubkeyTable decryptionTable(const Key& key) {
    SubkeyTable encryption = encryptionTable(key);
    const secure::WipeOnExit wipeEncryption(encryption);
    return invertKey(encryption);
}

}  // namespace idea
