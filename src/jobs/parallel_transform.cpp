#include "jobs/parallel_transform.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/positioned_io.h"

namespace jobs {

namespace {

constexpr std::uint64_t kNoChunk = std::numeric_limits<std::uint64_t>::max();

// Hands out chunks in file order, keeps the first failure and knows how many chunks are
// written from the start of the file: what the workers share, behind one lock.
class Schedule {
  public:
    Schedule(std::uint64_t chunkCount, unsigned workers)
        : chunkCount_(chunkCount), inFlight_(workers, kNoChunk) {}

    // The next chunk for `worker`, or none once every chunk is taken or the work has ended.
    std::optional<std::uint64_t> claim(unsigned worker) {
        const std::lock_guard lock(mutex_);
        if (ended_ || next_ == chunkCount_) {
            return std::nullopt;
        }
        inFlight_[worker] = next_;
        return next_++;
    }

    void finished(unsigned worker) {
        {
            const std::lock_guard lock(mutex_);
            inFlight_[worker] = kNoChunk;
        }
        changed_.notify_all();
    }

    // Ends the work for every worker; the first end recorded is the one returned.
    void end(JobResult result) {
        {
            const std::lock_guard lock(mutex_);
            if (!ended_) {
                ended_ = true;
                result_ = result;
            }
        }
        changed_.notify_all();
    }

    // Chunks written from the start of the file: those before the earliest one still in
    // the works.
    std::uint64_t writtenFromStart() {
        const std::lock_guard lock(mutex_);
        return writtenFromStartLocked();
    }

    // Waits until more than `known` chunks are written from the start or the work has
    // ended; returns the count then.
    std::uint64_t waitBeyond(std::uint64_t known) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || writtenFromStartLocked() > known; });
        return writtenFromStartLocked();
    }

    bool ended() {
        const std::lock_guard lock(mutex_);
        return ended_;
    }

    JobResult result() {
        const std::lock_guard lock(mutex_);
        return result_;
    }

  private:
    std::uint64_t writtenFromStartLocked() const {
        std::uint64_t written = next_;
        for (const std::uint64_t chunk : inFlight_) {
            written = std::min(written, chunk);
        }
        return written;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::uint64_t chunkCount_;
    std::uint64_t next_ = 0;
    std::vector<std::uint64_t> inFlight_;  // per worker: its chunk, or kNoChunk
    bool ended_ = false;
    JobResult result_;
};

// Reads, transforms and writes one chunk in `buffer` (chunkBytes long). The writes take
// turns under `writing`: the kernel lets one write into a file at a time anyway, and a
// worker that waits for it here sleeps, where one waiting inside the kernel spins on the
// file's lock and takes the processor from the workers still reading and enciphering
// (measured on tmpfs with 2 workers: a sixth less processor time, a tenth less wall time).
JobResult transformChunk(const ParallelTransform& work, const idea::SubkeyTable& table,
                         std::uint64_t chunk, std::span<std::uint8_t> buffer, std::mutex& writing) {
    const std::uint64_t offset = chunk * work.chunkBytes;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(work.chunkBytes, work.size - offset));
    const platform::TransferCount read = platform::readAt(work.input, buffer.first(length), offset);
    if (read.error != 0 || read.bytes < length) {
        return JobResult::failedAt(platform::Step::read, read.error);
    }
    const std::size_t padded = padAndTransform(buffer, length, table);
    std::unique_lock turn(writing);
    const platform::TransferCount written =
        platform::writeAt(work.output, buffer.first(padded), offset);
    turn.unlock();
    if (written.bytes < padded) {
        return JobResult::failedAt(platform::Step::write, written.error);
    }
    return {};
}

// Does one chunk for `worker`; false when there was none left or it failed.
bool doNextChunk(Schedule& schedule, unsigned worker, const ParallelTransform& work,
                 const idea::SubkeyTable& table, std::span<std::uint8_t> buffer,
                 std::mutex& writing) {
    const auto chunk = schedule.claim(worker);
    if (!chunk) {
        return false;
    }
    const JobResult result = transformChunk(work, table, *chunk, buffer, writing);
    if (result.outcome != Outcome::done) {
        schedule.end(result);
        return false;
    }
    schedule.finished(worker);
    return true;
}

// Reports every chunk written from the start that was not reported yet, in order.
class Reporter {
  public:
    Reporter(const ParallelTransform& work, const ProgressReport& progress, Schedule& schedule)
        : work_(work), progress_(progress), schedule_(schedule) {}

    void reportUpTo(std::uint64_t written) {
        for (; reported_ < written && !schedule_.ended(); ++reported_) {
            const std::uint64_t end =
                std::min<std::uint64_t>((reported_ + 1) * work_.chunkBytes, work_.size);
            if (!progress_(end)) {
                schedule_.end(JobResult::endedBy(Outcome::interrupted));
            }
        }
    }

    std::uint64_t reported() const { return reported_; }

  private:
    const ParallelTransform& work_;
    const ProgressReport& progress_;
    Schedule& schedule_;
    std::uint64_t reported_ = 0;
};

}  // namespace

JobResult transformInParallel(const ParallelTransform& work, const idea::SubkeyTable& table,
                              const ProgressReport& progress) {
    const std::uint64_t chunkCount = (work.size + work.chunkBytes - 1) / work.chunkBytes;
    const auto workers =
        static_cast<unsigned>(std::clamp<std::uint64_t>(chunkCount, 1, std::max(work.workers, 1u)));
    // What the workers need is made before any of them starts: without it the job ends
    // here, having read and written nothing.
    std::vector<std::vector<std::uint8_t>> buffers;
    std::optional<Schedule> schedule;
    std::vector<std::thread> helpers;
    try {
        buffers.reserve(workers);
        for (unsigned worker = 0; worker < workers; ++worker) {
            buffers.emplace_back(work.chunkBytes);
        }
        schedule.emplace(chunkCount, workers);
        helpers.reserve(workers - 1);
    } catch (const std::bad_alloc&) {
        return JobResult::failedAt(platform::Step::memory, ENOMEM);
    }
    std::mutex writing;

    for (unsigned worker = 1; worker < workers; ++worker) {
        try {
            helpers.emplace_back([&, worker] {
                while (doNextChunk(*schedule, worker, work, table, buffers[worker], writing)) {
                }
            });
        } catch (const std::system_error&) {
            break;  // no more threads: the calling thread takes the chunks left over
        } catch (const std::bad_alloc&) {
            break;  // no memory for the thread's state: the same
        }
    }

    // The calling thread works too, and between its chunks reports what all have written.
    Reporter reporter(work, progress, *schedule);
    while (doNextChunk(*schedule, 0, work, table, buffers[0], writing)) {
        reporter.reportUpTo(schedule->writtenFromStart());
    }
    while (reporter.reported() < chunkCount && !schedule->ended()) {
        reporter.reportUpTo(schedule->waitBeyond(reporter.reported()));
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return schedule->result();
}

}  // namespace jobs
