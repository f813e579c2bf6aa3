// The pending file beside the name (and a device written in its stead) on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/output_steps.h"
#include "platform/windows/error_numbers.h"
#include "platform/windows/interrupt_removal.h"
#include "platform/windows/output_internals.h"
#include "platform/windows/owner_only.h"
#include "platform/windows/pending_output.h"
#include "platform/windows/wide_names.h"

namespace platform {

namespace {

using windows::failureOf;

// A C stream over a handle just made for writing; closes the handle when that fails.
std::FILE* streamFor(HANDLE file) {
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
    }
    return stream;
}

// "NAME.ideacrypt-PID-N.tmp": a leftover (after the process is killed or a power cut)
// says where it came from. NAME is shortened so that the whole stays one name the system
// takes.
constexpr std::wstring_view kPendingMark = L".ideacrypt-";
constexpr std::wstring_view kPendingSuffix = L".tmp";
// PID and N are 32-bit numbers: at most 10 digits each, with a "-" between them.
static_assert(kPendingMark.size() + 10 + 1 + 10 + kPendingSuffix.size() <=
              kRoomForPendingAdditions);

std::wstring pendingEntryFor(const std::string& entry) {
    static unsigned counter = 0;
    std::wstring pending = wideFromUtf8(entry);
    if (pending.size() > kPendingNamePart) {
        pending.resize(kPendingNamePart);
    }
    return pending + std::wstring(kPendingMark) + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + std::wstring(kPendingSuffix);
}

}  // namespace

// A killed program's pending file stays beside the name ("NAME.ideacrypt-PID-N.tmp"),
// owner-only; nothing tells a live job's from a dead one's here, so none is removed.
std::vector<std::string> removeLeftovers(const OutputPlace&) {
    return {};
}

PendingOutput::~PendingOutput() {
    if (stream != nullptr) {
        std::fclose(stream);
    }
    // Only our own file: something else put at its name stays.
    if (!path.empty()) {
        windows::removeIfStill(windows::pathOf(*this), identity);
        windows::endRemovalOnInterrupt();
    }
}

void DiscardPendingOutput::operator()(PendingOutput* pending) const noexcept {
    delete pending;
}

std::FILE* streamOf(PendingOutput& pending) {
    return pending.stream;
}

Status createPendingOutput(const OutputPlace& place, PendingOutputPtr& pending, OutputAccess) {
    if (place.kind != OutputKind::newFile && place.kind != OutputKind::file) {
        return Failure{Step::create, EINVAL};
    }
    windows::OwnerOnly ownerOnly;
    if (!ownerOnly.build()) {
        return failureOf(Step::create, GetLastError());
    }
    const std::wstring folder = wideFromUtf8(place.directoryName);
    PendingOutputPtr made(new PendingOutput);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring entry = pendingEntryFor(place.entry);
        const std::wstring path = windows::joined(folder, entry);
        // CREATE_NEW makes the file only if nothing (file, folder or link) has that name,
        // so an existing file is never opened; a taken name moves on to the next number.
        // No other process may open it while it is written; deletion is shared so that
        // the console's handler can remove it while it is open.
        FileIdentity identity;
        const HANDLE file =
            windows::createRemovedOnInterrupt(path, GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                              FILE_SHARE_DELETE, ownerOnly.attributes(), identity);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            windows::endRemovalOnInterrupt();
            return failureOf(Step::create, error);
        }
        errno = 0;
        std::FILE* stream = streamFor(file);
        if (stream == nullptr) {
            const int error = errno != 0 ? errno : EIO;
            windows::removeIfStill(path, identity);
            windows::endRemovalOnInterrupt();
            return Failure{Step::create, error};
        }
        made->stream = stream;
        made->path = utf8FromWide(path);
        made->identity = identity;
        pending = std::move(made);
        return {};
    }
    windows::endRemovalOnInterrupt();
    return Failure{Step::create, EEXIST};
}

Status openDeviceOutput(const OutputPlace& place, std::FILE*& stream) {
    if (place.kind != OutputKind::device) {
        return Failure{Step::create, EINVAL};
    }
    const HANDLE file = CreateFileW(wideFromUtf8(place.entry).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failureOf(Step::create, GetLastError());
    }
    // A file on a disk put there meanwhile would be overwritten in place, without the
    // question and without the safety of the pending file.
    if (GetFileType(file) == FILE_TYPE_DISK) {
        CloseHandle(file);
        return Failure{Step::changed, EEXIST};
    }
    errno = 0;
    stream = streamFor(file);
    if (stream == nullptr) {
        return Failure{Step::create, errno != 0 ? errno : EIO};
    }
    return {};
}

}  // namespace platform
