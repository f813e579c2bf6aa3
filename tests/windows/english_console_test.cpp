// Runs with LC_ALL=en_US.UTF-8, which gives Wine the code pages of an English Windows:
// ANSI 1252, OEM 437. The texts must still be taken as Windows-1251, not as the system's
// ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/console_encoding.h"

namespace {

TEST(EnglishWindows, TextsAreTakenAsWindows1251) {
    ASSERT_EQ(GetACP(), 1252u) << "run with the English code pages (LC_ALL=en_US.UTF-8)";
    ASSERT_EQ(GetOEMCP(), 437u) << "run with the English code pages (LC_ALL=en_US.UTF-8)";
    // No console here: its code page is the OEM one, 437, which has no Cyrillic letter.
    // " 1. Ключ\n" keeps its ASCII and shows "?" for each letter, never the Latin letters
    // that the same bytes are in code page 1252 ("Êëþ÷").
    EXPECT_EQ(platform::toConsoleEncoding(" 1. \xca\xeb\xfe\xf7\n"), " 1. ????\n");
    EXPECT_EQ(platform::toConsoleEncoding("\xc0\xe0\xa8\xb8 y/n: "), "???? y/n: ");
}

}  // namespace
