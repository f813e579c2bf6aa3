/*
 * Counts matches by searching again one character past each, so "aaa" holds "aa" twice.
 */
#include "text.h"

namespace test_support {

std::size_t occurrences(std::string_view text, std::string_view part) {
    if (part.empty()) {
        return 0;
    }
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace test_support
