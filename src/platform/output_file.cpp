// The output object: the steps of output_steps.h, taken in their order and only once each.
#include "platform/output_file.h"

#include <cerrno>
#include <utility>

#include "platform/file_identity.h"
#include "platform/standard_streams.h"

namespace platform {

OutputFile::OutputFile(std::string name, OutputPlace place, OutputAccess access)
    : name_(std::move(name)), place_(std::move(place)), access_(access) {}

OutputFile OutputFile::find(const std::string& name, OutputAccess access) {
    return OutputFile(name, findOutputPlace(name), access);
}

OutputFile OutputFile::standardOutput() {
    OutputPlace place;
    place.kind = OutputKind::kDevice;
    OutputFile output("-", std::move(place), OutputAccess::kLikeReplaced);
    output.standardOutput_ = true;
    return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)),
      place_(std::move(other.place_)),
      access_(other.access_),
      standardOutput_(other.standardOutput_),
      stream_(std::exchange(other.stream_, nullptr)),
      pending_(std::exchange(other.pending_, PendingOutput{})) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        name_ = std::move(other.name_);
        place_ = std::move(other.place_);
        access_ = other.access_;
        standardOutput_ = other.standardOutput_;
        stream_ = std::exchange(other.stream_, nullptr);
        pending_ = std::exchange(other.pending_, PendingOutput{});
    }
    return *this;
}

OutputFile::~OutputFile() {
    discard();
}

std::optional<FileIdentity> OutputFile::identity() const {
    if (standardOutput_) {
        return identityOf(stdout);
    }
    if (!exists()) {
        return std::nullopt;
    }
    return place_.identity;
}

std::optional<Failure> OutputFile::refusal() const {
    switch (place_.kind) {
        case OutputKind::kForeign:
            return Failure{OutputStep::kForeign, place_.error};
        case OutputKind::kDirectory:
        case OutputKind::kUnreachable:
            return Failure{OutputStep::kFind, place_.error};
        case OutputKind::kNew:
        case OutputKind::kFile:
        case OutputKind::kDevice:
            break;
    }
    return std::nullopt;
}

Status OutputFile::open() {
    if (const auto refused = refusal()) {
        return *refused;
    }
    if (stream_ != nullptr) {
        return Failure{OutputStep::kOpen, EBUSY};
    }
    // As an open for writing would: a file the user may not write is left as it is.
    if (place_.kind == OutputKind::kFile && !place_.writable) {
        return Failure{OutputStep::kOpen, EACCES};
    }
    if (standardOutput_) {
        errno = 0;
        stream_ = openStandardOutput();
        if (stream_ == nullptr) {
            return Failure{OutputStep::kOpen, errno};
        }
    } else if (place_.kind == OutputKind::kDevice) {
        if (Status opened = openDeviceOutput(place_, stream_); !opened) {
            return opened;
        }
    } else {
        if (Status created = createPendingOutput(place_, pending_, access_); !created) {
            return created;
        }
        stream_ = pending_.stream;
    }
    // Unbuffered: each chunk reaches the file with one write call, and no copy of a key
    // stays in a stream buffer.
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    return {};
}

Status OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (stream_ == nullptr) {
        return Failure{OutputStep::kWrite, EBADF};
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        return Failure{OutputStep::kWrite, errno != 0 ? errno : EIO};
    }
    return {};
}

Status OutputFile::commit() {
    if (stream_ == nullptr) {
        return Failure{OutputStep::kReplace, EBADF};
    }
    if (writesDirectly()) {
        std::FILE* stream = std::exchange(stream_, nullptr);
        errno = 0;
        if (std::fclose(stream) != 0) {
            return Failure{OutputStep::kWrite, errno != 0 ? errno : EIO};
        }
        return {};
    }
    stream_ = nullptr;
    return commitPendingOutput(pending_, place_, access_);
}

void OutputFile::discard() {
    if (stream_ == nullptr) {
        return;
    }
    if (writesDirectly()) {
        std::fclose(std::exchange(stream_, nullptr));
        return;
    }
    stream_ = nullptr;
    discardPendingOutput(pending_, place_);
}

}  // namespace platform
