// An output's whole life in one object: a file written so that it appears whole or not at
// all, and only where the user meant.
//
//   1. found once (OutputFile::find): the folder that will hold it is opened and kept open,
//      every link on the way is followed one by one (never one another user planted in a
//      folder others may write), and what the name holds is recorded by its identity, with
//      whether the user may write it;
//   2. asked about: the caller puts its question ("replace it?") about the file this
//      object describes (name(), kind(), exists()), not about the name;
//   3. opened (open): a new file that no one else can reach or rename (in a private folder
//      beside the name), with removal on interrupt armed before it exists; or, for a
//      device or a pipe, the device itself;
//   4. written (stream, write);
//   5. committed (commit): on the disk, given its access rules, and put in place of the
//      name in one step, provided the name still holds what was found - the file the user
//      was asked about, or nothing for a new name - and done only if the name then holds
//      the file written. Otherwise discarded (discard), which the destructor does for an
//      output that was not committed.
//
// Every step reports a failure as a value: the step and the system's error number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/file_identity.h"
#include "platform/output_kinds.h"

namespace platform {

class OutputFile {
  public:
    // Where `name` leads, found once; `access` is what the committed file may be
    // accessed by.
    static OutputFile find(const std::string& name, OutputAccess access);

    // The process's standard output, written directly (the command line's "-").
    static OutputFile standardOutput();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // discards an output that was opened and not committed

    // What was found.
    const std::string& name() const { return name_; }
    // What the name holds, for a name that can be an output (see refusal).
    OutputKind kind() const;
    // Something is there already: a file that would be replaced, or a device or pipe that
    // would be written to. This is what a question before writing is about.
    bool exists() const;
    // Which file this is, when it is one already: the regular file or device the name held
    // when found, or the regular file standard output leads to; nothing for a new name.
    std::optional<FileIdentity> identity() const;
    // A disk: written over like a file, so it takes the same consent.
    bool isBlockDevice() const;

    // Why this cannot be an output, known before any question: a directory, a name that
    // leads nowhere, another user's link or pipe. Nothing when it can be.
    std::optional<Failure> refusal() const;

    // The committed file grants its group and others no more than the file open as `input`
    // does (POSIX; Windows keeps what it gives). For an input someone else may have chosen.
    void shareNoMoreThan(std::FILE* input);

    // The pending file (or the device) opened for writing. A file the user may not write
    // fails here, before anything is written.
    Status open();

    // What killed jobs had left at this name, removed by open: the names of their folders.
    const std::vector<std::string>& leftoversRemoved() const;

    // The open output, unbuffered; null before open and after commit or discard.
    std::FILE* stream() const { return stream_; }
    // A device or a pipe is written directly; only a pending file may be written at
    // offsets (by several workers).
    bool writesDirectly() const { return exists() && kind() == OutputKind::device; }

    Status write(std::span<const std::uint8_t> bytes);

    // Puts the complete output in place. After it, whatever the outcome, nothing is open.
    Status commit();

    // Drops the output: a pending file goes, the name keeps what it held.
    void discard();

  private:
    // The place found and the pending file, in the systems' own terms (output_steps.h),
    // which only this object's steps see. A moved-from object holds none.
    struct Steps;

    OutputFile(std::string name, std::unique_ptr<Steps> steps);

    std::string name_;
    std::unique_ptr<Steps> steps_;
    std::FILE* stream_ = nullptr;
};

}  // namespace platform
