// The words of the command line, as file names are held: in the same encoding as a name
// typed on the console, so that the file services reach the same file for either.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name. On POSIX systems they are argv as it is (the
// locale's encoding, like the console). On Windows they are taken from the wide command
// line and put in the console's input code page, which the file services expect; a
// character that code page lacks becomes "?".
std::vector<std::string> commandLineWords(int argc, char** argv);

}  // namespace platform
