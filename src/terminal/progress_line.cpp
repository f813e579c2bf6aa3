#include "terminal/progress_line.h"

#include <cmath>
#include <ostream>
#include <string>

#include "platform/files.h"

namespace terminal {

namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(250);

// A rate told from less work than this would jump about.
constexpr auto kRateAfter = std::chrono::seconds(1);

std::uint64_t mebibytes(std::uint64_t bytes) {
    return bytes >> 20;
}

// "6 s", "2 min 5 s", "1 h 20 min".
std::string timeShown(std::uint64_t seconds, const RateUnits& units) {
    if (seconds < 60) {
        return std::to_string(seconds) + units.seconds;
    }
    if (seconds < 3600) {
        return std::to_string(seconds / 60) + units.minutes + " " + std::to_string(seconds % 60) +
               units.seconds;
    }
    return std::to_string(seconds / 3600) + units.hours + " " + std::to_string(seconds / 60 % 60) +
           units.minutes;
}

// "  210 MiB/s  6 s": the rate since the first line and the time the rest takes at that
// rate; empty until a second has passed.
std::string rateShown(const Progress& progress, std::uint64_t done,
                      std::chrono::steady_clock::time_point now) {
    const auto elapsed = now - progress.firstShown;
    if (elapsed < kRateAfter || done <= progress.doneAtFirst) {
        return {};
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double bytesPerSecond = static_cast<double>(done - progress.doneAtFirst) / seconds;
    const std::uint64_t left = done >= progress.total ? 0 : progress.total - done;
    const auto secondsLeft =
        static_cast<std::uint64_t>(std::ceil(static_cast<double>(left) / bytesPerSecond));
    return "  " + std::to_string(mebibytes(static_cast<std::uint64_t>(bytesPerSecond))) +
           progress.rate->perSecond + "  " + timeShown(secondsLeft, *progress.rate);
}

}  // namespace

Progress startProgress(std::uint64_t total, std::string unit, std::FILE* stream) {
    Progress progress;
    progress.total = total;
    progress.unit = std::move(unit);
    if (total > kProgressThreshold && platform::isTerminal(stream)) {
        progress.stream = stream;
    }
    return progress;
}

void showProgress(Progress& progress, std::uint64_t done) {
    if (progress.stream == nullptr) {
        return;
    }
    const auto now = progress.clock();
    if (progress.shownWidth != 0 && now - progress.lastShown < kUpdateInterval) {
        return;
    }
    if (progress.shownWidth == 0) {
        progress.firstShown = now;
        progress.doneAtFirst = done;
    }
    progress.lastShown = now;
    const unsigned percent =
        done >= progress.total ? 100u : static_cast<unsigned>(done * 100 / progress.total);
    char numbers[64];
    const int length = std::snprintf(numbers, sizeof numbers, "\r%3u%%  %llu / %llu", percent,
                                     static_cast<unsigned long long>(mebibytes(done)),
                                     static_cast<unsigned long long>(mebibytes(progress.total)));
    std::string line = std::string(numbers, static_cast<std::size_t>(length)) + progress.unit;
    if (progress.rate) {
        line += rateShown(progress, done, now);
    }
    // The sizes only grow, but the time left shrinks: a shorter line is padded with
    // spaces over the end of the one before. The width counts bytes, not characters:
    // a few spaces too many do no harm.
    const int width = static_cast<int>(line.size() - 1);
    if (width < progress.shownWidth) {
        line.append(static_cast<std::size_t>(progress.shownWidth - width), ' ');
    }
    std::fwrite(line.data(), 1, line.size(), progress.stream);
    std::fflush(progress.stream);
    progress.shownWidth = static_cast<int>(line.size() - 1);
}

void endProgress(Progress& progress) {
    if (progress.stream == nullptr || progress.shownWidth == 0) {
        return;
    }
    std::fprintf(progress.stream, "\r%*s\r", progress.shownWidth, "");
    std::fflush(progress.stream);
    progress.shownWidth = 0;
}

void JobProgress::show(std::uint64_t done, std::uint64_t total) {
    if (!started_) {
        if (writtenBefore_ != nullptr) {
            writtenBefore_->flush();
        }
        progress_ = startProgress(total, unit_, stream_);
        progress_.rate = rate_;
        progress_.clock = clock_;
        started_ = true;
    }
    showProgress(progress_, done);
}

}  // namespace terminal
