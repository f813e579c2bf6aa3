#include "console/main_loop.h"

#include <string>

#include "jobs/file_job.h"
#include "cipher/idea.h"
#include "console/key_menu.h"
#include "console/messages.h"
#include "console/show_key.h"

namespace console {

namespace {

void showMainMenu(Console& console) {
    for (const auto& line : msg::kBanner) {
        writeMessage(console, line);
    }
}

using Job = void (*)(Console&, const jobs::FileJob&);

// Asks for the two names, shows the key and runs the job only on a lowercase "y".
void runJobDialogue(Console& console, const idea::Key& key, Job job) {
    std::string inputName;
    std::string outputName;
    writeMessage(console, msg::kEnterInputName);
    if (!readWord(console, inputName)) {
        return;
    }
    writeMessage(console, msg::kEnterOutputName);
    if (!readWord(console, outputName)) {
        return;
    }
    showKey(console, msg::kKeyLabel, key);
    writeMessage(console, msg::kContinue);
    char answer = 0;
    if (!readChoice(console, answer) || answer != 'y') {
        return;
    }
    job(console, jobs::FileJob{inputName, outputName, key});
}

}  // namespace

void runMainLoop(Console& console) {
    // Until the user sets a key, the jobs use 16 zero bytes.
    idea::Key key{};
    for (;;) {
        showMainMenu(console);
        writeMessage(console, msg::kEnterItem);
        char choice = 0;
        if (!readChoice(console, choice) || choice == '4') {
            return;
        }
        switch (choice) {
            case '1':
                runKeyMenu(console, key);
                break;
            case '2':
                runJobDialogue(console, key, jobs::encryptFile);
                break;
            case '3':
                runJobDialogue(console, key, jobs::decryptFile);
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
