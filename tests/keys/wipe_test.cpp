/*
 * Fills memory with a nonzero pattern, wipes it directly or through a scope guard, and expects
 * zeros, which only the wipe can have put there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "cipher/idea.h"
#include "secure/wipe.h"

namespace {

bool allZero(const auto& bytes) {
    return std::all_of(std::begin(bytes), std::end(bytes), [](auto b) { return b == 0; });
}

TEST(Wipe, ZeroesEveryByteOfTheObject) {
    idea::Key key;
    key.fill(0xA5);
    secure::wipe(key);
    EXPECT_TRUE(allZero(key));

    idea::SubkeyTable table{};
    for (auto& row : table.subkey) {
        row.fill(0xBEEF);
    }
    secure::wipe(table);
    for (const auto& row : table.subkey) {
        EXPECT_TRUE(allZero(row));
    }
}

TEST(Wipe, OnlyTheGivenBytes) {
    std::array<std::uint8_t, 8> bytes;
    bytes.fill(7);
    // Clears indexes 2 to 5; the sevens left on both sides would show an overrun in either
    // direction.
    secure::wipeMemory(bytes.data() + 2, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{7, 7, 0, 0, 0, 0, 7, 7}));
}

TEST(WipeOnExit, WipesWhenTheScopeEnds) {
    idea::Key key;
    key.fill(0x5A);
    {
        // The inner block ends the guard while key is still alive, so the check after it can read
        // the array.
        const secure::WipeOnExit wipeKey(key);
        EXPECT_EQ(key[0], 0x5A);  // untouched while the scope lasts
    }
    EXPECT_TRUE(allZero(key));
}

}  // namespace
