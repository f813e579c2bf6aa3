// One line of progress for long jobs, on standard error and only when that is a terminal,
// so that standard output (and anything reading it) stays exactly the dialogue. The line
// never wraps: it is cut to the terminal's width, asked anew at every update, and it is
// erased at the end and before an interrupt ends the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>

namespace terminal {

// Inputs up to this size finish before progress would be worth showing.
inline constexpr std::uint64_t kProgressThreshold = std::uint64_t{64} << 20;

// Where the progress line reads the time; tests give it a clock of their own.
using Clock = std::chrono::steady_clock::time_point (*)();

// The units of the rate and of the time left, in the console's encoding: " MiB/s", " s",
// " min", " h".
struct RateUnits {
    std::string perSecond;
    std::string seconds;
    std::string minutes;
    std::string hours;
};

struct Progress {
    std::FILE* stream = nullptr;  // null: nothing is shown
    std::uint64_t total = 0;      // 0: not known (a pipe), the line shows the bytes done
    std::chrono::steady_clock::time_point lastShown{};
    int shownColumns = 0;  // columns of the line now on screen after its "\r", 0 when none
    std::string unit{};    // after the sizes, in the console's encoding: " МиБ"
    // When set, the rate since the first line and the time left follow the sizes
    // ("  210 MiB/s  6 s"), once there is a second's worth of work to tell them by.
    std::optional<RateUnits> rate{};
    Clock clock = &std::chrono::steady_clock::now;
    std::chrono::steady_clock::time_point firstShown{};
    std::uint64_t doneAtFirst = 0;
};

// Progress for an input of `total` bytes, shown on `stream` when it is a terminal and the
// input is larger than the threshold, the sizes followed by `unit` (already in the
// console's encoding). An input of unknown length (`total` 0) shows the bytes done and the
// rate once it has passed the threshold.
Progress startProgress(std::uint64_t total, std::string unit, std::FILE* stream = stderr);

// Shows how much of the input is done, at most a few times a second.
void showProgress(Progress& progress, std::uint64_t done);

// Erases the line, so whatever the job writes next starts on a clean line.
void endProgress(Progress& progress);

// The progress line of one job, as both front ends show it: nothing until the job first
// reports progress, which is when the input's size is known; then the line, if the input
// is large and `stream` a terminal. What was written to `writtenBefore` (the dialogue's
// own output, when there is one) is flushed first, so that it reaches the console before
// the line does.
class JobProgress {
  public:
    explicit JobProgress(std::string unit, std::ostream* writtenBefore = nullptr,
                         std::FILE* stream = stderr)
        : unit_(std::move(unit)), writtenBefore_(writtenBefore), stream_(stream) {}

    // `done` of `total` input bytes are transformed.
    void show(std::uint64_t done, std::uint64_t total);

    // Erases the line, so that a report starts on a clean line.
    void end() { endProgress(progress_); }

    // The line shows the rate and the time left too, in `units`, timed by `clock`.
    void showRate(RateUnits units, Clock clock = &std::chrono::steady_clock::now) {
        rate_ = std::move(units);
        clock_ = clock;
    }

  private:
    std::string unit_;
    std::optional<RateUnits> rate_{};
    Clock clock_ = &std::chrono::steady_clock::now;
    std::ostream* writtenBefore_;
    std::FILE* stream_;
    Progress progress_{};
    bool started_ = false;
};

}  // namespace terminal
