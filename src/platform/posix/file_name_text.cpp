/*
 * Returns the name byte for byte, with no conversion or replacement of characters.
 */
#include "platform/file_name_text.h"

namespace platform {

std::string fileNameForConsole(std::string_view name) {
    return std::string(name);
}

}  // namespace platform
