#include "main_loop.h"

#include "messages.h"

namespace console {

namespace {

void showMainMenu(Console& console) {
    for (const auto& line : msg::kBanner) {
        writeMessage(console, line);
    }
}

}  // namespace

void runMainLoop(Console& console) {
    char choice = 0;
    showMainMenu(console);
    writeMessage(console, msg::kEnterItem);
    if (!readChoice(console, choice)) {
        return;
    }
    while (choice != '4') {
        showMainMenu(console);
        writeMessage(console, msg::kEnterItem);
        if (!readChoice(console, choice)) {
            return;
        }
    }
}

}  // namespace console
