// The output object: the steps of output_steps.h, taken in their order and only once each.
#include "platform/output_file.h"

#include <cerrno>
#include <utility>

#include "platform/file_identity.h"
#include "platform/output_steps.h"
#include "platform/standard_streams.h"

namespace platform {

struct OutputFile::Steps {
    OutputPlace place;
    OutputAccess access = OutputAccess::likeReplaced;
    bool standardOutput = false;
    PendingOutputPtr pending;
    std::vector<std::string> leftoversRemoved;
};

OutputFile::OutputFile(std::string name, std::unique_ptr<Steps> steps)
    : name_(std::move(name)), steps_(std::move(steps)) {}

OutputFile OutputFile::find(const std::string& name, OutputAccess access) {
    auto steps = std::make_unique<Steps>();
    steps->place = findOutputPlace(name);
    steps->access = access;
    return OutputFile(name, std::move(steps));
}

// No name is looked up: the place is simply marked as a device, so commit closes the stream and
// replaces nothing, while the flag steers open and identity to the process's own stream.
OutputFile OutputFile::standardOutput() {
    auto steps = std::make_unique<Steps>();
    steps->place.kind = OutputKind::device;
    steps->standardOutput = true;
    return OutputFile("-", std::move(steps));
}

// The raw stream pointer has to be nulled in the source; a plain copy would leave two objects
// closing one stream. The source's steps become null too, which is why the queries below test
// them.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)),
      steps_(std::move(other.steps_)),
      stream_(std::exchange(other.stream_, nullptr)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // Must come before the steps are overwritten, since discard reads them to tell a device
        // from a pending file.
        discard();
        name_ = std::move(other.name_);
        steps_ = std::move(other.steps_);
        stream_ = std::exchange(other.stream_, nullptr);
    }
    return *this;
}

OutputFile::~OutputFile() {
    discard();
}

OutputKind OutputFile::kind() const {
    // A refused name and a moved-from object both answer newFile, so this means something only
    // after refusal() has returned nothing.
    return steps_ && !steps_->place.refusal ? steps_->place.kind : OutputKind::newFile;
}

bool OutputFile::exists() const {
    return steps_ && !steps_->place.refusal &&
           (steps_->place.kind == OutputKind::file || steps_->place.kind == OutputKind::device);
}

bool OutputFile::isBlockDevice() const {
    return steps_ && steps_->place.blockDevice;
}

std::optional<FileIdentity> OutputFile::identity() const {
    // Asked first because exists() is true here as well, yet the place's identity was never filled
    // in.
    if (steps_ && steps_->standardOutput) {
        return identityOf(stdout);
    }
    if (!exists()) {
        return std::nullopt;
    }
    return steps_->place.identity;
}

std::optional<Failure> OutputFile::refusal() const {
    if (!steps_) {
        // A moved-from object counts as refused, so open returns early and may dereference the
        // steps after this check.
        return Failure{Step::place, EBADF};
    }
    return steps_->place.refusal;
}

Status OutputFile::open() {
    if (const auto refused = refusal()) {
        return *refused;
    }
    if (stream_ != nullptr) {
        // A second open would overwrite the pointer to a stream still in use.
        return Failure{Step::create, EBUSY};
    }
    Steps& steps = *steps_;
    // As an open for writing would: a file the user may not write is left as it is.
    if (steps.place.kind == OutputKind::file && !steps.place.writable) {
        return Failure{Step::create, EACCES};
    }
    if (steps.standardOutput) {
        // Cleared so that a failure cannot report a number left by some earlier call.
        errno = 0;
        stream_ = openStandardOutput();
        if (stream_ == nullptr) {
            return Failure{Step::create, errno};
        }
    } else if (steps.place.kind == OutputKind::device) {
        if (Status opened = openDeviceOutput(steps.place, stream_); !opened) {
            return opened;
        }
    } else {
        steps.leftoversRemoved = removeLeftovers(steps.place);
        if (Status created = createPendingOutput(steps.place, steps.pending, steps.access);
            !created) {
            return created;
        }
        // The pending output owns this stream, so commit and discard only forget the pointer on
        // that path and never close it themselves.
        stream_ = streamOf(*steps.pending);
    }
    // Unbuffered: each chunk reaches the file with one write call, and no copy of a key
    // stays in a stream buffer.
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    return {};
}

void OutputFile::shareNoMoreThan(std::FILE* input) {
    if (steps_) {
        // Only recorded here; it is applied when the pending file is committed, so a call after
        // commit changes nothing.
        steps_->place.input = sharingOf(input);
    }
}

const std::vector<std::string>& OutputFile::leftoversRemoved() const {
    static const std::vector<std::string> none;
    return steps_ ? steps_->leftoversRemoved : none;
}

Status OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (stream_ == nullptr) {
        return Failure{Step::write, EBADF};
    }
    errno = 0;
    // A short count is a failure: 1000 of 4096 bytes gives errno, or EIO if that is still 0. An
    // empty span succeeds.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        return Failure{Step::write, errno != 0 ? errno : EIO};
    }
    return {};
}

Status OutputFile::commit() {
    if (stream_ == nullptr) {
        return Failure{Step::replace, EBADF};
    }
    if (writesDirectly()) {
        // Forgotten before closing, because fclose ends the stream even when it fails and the
        // destructor must not close it again.
        std::FILE* stream = std::exchange(stream_, nullptr);
        errno = 0;
        if (std::fclose(stream) != 0) {
            return Failure{Step::write, errno != 0 ? errno : EIO};
        }
        return {};
    }
    // With the pointer null, a later discard does nothing and a second commit fails with EBADF,
    // whatever the outcome here.
    stream_ = nullptr;
    return commitPendingOutput(std::move(steps_->pending), steps_->place, steps_->access);
}

void OutputFile::discard() {
    // Covers an output never opened, already finished or moved from, so repeated calls do no harm.
    if (stream_ == nullptr) {
        return;
    }
    if (writesDirectly()) {
        std::fclose(std::exchange(stream_, nullptr));
        return;
    }
    stream_ = nullptr;
    steps_->pending.reset();
}

}  // namespace platform
