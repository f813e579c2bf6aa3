#include <iostream>

#include "console/main_loop.h"
#include "platform/files.h"

int main() {
    // A closed pipe on standard output or a file-size limit fails a write instead of
    // ending the program on the spot.
    platform::reportFailedWritesInsteadOfDying();
    console::Console console{std::cin, std::cout};
    console::runMainLoop(console);
    return 0;
}
