// Which language the user reads: the command line speaks Russian to those who read it and
// English to everyone else. One implementation per operating system.
#pragma once

namespace platform {

// True when the user's language is Russian and the console can show Cyrillic letters.
// On POSIX systems the language is that of the locale for messages (LC_ALL, else
// LC_MESSAGES, else LANG) and the letters must exist in the locale's character set; on
// Windows the language is the user's interface language and the letters must exist in the
// console's output code page. A console that cannot show the letters gets English rather
// than a line of "?".
bool userReadsRussian();

// From now on the system's own texts for error numbers (strerror) come in the user's
// locale, in its language and character set. Called once, at start-up, for the command
// line only: the dialogue keeps the system's default texts.
void systemTextsInUserLocale();

}  // namespace platform
