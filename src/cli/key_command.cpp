#include "cli/key_command.h"

#include <ostream>

#include "cli/command_line.h"
#include "cli/report.h"
#include "console/messages.h"
#include "keys/key_file.h"
#include "keys/random_key.h"
#include "platform/wipe.h"

namespace cli {

int writeNewKeyFile(const Arguments& arguments, std::ostream& errors) {
    const std::string& name = arguments.names.front();
    // Found once: --force consents to replacing what is found now, and only that.
    platform::OutputFile file = keys::findKeyFile(name);
    if (!arguments.force && file.exists()) {
        errors << failureLine(console::msg::kKeyFileExists, shownName(name));
        return kFailed;
    }
    auto key = keys::randomKey();
    if (!key) {
        errors << failureLine(console::msg::kNoRandomKey, shownName(name));
        return kFailed;
    }
    const platform::WipeOnExit wipeKey(*key);  // the key lives on in the file only
    // The key file's writer says only whether it worked (a directory, a device, a file
    // the user may not write, a failed write all end the same), so the line names the file.
    if (!keys::saveKeyFile(file, *key)) {
        errors << failureLine(console::msg::kKeyNotSaved, shownName(name));
        return kFailed;
    }
    return kSucceeded;
}

}  // namespace cli
