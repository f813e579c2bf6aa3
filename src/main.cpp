#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "console/main_loop.h"
#include "platform/command_line_words.h"
#include "platform/files.h"
#include "terminal/language.h"

// With no arguments the program is the dialogue; with arguments it does the one thing they
// say and exits with a status that tells how it went.
int main(int argc, char** argv) {
    // A closed pipe on standard output or a file-size limit fails a write instead of
    // ending the program on the spot.
    platform::reportFailedWritesInsteadOfDying();
    if (argc > 1) {
        const std::vector<std::string> words = platform::commandLineWords(argc, argv);
        // The command line speaks the user's language; the dialogue's texts are its own.
        const terminal::Language language = terminal::settleLanguage();
        return cli::runCommandLine(words, language, std::cout, std::cerr);
    }
    terminal::Console console{std::cin, std::cout};
    console::runMainLoop(console);
    return 0;
}
