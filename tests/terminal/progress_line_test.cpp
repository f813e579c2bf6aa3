// The progress line: shown only on a terminal and only for large inputs, and erased.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

#include "terminal/progress_line.h"

namespace {

// A pseudo-terminal: what the program writes to `terminal` can be read from `screen`.
struct PseudoTerminal {
    int screen = -1;
    std::FILE* terminal = nullptr;

    PseudoTerminal() {
        screen = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (screen < 0 || ::grantpt(screen) != 0 || ::unlockpt(screen) != 0) {
            return;
        }
        terminal = std::fopen(::ptsname(screen), "w");
        // Non-blocking: a read shows what is there now.
        ::fcntl(screen, F_SETFL, O_NONBLOCK);
    }
    ~PseudoTerminal() {
        if (terminal != nullptr) {
            std::fclose(terminal);
        }
        if (screen >= 0) {
            ::close(screen);
        }
    }
    std::string shown() const {
        std::string text;
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(screen, buffer, sizeof buffer);
            if (n <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
};

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(Progress, ALargeInputShowsOneLineOnATerminalAndErasesIt) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(200 * kMiB, pty.terminal);
    terminal::showProgress(progress, 50 * kMiB);
    const std::string line = pty.shown();
    EXPECT_EQ(line.front(), '\r');
    EXPECT_NE(line.find(" 25%"), std::string::npos) << line;
    EXPECT_NE(line.find("50 / 200"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;

    // Updates come at most a few times a second.
    terminal::showProgress(progress, 60 * kMiB);
    EXPECT_EQ(pty.shown(), "");

    terminal::endProgress(progress);
    std::string blank(line.size() + 1, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    EXPECT_EQ(pty.shown(), blank);
    terminal::endProgress(progress);
    EXPECT_EQ(pty.shown(), "");
}

TEST(Progress, NothingForSmallInputsOrWhenNotATerminal) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress small = terminal::startProgress(terminal::kProgressThreshold, pty.terminal);
    terminal::showProgress(small, terminal::kProgressThreshold / 2);
    terminal::endProgress(small);
    EXPECT_EQ(pty.shown(), "");

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    terminal::Progress toFile = terminal::startProgress(1000 * kMiB, file);
    terminal::showProgress(toFile, 10 * kMiB);
    terminal::endProgress(toFile);
    std::fflush(file);
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
}

// A stream buffer that counts its flushes.
struct CountedFlushes : std::stringbuf {
    int flushes = 0;
    int sync() override {
        ++flushes;
        return 0;
    }
};

TEST(Progress, AJobsLineStartsAtItsFirstReportAfterWhatWasWrittenBefore) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    CountedFlushes dialogue;
    std::ostream dialogueOut(&dialogue);
    terminal::JobProgress progress(" MiB", &dialogueOut, pty.terminal);
    EXPECT_EQ(pty.shown(), "");
    EXPECT_EQ(dialogue.flushes, 0);

    // The size comes with the first report; the dialogue's text is flushed before the line.
    progress.show(100 * kMiB, 400 * kMiB);
    EXPECT_EQ(dialogue.flushes, 1);
    const std::string line = pty.shown();
    EXPECT_NE(line.find(" 25%  100 / 400 MiB"), std::string::npos) << line;

    progress.show(400 * kMiB, 400 * kMiB);
    EXPECT_EQ(dialogue.flushes, 1) << "the line starts once";
    progress.end();
    const std::string erased = pty.shown();
    ASSERT_FALSE(erased.empty());
    EXPECT_EQ(erased.find_first_not_of(" \r"), std::string::npos) << erased;
}

}  // namespace
