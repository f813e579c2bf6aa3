// How a fuzz target reports a broken property: one message on standard error, then an
// abort, which libFuzzer records as a finding with the input that caused it.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Says `what` (with `context` after it, when there is any) and aborts.
[[noreturn]] void finding(std::string_view heading, const std::string& what,
                          const std::string& context = {});

// Bytes from the fuzzer's input (a name, a file's content) as a report can show them:
// printable ASCII as it is, every other byte and the backslash as "\xNN". Not the
// program's own rule for names on the console, which shows control bytes as "?".
std::string escapedForReport(std::string_view bytes);

}  // namespace fuzz
