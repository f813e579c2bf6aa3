#include "cli/key_command.h"

#include <ostream>

#include "cli/command_line.h"
#include "cli/report.h"
#include "keys/key_file.h"
#include "keys/random_key.h"
#include "secure/wipe.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"

namespace cli {

int writeNewKeyFile(const Arguments& arguments, terminal::Language language, std::ostream& errors) {
    namespace text = terminal::msg::command_line;
    const std::string& name = arguments.names.front();
    // Found once: --force consents to replacing what is found now, and only that.
    platform::OutputFile file = keys::findKeyFile(name);
    if (!arguments.force && file.exists()) {
        terminal::writeLines(errors, failureLine(language, text::kKeyFileExists, shownName(name)));
        return kFailed;
    }
    auto key = keys::randomKey();
    if (!key) {
        terminal::writeLines(errors, failureLine(language, text::kNoRandomKey, shownName(name)));
        return kFailed;
    }
    const secure::WipeOnExit wipeKey(*key);  // the key lives on in the file only
    // Whatever step failed (a directory, a device, a file the user may not write, a failed
    // write), the line is the same one, naming the file.
    if (!keys::saveKeyFile(file, *key)) {
        terminal::writeLines(errors, failureLine(language, text::kKeyNotSaved, shownName(name)));
        return kFailed;
    }
    return kSucceeded;
}

}  // namespace cli
