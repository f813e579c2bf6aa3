/*
 * Copies the arguments that follow argv[0], so argc must be at least 1.
 */
#include "platform/command_line_words.h"

namespace platform {

std::vector<std::string> commandLineWords(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace platform
