#include "terminal/progress_line.h"

#include <ostream>
#include <string>

#include "platform/files.h"
#include "terminal/console.h"
#include "terminal/messages.h"

namespace terminal {

namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(250);

std::uint64_t mebibytes(std::uint64_t bytes) {
    return bytes >> 20;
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

Progress startProgress(std::uint64_t total, std::FILE* stream) {
    return startProgress(total, toConsole(msg::kMebibytes), stream);
}

void showProgress(Progress& progress, std::uint64_t done) {
    if (progress.stream == nullptr) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (progress.shownWidth != 0 && now - progress.lastShown < kUpdateInterval) {
        return;
    }
    progress.lastShown = now;
    const unsigned percent =
        done >= progress.total ? 100u : static_cast<unsigned>(done * 100 / progress.total);
    char numbers[64];
    const int length = std::snprintf(numbers, sizeof numbers, "\r%3u%%  %llu / %llu", percent,
                                     static_cast<unsigned long long>(mebibytes(done)),
                                     static_cast<unsigned long long>(mebibytes(progress.total)));
    const std::string line = std::string(numbers, static_cast<std::size_t>(length)) + progress.unit;
    std::fwrite(line.data(), 1, line.size(), progress.stream);
    std::fflush(progress.stream);
    // The numbers only grow, so a later line always covers an earlier one. The width
    // counts bytes, not characters: erasing with a few spaces too many does no harm.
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
        started_ = true;
    }
    showProgress(progress_, done);
}

}  // namespace terminal
