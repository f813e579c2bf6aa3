#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cipher/idea.h"
#include "keys/key_from_random_bytes.h"
#include "keys/random_key.h"

namespace {

TEST(RandomKey, AMillionBytesAreUniformOverZeroTo254) {
    // 62,500 keys of 16 bytes. Each of the 255 values is expected 1e6 / 255 = 3921.6 times
    // with a standard deviation of about 62.5; the bounds are six deviations either side,
    // which a fair source leaves with a chance of about 1 in 2 million per run.
    constexpr std::size_t kKeys = 62'500;
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < kKeys; ++i) {
        const auto key = keys::randomKey();
        ASSERT_TRUE(key.has_value());
        for (const std::uint8_t byte : *key) {
            ++counts[byte];
        }
    }
    EXPECT_EQ(counts[255], 0u) << "a key byte is never 255";
    const double total = kKeys * 16.0;
    const double expected = total / 255;
    const double deviation = std::sqrt(total * (1.0 / 255) * (254.0 / 255));
    const auto low = static_cast<std::size_t>(expected - 6 * deviation);
    const auto high = static_cast<std::size_t>(expected + 6 * deviation);
    double chiSquare = 0;
    for (unsigned value = 0; value < 255; ++value) {
        EXPECT_GE(counts[value], low) << "value " << value;
        EXPECT_LE(counts[value], high) << "value " << value;
        const double difference = static_cast<double>(counts[value]) - expected;
        chiSquare += difference * difference / expected;
    }
    // 254 degrees of freedom: mean 254, standard deviation 22.5; 400 is 6.5 deviations out.
    EXPECT_LT(chiSquare, 400.0);
}

TEST(RandomKey, TwoGenerationsDiffer) {
    const auto first = keys::randomKey();
    const auto second = keys::randomKey();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
}

// A source the test controls: hands out `script` in order, then fails.
std::vector<unsigned char> script;
std::size_t scriptAt = 0;

bool scriptedSource(std::span<unsigned char> bytes) {
    if (scriptAt + bytes.size() > script.size()) {
        return false;
    }
    std::copy_n(script.begin() + static_cast<std::ptrdiff_t>(scriptAt), bytes.size(),
                bytes.begin());
    scriptAt += bytes.size();
    return true;
}

void setScript(std::vector<unsigned char> bytes) {
    script = std::move(bytes);
    scriptAt = 0;
}

TEST(KeyFromRandomBytes, Drops255InsteadOfReducingIt) {
    // 255 taken modulo 255 would give 0: every 255 is dropped instead, and the key is
    // the other bytes in the order drawn, however many draws that takes.
    std::vector<unsigned char> bytes(4096, 255);
    const idea::Key wanted = {0, 254, 1, 253, 2, 128, 7, 254, 0, 0, 9, 10, 11, 12, 13, 14};
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        bytes[40 + i * 97] = wanted[i];  // spread over several draws
    }
    setScript(bytes);
    const auto key = keys::keyFromRandomBytes(&scriptedSource);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, wanted);
}

TEST(KeyFromRandomBytes, NoKeyWhenTheSourceFails) {
    setScript({});
    EXPECT_FALSE(keys::keyFromRandomBytes(&scriptedSource).has_value());
    // Failing after a first draw that held too few usable bytes: still no key.
    std::vector<unsigned char> mostly255(32, 255);
    mostly255[3] = 1;
    setScript(mostly255);
    EXPECT_FALSE(keys::keyFromRandomBytes(&scriptedSource).has_value());
}

}  // namespace
