#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/report.h"
#include "console/main_loop.h"
#include "jobs/worker_count.h"
#include "platform/command_line_words.h"
#include "platform/process_privacy.h"
#include "platform/refused_writes.h"
#include "terminal/console.h"
#include "terminal/language.h"

namespace {

// How a job moves the data. IDEACRYPT_WORKERS chooses the workers of a job on a regular
// file, so that tests and benchmarks can run the same job with a chosen number; the
// machine decides otherwise.
jobs::JobSettings jobSettings() {
    return {.workers = jobs::workerCountFor(std::getenv("IDEACRYPT_WORKERS"),
                                            std::thread::hardware_concurrency())};
}

// With arguments the program does the one thing they say and exits with a status that
// tells how it went, in the user's language once it is known.
int runCommandLine(int argc, char** argv, terminal::Language& language) {
    language = terminal::settleLanguage();
    const std::vector<std::string> words = platform::commandLineWords(argc, argv);
    return cli::runCommandLine(words, language, std::cout, std::cerr, jobSettings());
}

// With no arguments the program is the dialogue, whose texts are its own (Russian).
int runDialogue() {
    terminal::Console console{std::cin, std::cout};
    console::runMainLoop(console, console::FileWork{.jobSettings = jobSettings()});
    return 0;
}

// The one line that says why the program ends early. Making the line may itself need
// memory that is not there; a fixed line then says it in English.
int endWith(terminal::Language language, cli::ProgramFailure failure,
            const char* description = "") {
    try {
        cli::Report(language, std::cerr).programFailed(failure, description);
    } catch (...) {
        std::fputs("ideacrypt: out of memory\n", stderr);
    }
    return cli::kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all, before any key is read: no core file and no debugger of another
    // process reaches the keys in this process's memory.
    platform::keepMemoryPrivate();
    // A closed pipe on standard output or a file-size limit fails a write instead of
    // ending the program on the spot (unless standard output's reader has gone).
    platform::reportFailedWritesInsteadOfDying();
    // The language of a line that ends the program early: the dialogue's Russian, or the
    // command line's, which is English until the user's is settled.
    const bool commandLine = argc > 1;
    terminal::Language language =
        commandLine ? terminal::Language::english : terminal::Language::russian;
    // A job turns its own failed allocations into its report; these are the ones outside
    // it (reading the arguments, a key file's name), which end the program with a line
    // instead of an abort.
    try {
        return commandLine ? runCommandLine(argc, argv, language) : runDialogue();
    } catch (const std::bad_alloc&) {
        return endWith(language, cli::ProgramFailure::outOfMemory);
    } catch (const std::exception& error) {
        return endWith(language, cli::ProgramFailure::internalError, error.what());
    }
}
