#include <iostream>

#include "console/main_loop.h"

int main() {
    console::Console console{std::cin, std::cout};
    console::runMainLoop(console);
    return 0;
}
