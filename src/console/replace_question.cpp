/*
 * Asks on the console about an existing file and returns the reply as a bool.
 */
#include "console/replace_question.h"

#include "terminal/messages.h"

namespace console {

bool mayReplaceExistingFile(terminal::Console& console, std::string_view name,
                            QuestionPlace place) {
    writeMessageWithName(console, terminal::msg::kOutputExists, name);
    if (place == QuestionPlace::ownLine) {
        writeRaw(console, "\n");
    }
    writeMessage(console, terminal::msg::kOverwrite);
    char answer = 0;
    // A failed read gives false before `answer` is looked at; an uppercase "Y" also declines.
    return readChoice(console, answer) && answer == 'y';
}

}  // namespace console
