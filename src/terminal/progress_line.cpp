#include "terminal/progress_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_encoding.h"
#include "platform/erase_on_interrupt.h"
#include "platform/standard_streams.h"
#include "platform/terminal_columns.h"
#include "terminal/console.h"
#include "terminal/messages.h"

namespace terminal {

namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(250);

// A rate told from less work than this would jump about.
constexpr auto kRateAfter = std::chrono::seconds(1);

std::uint64_t mebibytes(std::uint64_t bytes) {
    return bytes >> 20;
}

// Columns kept free at the end of the line: the terminal's echo of Ctrl-C ("^C") must fit
// after it, and the cursor must stay on the line, or it would wrap.
constexpr int kFreeColumns = 3;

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

// The bytes transformed per second since the first line, or nothing until a second has
// passed. Counted from the first line's bytes: the work done before it (a whole first
// chunk, perhaps) took time the clock never saw.
std::optional<double> bytesPerSecond(const Progress& progress, std::uint64_t done,
                                     std::chrono::steady_clock::time_point now) {
    const auto elapsed = now - progress.firstShown;
    if (elapsed < kRateAfter || done <= progress.doneAtFirst) {
        return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return static_cast<double>(done - progress.doneAtFirst) / seconds;
}

// The line in parts, the most needed first: " 41%", "  852 / 2048 MiB", "  210 MiB/s",
// "  6 s"; for an input of unknown length "852 MiB", "  210 MiB/s".
std::vector<std::string> lineParts(const Progress& progress, std::uint64_t done,
                                   std::chrono::steady_clock::time_point now) {
    std::vector<std::string> parts;
    char numbers[64];
    if (progress.total == 0) {
        std::snprintf(numbers, sizeof numbers, "%llu",
                      static_cast<unsigned long long>(mebibytes(done)));
    } else {
        const unsigned percent =
            done >= progress.total ? 100u : static_cast<unsigned>(done * 100 / progress.total);
        std::snprintf(numbers, sizeof numbers, "%3u%%", percent);
        parts.emplace_back(numbers);
        std::snprintf(numbers, sizeof numbers, "  %llu / %llu",
                      static_cast<unsigned long long>(mebibytes(done)),
                      static_cast<unsigned long long>(mebibytes(progress.total)));
    }
    parts.push_back(numbers + progress.unit);
    if (!progress.rate) {
        return parts;
    }
    const auto rate = bytesPerSecond(progress, done, now);
    if (!rate) {
        return parts;
    }
    parts.push_back("  " + std::to_string(mebibytes(static_cast<std::uint64_t>(*rate))) +
                    progress.rate->perSecond);
    if (progress.total != 0) {
        // An input that grew while it was read has nothing left, not a negative rest.
        const std::uint64_t left = done >= progress.total ? 0 : progress.total - done;
        const auto secondsLeft =
            static_cast<std::uint64_t>(std::ceil(static_cast<double>(left) / *rate));
        parts.push_back("  " + timeShown(secondsLeft, *progress.rate));
    }
    return parts;
}

// The columns a text takes: one per character of the console's encoding.
int columnsOf(std::string_view text) {
    int columns = 0;
    while (!text.empty()) {
        text.remove_prefix(platform::consoleCharacterAt(text).length);
        ++columns;
    }
    return columns;
}

// The first `columns` characters of a text.
std::string cutTo(std::string_view text, int columns) {
    std::size_t bytes = 0;
    for (int taken = 0; taken < columns && bytes < text.size(); ++taken) {
        bytes += platform::consoleCharacterAt(text.substr(bytes)).length;
    }
    return std::string(text.substr(0, bytes));
}

// As many whole parts as fit in `limit` columns, the first cut to them if even it does not.
std::string fitted(const std::vector<std::string>& parts, int limit) {
    std::string line;
    int columns = 0;
    for (const std::string& part : parts) {
        const int more = columnsOf(part);
        if (columns + more > limit) {
            return line.empty() ? cutTo(part, limit) : line;
        }
        line += part;
        columns += more;
    }
    return line;
}

// The columns the line may take on the terminal as wide as it is now; no limit where the
// terminal does not say.
int columnsAvailable(std::FILE* stream) {
    const int columns = platform::terminalColumns(stream);
    if (columns <= 0) {
        return std::numeric_limits<int>::max();
    }
    return std::max(columns - kFreeColumns, 1);
}

}  // namespace

Progress startProgress(std::uint64_t total, std::string unit, std::FILE* stream) {
    Progress progress;
    progress.total = total;
    progress.unit = std::move(unit);
    if ((total == 0 || total > kProgressThreshold) && platform::isTerminal(stream)) {
        progress.stream = stream;
    }
    return progress;
}

void showProgress(Progress& progress, std::uint64_t done) {
    if (progress.stream == nullptr) {
        return;
    }
    // An input of unknown length says nothing until it is seen to be long.
    if (progress.total == 0 && done <= kProgressThreshold) {
        return;
    }
    const auto now = progress.clock();
    if (progress.shownColumns != 0 && now - progress.lastShown < kUpdateInterval) {
        return;
    }
    if (progress.shownColumns == 0) {
        progress.firstShown = now;
        progress.doneAtFirst = done;
    }
    progress.lastShown = now;
    const int limit = columnsAvailable(progress.stream);
    std::string line = fitted(lineParts(progress, done, now), limit);
    // The sizes only grow, but the time left shrinks, and a narrower terminal cuts more: a
    // shorter line is padded with spaces over the end of the one before.
    const int columns = columnsOf(line);
    const int covered = std::min(progress.shownColumns, limit);
    if (columns < covered) {
        line.append(static_cast<std::size_t>(covered - columns), ' ');
    }
    const std::string shown = "\r" + line;
    std::fwrite(shown.data(), 1, shown.size(), progress.stream);
    std::fflush(progress.stream);
    progress.shownColumns = std::max(columns, covered);
    platform::eraseOnInterrupt(progress.stream, progress.shownColumns);
}

void endProgress(Progress& progress) {
    if (progress.stream == nullptr || progress.shownColumns == 0) {
        return;
    }
    const int columns = std::min(progress.shownColumns, columnsAvailable(progress.stream));
    std::fprintf(progress.stream, "\r%*s\r", columns, "");
    std::fflush(progress.stream);
    progress.shownColumns = 0;
    platform::endEraseOnInterrupt();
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
