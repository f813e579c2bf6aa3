// The warning a loaded key file deserves, the same in the dialogue and on the command line:
// one check (platform::FileExposure, from what was opened and where it was found), one text
// for each way others may have put the key there.
#pragma once

#include "platform/files.h"
#include "terminal/command_line_texts.h"

namespace terminal {

// The warning's text (the file's name follows it); null for a key only the user controls.
inline const Bilingual* keyFileWarning(platform::FileExposure exposure) {
    namespace text = msg::command_line;
    switch (exposure) {
        case platform::FileExposure::privateToUser:
            return nullptr;
        case platform::FileExposure::othersMayWrite:
            return &text::kKeyFileOthersMayWrite;
        case platform::FileExposure::placedByOthers:
            return &text::kKeyFilePlacedByOthers;
        case platform::FileExposure::notAFile:
            break;
    }
    return &text::kKeyFileNotAFile;
}

}  // namespace terminal
