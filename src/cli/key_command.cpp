#include "cli/key_command.h"

#include <ostream>

#include "cli/command_line.h"
#include "cli/report.h"
#include "keys/key_file.h"
#include "keys/random_key.h"
#include "secure/wipe.h"
#include "terminal/messages.h"

namespace cli {

int writeNewKeyFile(const Arguments& arguments, std::ostream& errors) {
    const std::string& name = arguments.names.front();
    // Found once: --force consents to replacing what is found now, and only that.
    platform::OutputFile file = keys::findKeyFile(name);
    if (!arguments.force && file.exists()) {
        errors << failureLine(terminal::msg::kKeyFileExists, shownName(name));
        return kFailed;
    }
    auto key = keys::randomKey();
    if (!key) {
        errors << failureLine(terminal::msg::kNoRandomKey, shownName(name));
        return kFailed;
    }
    const secure::WipeOnExit wipeKey(*key);  // the key lives on in the file only
    // The key file's writer says only whether it worked (a directory, a device, a file
    // the user may not write, a failed write all end the same), so the line names the file.
    if (!keys::saveKeyFile(file, *key)) {
        errors << failureLine(terminal::msg::kKeyNotSaved, shownName(name));
        return kFailed;
    }
    return kSucceeded;
}

}  // namespace cli
