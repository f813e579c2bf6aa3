#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "console/main_loop.h"

// With no arguments the program is the dialogue; with arguments it does the one thing they
// say and exits with a status that tells how it went.
int main(int argc, char** argv) {
    if (argc > 1) {
        const std::vector<std::string> words(argv + 1, argv + argc);
        return cli::runCommandLine(words, std::cout, std::cerr);
    }
    console::Console console{std::cin, std::cout};
    console::runMainLoop(console);
    return 0;
}
