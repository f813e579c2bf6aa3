/*
 * Picks the command line's language from the platform's answer and yields bilingual texts in it.
 */
#include "terminal/language.h"

#include "platform/user_language.h"
#include "terminal/console.h"

namespace terminal {

Language settleLanguage() {
    const bool russian = platform::userReadsRussian();
    platform::systemTextsInLanguage(russian);
    return russian ? Language::russian : Language::english;
}

std::string inLanguage(const Bilingual& text, Language language) {
    // English skips toConsole, and with it the one-time warning about missing conversion.
    if (language == Language::english) {
        return std::string(text.english.text);
    }
    return toConsole(text.russian);
}

}  // namespace terminal
