// Run by interrupt_test in a console of its own: makes a temporary file beside the name it
// is given, puts it under removeOnInterrupt (then, when told "unprotected", ends that
// protection), says the file's name, and presses Ctrl-C on its console once told to go on.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/output_file.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const platform::OutputPlace place = platform::findOutputPlace(argv[1]);
    platform::PendingOutput temporary;
    if (!platform::createPendingOutput(place, temporary)) {
        return 3;
    }
    std::fputs("partial output", temporary.stream);
    std::fflush(temporary.stream);
    platform::removeOnInterrupt(temporary.path);
    if (argc > 2 && std::string(argv[2]) == "unprotected") {
        platform::removeOnInterrupt("");
    }
    std::printf("%s\n", temporary.path.c_str());
    std::fflush(stdout);
    std::getchar();
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        return 5;
    }
    // The event is handled on a thread of its own; the program must end there.
    Sleep(60000);
    return 4;
}
