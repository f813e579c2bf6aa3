// What the file services promise (platform/files.h, platform/output_file.h), checked the
// same way on every system: this file is built for POSIX systems and for Windows, and only
// the way a file's access rules are read back differs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_access.h"
#include "platform/files.h"
#include "platform/output_file.h"

#ifdef _WIN32
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using test_support::accessOf;
using test_support::isOwnerOnly;

namespace fs = std::filesystem;
using platform::OutputAccess;
using platform::OutputKind;

int processId() {
#ifdef _WIN32
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(::getpid());
#endif
}

// Makes `path` read-only the way each system does it (the mode bits; the read-only
// attribute), or writable again.
void setReadOnly(const fs::path& path, bool readOnly) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

class FilesContract : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("ideacrypt-contract-" + std::to_string(processId()) + "-" + test->name());
        fs::remove_all(folder);
        fs::create_directory(folder);
    }

    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored)) {
            setReadOnly(entry.path(), false);
        }
        fs::remove_all(folder, ignored);
    }

    std::string name(const std::string& entry) const { return (folder / entry).string(); }

    void write(const std::string& entry, const std::string& bytes) const {
        std::ofstream(folder / entry, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string read(const std::string& entry) const {
        std::ifstream in(folder / entry, std::ios::binary);
        if (!in) {
            return "<missing>";
        }
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> entries() const { return test_support::namesIn(folder); }

    // An output holding `bytes`, as a job leaves it before the commit.
    static void writeInto(platform::OutputFile& output, const std::string& bytes) {
        EXPECT_TRUE(output.open().ok());
        EXPECT_TRUE(
            output
                .write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
                .ok());
    }

    // While it is written, no one else may reach the pending output: on Windows an
    // owner-only file, elsewhere a private folder that holds it.
    static bool onlyTheOwnerReaches(const fs::path& pending) {
#ifdef _WIN32
        return fs::is_regular_file(pending) && isOwnerOnly(accessOf(pending));
#else
        return fs::is_directory(fs::symlink_status(pending)) && accessOf(pending) == "700";
#endif
    }

    // The pending output in the folder (a job's temporary file, or its folder).
    fs::path pendingFile() const {
        for (const auto& entry : entries()) {
            if (entry.find(".ideacrypt-") != std::string::npos) {
                return folder / entry;
            }
        }
        return {};
    }

    fs::path folder;
};

TEST_F(FilesContract, WhatANameHoldsDecidesWhatAnOutputThereIs) {
    write("file", "x");
    fs::create_directory(folder / "dir");
    // A name that can be an output holds a kind; one that cannot is refused at the place
    // step, before any question (the reason differs between systems but for a folder).
    struct Case {
        std::string name;
        std::optional<OutputKind> kind{};
        int refusedWith = 0;  // the reason checked for a refused name; 0: not checked
    };
    for (const Case& c :
         {Case{.name = name("file"), .kind = OutputKind::file},
          Case{.name = name("none"), .kind = OutputKind::newFile},
          Case{.name = name("dir"), .refusedWith = EISDIR}, Case{.name = name("none") + "/inside"},
          Case{.name = name("file") + "/inside"}, Case{.name = ""}}) {
        SCOPED_TRACE(c.name);
        const auto output = platform::OutputFile::find(c.name, OutputAccess::likeReplaced);
        const auto refusal = output.refusal();
        ASSERT_EQ(refusal.has_value(), !c.kind.has_value());
        if (c.kind) {
            EXPECT_EQ(output.kind(), *c.kind);
            continue;
        }
        EXPECT_FALSE(output.exists());
        EXPECT_EQ(refusal->step, platform::Step::place);
        if (c.refusedWith != 0) {
            EXPECT_EQ(refusal->error, c.refusedWith);
        }
    }
    EXPECT_TRUE(test_support::isExistingFile(name("file")));
    EXPECT_FALSE(test_support::isExistingFile(name("dir")));
    EXPECT_FALSE(test_support::isExistingFile(name("none")));
}

TEST_F(FilesContract, ANewOutputAppearsWholeOnlyWhenCommitted) {
    auto output = platform::OutputFile::find(name("out"), OutputAccess::likeReplaced);
    ASSERT_EQ(output.kind(), OutputKind::newFile);
    writeInto(output, "new\ndata\x1a");
    ASSERT_NE(output.stream(), nullptr);
    EXPECT_EQ(read("out"), "<missing>");
    EXPECT_TRUE(onlyTheOwnerReaches(pendingFile())) << accessOf(pendingFile());
    EXPECT_TRUE(output.commit().ok());
    EXPECT_EQ(read("out"), "new\ndata\x1a");  // binary: no line ends changed, no end marker
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    // Once in place, it may be used as any new file made there directly.
    write("direct", "x");
    EXPECT_EQ(accessOf(folder / "out"), accessOf(folder / "direct"));
}

TEST_F(FilesContract, AReplacementKeepsTheReplacedFilesAccessRules) {
    write("out", "old contents, longer than the new ones");
    // Some rules of the old file's own, not what a new file gets.
    fs::permissions(folder / "out",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string before = accessOf(folder / "out");
    auto output = platform::OutputFile::find(name("out"), OutputAccess::likeReplaced);
    ASSERT_EQ(output.kind(), OutputKind::file);
    writeInto(output, "new");
    EXPECT_TRUE(output.commit().ok());
    EXPECT_EQ(read("out"), "new");
    EXPECT_EQ(accessOf(folder / "out"), before);
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

TEST_F(FilesContract, OwnerOnlyOutputsStayOwnerOnlyNewOrReplacing) {
    write("old.key", "an old key file, longer than sixteen bytes");
    for (const std::string entry : {"new.key", "old.key"}) {
        SCOPED_TRACE(entry);
        auto output = platform::OutputFile::find(name(entry), OutputAccess::ownerOnly);
        writeInto(output, "0123456789abcdef");
        ASSERT_TRUE(output.commit().ok());
        EXPECT_EQ(read(entry), "0123456789abcdef");
        EXPECT_TRUE(isOwnerOnly(accessOf(folder / entry))) << accessOf(folder / entry);
    }
}

TEST_F(FilesContract, ANameThatChangedSinceItWasFoundIsLeftAlone) {
    struct Case {
        const char* what;
        bool existed;
    };
    for (const Case& c : {Case{"a file appeared at a new name", false},
                          Case{"the file found was replaced by another", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "out");
        if (c.existed) {
            write("out", "found");
        }
        auto output = platform::OutputFile::find(name("out"), OutputAccess::likeReplaced);
        writeInto(output, "ours");
        // Another file moved to the name: both exist at once, so it cannot be the same file.
        write("theirs", "theirs");
        fs::rename(folder / "theirs", folder / "out");
        const platform::Status committed = output.commit();
        ASSERT_FALSE(committed.ok());
        EXPECT_EQ(committed.failure().step, platform::Step::changed);
        EXPECT_EQ(read("out"), "theirs");
        EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    }
}

TEST_F(FilesContract, WritableIsWhatAnOpenForWritingWouldAllow) {
    write("out", "old");
    setReadOnly(folder / "out", true);
    std::FILE* probe = std::fopen(name("out").c_str(), "r+b");
    const bool openable = probe != nullptr;
    if (probe != nullptr) {
        std::fclose(probe);
    }
#ifdef _WIN32
    // The read-only attribute refuses every writer on Windows. (Wine running as root lets
    // such an open through, so the attribute itself is the reference there.)
    static_cast<void>(openable);
    const bool expected = false;
#else
    const bool expected = openable;
#endif
    {
        auto output = platform::OutputFile::find(name("out"), OutputAccess::likeReplaced);
        EXPECT_EQ(output.kind(), OutputKind::file);
        const platform::Status opened = output.open();
        EXPECT_EQ(opened.ok(), expected);
        if (!opened) {
            EXPECT_EQ(opened.failure(), (platform::Failure{platform::Step::create, EACCES}));
        }
    }  // discarded unopened or unwritten: the file stays
    EXPECT_EQ(read("out"), "old");
    setReadOnly(folder / "out", false);
    auto output = platform::OutputFile::find(name("out"), OutputAccess::likeReplaced);
    EXPECT_TRUE(output.open().ok());
}

TEST_F(FilesContract, ADiscardedOutputLeavesNothing) {
    write("out", "old");
    for (const std::string entry : {"out", "new"}) {
        SCOPED_TRACE(entry);
        {
            auto output = platform::OutputFile::find(name(entry), OutputAccess::likeReplaced);
            writeInto(output, "partial");
            output.discard();
            EXPECT_EQ(entries(), std::vector<std::string>{"out"});
        }
        {
            // Not committed: gone with the object.
            auto output = platform::OutputFile::find(name(entry), OutputAccess::likeReplaced);
            writeInto(output, "partial");
        }
        EXPECT_EQ(entries(), std::vector<std::string>{"out"});
        EXPECT_EQ(read("out"), "old");
    }
}

TEST_F(FilesContract, ReadingTakesTheNameAsTyped) {
    write("in", std::string("a\r\nb\0c", 6));
    std::FILE* stream = platform::openForReading(name("in")).stream;
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(platform::fileSize(stream), 6u);
    char bytes[8];
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), 6u);
    std::fclose(stream);
    EXPECT_EQ(std::string(bytes, 6), std::string("a\r\nb\0c", 6));
}

TEST_F(FilesContract, ANameThatLeadsToNoFileFailsAtFindingItWithTheReason) {
    // Nothing there is `missing`; a name that leads to something no file is `find`.
    fs::create_directory(name("dir"));
    struct Case {
        std::string name;
        platform::Failure failure;
    };
    for (const Case& c : {Case{name("none"), {platform::Step::missing, ENOENT}},
                          Case{name("none") + "/inside", {platform::Step::missing, ENOENT}},
                          Case{name("dir"), {platform::Step::find, EISDIR}}}) {
        SCOPED_TRACE(c.name);
        const platform::ReadOpening opening = platform::openForReading(c.name);
        EXPECT_EQ(opening.stream, nullptr);
        EXPECT_EQ(opening.failure, c.failure);
    }
}

}  // namespace
