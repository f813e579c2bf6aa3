// Runs with iconv_open_fails preloaded (see CMakeLists.txt): iconv converts nothing.
#include <gtest/gtest.h>

#include <iconv.h>

#include <sstream>
#include <string>

#include "console/main_loop.h"
#include "terminal/console.h"
#include "terminal/messages.h"
#include "text.h"

namespace {

using test_support::occurrences;

TEST(WithoutIconv, TextsKeepTheirAsciiPartsAndTheWarningComesOnce) {
    // The stub must really be in place, or this test would prove nothing.
    ASSERT_EQ(iconv_open("UTF-8", "WINDOWS-1251"), reinterpret_cast<iconv_t>(-1))
        << "run with iconv_open_fails preloaded";

    testing::internal::CaptureStderr();
    std::istringstream in("1 3 missing.key 2 in out n 4");
    std::ostringstream out;
    terminal::Console console{in, out};
    console::runMainLoop(console);
    const std::string shown = out.str();
    const std::string warnings = testing::internal::GetCapturedStderr();

    EXPECT_EQ(warnings, terminal::msg::kNoTextConversion.view());
    // " 1. Ключ\n": four Cyrillic letters, four "?".
    EXPECT_EQ(occurrences(shown, " 1. ????\n 2. ???????????\n 3. ????????????\n 4. ?????\n\n"), 3u);
    EXPECT_EQ(terminal::toConsole(terminal::msg::kOverwrite), "?????? ??? ????????????? y/n: ");
    // A name keeps its bytes; only the message around it is cut down to ASCII.
    EXPECT_EQ(occurrences(shown, "?? ??????? ????????? ???? ?? ?????: missing.key\n"), 1u);
    EXPECT_EQ(occurrences(shown, "\nhex: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "), 1u);
}

}  // namespace
