#include "console/main_loop.h"

#include <string>

#include "cipher/idea.h"
#include "console/job_dialogue.h"
#include "console/key_menu.h"
#include "secure/wipe.h"
#include "terminal/messages.h"

namespace console {

using terminal::Console;
namespace msg = terminal::msg;

namespace {

void showMainMenu(Console& console) {
    for (const auto& line : msg::kBanner) {
        writeMessage(console, line);
    }
}

}  // namespace

void runMainLoop(Console& console, const FileWork& work) {
    // Until the user sets a key, the jobs use 16 zero bytes.
    idea::Key key{};
    const secure::WipeOnExit wipeKey(key);  // the run's key is gone with the run
    for (;;) {
        showMainMenu(console);
        writeMessage(console, msg::kEnterItem);
        char choice = 0;
        if (!readChoice(console, choice) || choice == '4') {
            return;
        }
        switch (choice) {
            case '1':
                runKeyMenu(console, key, work);
                break;
            case '2':
                runJobDialogue(console, key, jobs::Direction::encrypt, work);
                break;
            case '3':
                runJobDialogue(console, key, jobs::Direction::decrypt, work);
                break;
            default:
                break;
        }
        // Whichever read met the end of the input, the program ends there, silently.
        if (inputEnded(console)) {
            return;
        }
    }
}

}  // namespace console
