// The one question the dialogue asks before it replaces an existing file, a job's output or
// a key file: "<exists message><name>", then "Overwrite? y/n" on the same line or on a line
// of its own. Only the answer "y" replaces; any other answer, or the end of the input,
// keeps the file.
#pragma once

#include <string_view>

#include "terminal/console.h"

namespace console {

enum class QuestionPlace { sameLine, ownLine };

bool mayReplaceExistingFile(terminal::Console& console, std::string_view name, QuestionPlace place);

}  // namespace console
