#include "cli/key_command.h"

#include "cli/command_line.h"
#include "cli/report.h"
#include "keys/key_file.h"
#include "keys/random_key.h"
#include "secure/wipe.h"

namespace cli {

int writeNewKeyFile(const Arguments& arguments, Report& report) {
    const std::string& name = arguments.names.front();
    // Found once: --force consents to replacing what is found now, and only that.
    platform::OutputFile file = keys::findKeyFile(name);
    if (!arguments.force && file.exists()) {
        report.keyFileExists(name);
        return kFailed;
    }
    auto key = keys::randomKey();
    if (!key) {
        report.noRandomKey(name);
        return kFailed;
    }
    const secure::WipeOnExit wipeKey(*key);  // the key lives on in the file only
    // Whatever step failed (a directory, a device, a file the user may not write, a failed
    // write), the line is the same one, naming the file and the system's reason.
    if (const platform::Status saved = keys::saveKeyFile(file, *key); !saved) {
        report.keyNotSaved(name, saved.failure());
        return kFailed;
    }
    return kSucceeded;
}

}  // namespace cli
