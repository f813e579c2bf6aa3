#include "platform/file_name_text.h"

#include "platform/console_encoding.h"

namespace platform {

std::string fileNameForConsole(std::string_view name) {
    // The ANSI code page is what the program's own texts are held in, so the conversion
    // of those texts suits the names as well.
    return toConsoleEncoding(name);
}

}  // namespace platform
