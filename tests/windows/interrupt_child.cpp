// Run by interrupt_test in a console of its own, as `windows_interrupt_child MODE TARGET`:
// opens an output for TARGET and presses Ctrl-C on its console.
//
//   pending      writes part of the output, says "ready", and presses Ctrl-C once told to
//                go on (a line on its input)
//   committed    the same after committing the output, when nothing is pending any more
//   at-creation  presses Ctrl-C the moment the pending file exists, before the output
//                object has even returned it
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "output_hooks.h"
#include "platform/output_file.h"

namespace {

void pressCtrlC() {
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        ExitProcess(5);
    }
}

// The console's handler runs on a thread the system starts; this gives it the time to
// start and reach the output's lock, so that it is waiting there before the file is known.
void pressCtrlCAndWait() {
    pressCtrlC();
    Sleep(1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "at-creation") {
        platform::testing::setAfterPendingCreated(&pressCtrlCAndWait);
    }
    auto output = platform::OutputFile::find(argv[2], platform::OutputAccess::likeReplaced);
    if (!output.open()) {
        return 3;
    }
    const std::string partial = "partial output";
    if (!output.write(
            std::span(reinterpret_cast<const std::uint8_t*>(partial.data()), partial.size()))) {
        return 3;
    }
    if (mode == "committed" && !output.commit()) {
        return 3;
    }
    std::puts("ready");
    std::fflush(stdout);
    if (mode != "at-creation") {
        std::getchar();
        pressCtrlC();
    }
    // The event is handled on a thread of its own; the program must end there.
    Sleep(60000);
    return 4;
}
