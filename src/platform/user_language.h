// Which language the user reads: the command line speaks Russian to those who read it and
// English to everyone else. One implementation per operating system.
#pragma once

#include <string>

namespace platform {

// True when the user's language is Russian and the console can show Cyrillic letters.
// On POSIX systems the language is chosen as gettext chooses it: the first of the
// languages in LANGUAGE that the command line speaks (English or Russian; none of them:
// English), unless the locale for messages is C or POSIX, and otherwise that locale's
// (LC_ALL, else LC_MESSAGES, else LANG); the letters must exist in the locale's
// character set. On Windows the language is the user's interface language and the
// letters must exist in the console's output code page. A console that cannot show the
// letters gets English rather than a line of "?".
bool userReadsRussian();

// From now on systemText gives the system's texts for error numbers in Russian (in the
// locale's character set) or in English, whatever else the environment asks for, so that
// a line is never half one language, half the other. Called once, at start-up, for the
// command line only.
void systemTextsInLanguage(bool russian);

// The system's text for the error number `error` (strerror's), in the language settled
// above; before that, the C library's default (English).
std::string systemText(int error);

}  // namespace platform
