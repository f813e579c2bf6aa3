/*
 * Runs output files against a real file system: how a name is resolved to a place, how bytes wait
 * in a pending file beside the target, and how a commit, a discard or a refusal leaves the folder.
 * An output goes through find, open, write and commit in that order, and openedWith takes it up to
 * the commit. Afterwards the tests compare the target's bytes, attributes or access list, and list
 * the folder, since a pending file left behind shows only there. Where the object hides a state or
 * a place, the tests call findOutputPlace, createPendingOutput and commitPendingOutput themselves.
 */
#include "platform/files.h"
#include "file_access.h"
#include "platform/output_file.h"
#include "platform/output_steps.h"
#include "platform/windows/pending_output.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "folder_tree.h"

namespace {

using platform::Failure;
using platform::OutputAccess;
using platform::OutputKind;
using platform::Step;

// A fresh directory per test, removed with everything in it afterwards.
class WindowsFilesTest : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test's body, so no test runs without its
    // folder; TearDown still runs.
    void SetUp() override {
        char base[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // GetTempPathA ends its result with a backslash, so none is added. The process id keeps
        // test programs running at the same time apart, and the test's name keeps the tests of one
        // process apart.
        directory = std::string(base) + "ideacrypt-files-" + std::to_string(GetCurrentProcessId()) +
                    "-" + test->name();
        windows_tests::removeTree(directory);  // left by an earlier run of the same process id
        ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr)) << directory;
    }

    void TearDown() override { windows_tests::removeTree(directory); }

    // The name may itself hold a backslash, as in "missing\\plain.txt", to reach below the test's
    // folder.
    std::string path(const std::string& name) const { return directory + "\\" + name; }

    // A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
    // goes on. The "wb" mode cuts an existing file to nothing first and keeps each "\n" one byte.
    static void writeFile(const std::string& name, const std::string& bytes) {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // A file that cannot be opened reads as "<missing>", so a comparison fails with a readable
    // text. The "rb" mode matters for contents such as "a\nb\x1a": in text mode the byte 0x1a
    // would end the reading.
    static std::string readFile(const std::string& name) {
        std::string bytes;
        std::FILE* file = std::fopen(name.c_str(), "rb");
        if (file == nullptr) {
            return "<missing>";
        }
        char buffer[256];
        std::size_t got;
        // Reads until a call gives nothing: 300 bytes come as 256, then 44, then 0. Only the bytes
        // got are appended, as the rest of the buffer is left from the call before.
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.append(buffer, got);
        }
        std::fclose(file);
        return bytes;
    }

    // True for a folder as well as a file; a failure to read the attributes, for whatever reason,
    // counts as missing.
    static bool exists(const std::string& name) {
        return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::vector<std::string> entries() const { return windows_tests::entriesOf(directory); }

    // The pending files in the test's folder (a job's temporary files).
    std::vector<std::string> pendingFiles() const {
        std::vector<std::string> pending;
        for (const auto& name : entries()) {
            // The marker is looked for anywhere in the name, since the target's own name comes
            // before it. The results are full paths, ready to be opened, while entries() gives
            // bare names.
            if (name.find(".ideacrypt-") != std::string::npos) {
                pending.push_back(path(name));
            }
        }
        return pending;
    }

    // An output for `name` opened and holding `bytes`, as a job leaves it before the commit.
    static platform::OutputFile openedWith(const std::string& name, const std::string& bytes,
                                           OutputAccess access = OutputAccess::likeReplaced) {
        auto output = platform::OutputFile::find(name, access);
        const platform::Status opened = output.open();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // After a failed open the write is skipped and the unopened output is returned, with the
        // failure already recorded.
        EXPECT_TRUE(opened.ok()) << static_cast<int>(opened.failure().step) << " "
                                 << opened.failure().error;
        if (opened) {
            EXPECT_TRUE(output
                            .write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()))
                            .ok());
        }
        return output;
    }

    std::string directory;
};

// The access list of `name` in the system's descriptor language (SDDL).
std::string accessListOf(const std::wstring& name) {
    return test_support::accessOf(std::filesystem::path(name));
}

// Turns each byte into one UTF-16 unit, which is right for ASCII only; other letters would need a
// conversion from their code page.
std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

TEST_F(WindowsFilesTest, ExistingFileIsAFileNotADirectoryNorAMissingName) {
    writeFile(path("plain.txt"), "x");
    ASSERT_TRUE(CreateDirectoryA(path("folder").c_str(), nullptr));
    EXPECT_TRUE(test_support::isExistingFile(path("plain.txt")));
    EXPECT_FALSE(test_support::isExistingFile(path("folder")));
    EXPECT_FALSE(test_support::isExistingFile(path("missing.txt")));
    // Here the folder is missing too, which Windows reports with a different error than a missing
    // file in an existing folder; both must give false.
    EXPECT_FALSE(test_support::isExistingFile(path("missing\\plain.txt")));
}

TEST_F(WindowsFilesTest, PendingFilesAreNewBesideTheTargetAndNamedAfterIt) {
    const std::string target = path("out.bin");
    {
        // Two outputs for one target are open at once, so their pending names must differ. The
        // inner block ends both objects before the folder is listed; without it the second pending
        // file would still be there.
        auto first = openedWith(target, "a\nb\x1a");
        auto second = openedWith(target, "second");
        const std::vector<std::string> pending = pendingFiles();
        ASSERT_EQ(pending.size(), 2u);
        for (const std::string& name : pending) {
            // rfind from position 0 can match only at the start, so this asks whether the pending
            // name begins with the target's full path and the marker.
            EXPECT_EQ(name.rfind(target + ".ideacrypt-", 0), 0u) << name;
        }
        EXPECT_FALSE(exists(target));
        // Binary: a "\n" written stays one byte, and no end marker is added.
        ASSERT_TRUE(first.commit().ok());
        EXPECT_EQ(readFile(target), "a\nb\x1a");
    }  // the second, not committed, goes with its object
    EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(WindowsFilesTest, APendingFileIsOwnerOnlyAndClosedToOtherOpenersWhileWritten) {
    auto output = openedWith(path("out.bin"), "data");
    const std::vector<std::string> pending = pendingFiles();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(test_support::isOwnerOnly(accessListOf(wide(pending[0]))))
        << accessListOf(wide(pending[0]));
    // The reader asks only to read and allows every kind of sharing, so a sharing violation can
    // come only from how the pending file was opened.
    const HANDLE reader = CreateFileA(pending[0].c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken at once, because CloseHandle and the test macros may make calls that change the last
    // error.
    const DWORD error = GetLastError();
    if (reader != INVALID_HANDLE_VALUE) {
        CloseHandle(reader);
    }
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(WindowsFilesTest, NamesThatCannotTakeAnOutputAreRefusedWithTheirReason) {
    ASSERT_TRUE(CreateDirectoryA(path("folder").c_str(), nullptr));
    struct Case {
        std::string name;
        Failure refusal;
    };
    for (const Case& c : {Case{path("missing\\out.bin"), Failure{Step::place, ENOENT}},
                          Case{path("folder"), Failure{Step::place, EISDIR}}}) {
        SCOPED_TRACE(c.name);
        auto output = platform::OutputFile::find(c.name, OutputAccess::likeReplaced);
        // The folder does exist on disk, yet a name that is refused does not count as an existing
        // output.
        EXPECT_FALSE(output.exists());
        ASSERT_TRUE(output.refusal().has_value());
        EXPECT_EQ(*output.refusal(), c.refusal);
        // Opening in spite of the refusal must give that same step and error, not a new one met on
        // the way.
        const platform::Status opened = output.open();
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.failure(), c.refusal);
    }
    // Neither attempt may change the disk: the folder is still a folder, and "missing" was not
    // created to make room for the output.
    EXPECT_NE(GetFileAttributesA(path("folder").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
}

// The steps themselves: the object gives no way to make its stream one that cannot be
// flushed.
TEST_F(WindowsFilesTest, AnOutputThatCannotBeFlushedIsNotCommitted) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    const platform::OutputPlace place = platform::findOutputPlace(target);
    platform::PendingOutputPtr pending;
    ASSERT_TRUE(platform::createPendingOutput(place, pending).ok());
    std::fputs("data", pending->stream);
    // The first stream is closed before the path is opened again: while it is open, the pending
    // file is closed to other openers. The replacement stream then belongs to the pending output.
    std::fclose(pending->stream);
    // FlushFileBuffers needs write access: a stream opened for reading cannot be forced to
    // the disk, and the commit must then fail and leave the target.
    pending->stream = std::fopen(pending->path.c_str(), "rb");
    ASSERT_NE(pending->stream, nullptr);
    // The pending output is moved into the commit, so nothing here can clean up after it. The
    // listing below shows that the failed commit removed the pending file itself.
    const platform::Status committed =
        platform::commitPendingOutput(std::move(pending), place, OutputAccess::ownerOnly);
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.failure().step, Step::flush);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(WindowsFilesTest, AReplacementTakesTheNameKeepingTheTargetHidden) {
    const std::string target = path("out.bin");
    struct Case {
        const char* what;
        DWORD attributes;
    };
    for (const Case& c :
         {Case{"ordinary", FILE_ATTRIBUTE_NORMAL}, Case{"hidden", FILE_ATTRIBUTE_HIDDEN}}) {
        SCOPED_TRACE(c.what);
        // The old contents are longer than "new", so bytes written over them in place would leave
        // a tail that the comparison finds.
        writeFile(target, "old contents, longer than the new ones");
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.attributes));
        auto output = openedWith(target, "new");
        ASSERT_EQ(output.kind(), OutputKind::file);
        ASSERT_TRUE(output.commit().ok());
        EXPECT_EQ(readFile(target), "new");
        // Only the hidden bit is compared, since the system may set others, such as archive, on a
        // file just written. FILE_ATTRIBUTE_NORMAL (0x80) has no hidden bit (0x2), so the ordinary
        // case expects 0 on both sides.
        EXPECT_EQ(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN,
                  c.attributes & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
        // Back to ordinary, because opening a hidden file with "wb" is refused: a round after the
        // hidden one could not write its target.
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(WindowsFilesTest, AReplacedFileKeepsItsOwnAccessList) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    // Its own protected list: the user in full, everyone else read-only.
    const std::string own = "D:P(A;;FA;;;" + test_support::currentUserSid() + ")(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(own.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    const bool set = SetFileSecurityA(target.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    // The system allocated the descriptor, so it is freed with LocalFree, and before the
    // assertion, which would leave the test on failure.
    LocalFree(descriptor);
    ASSERT_TRUE(set);
    // Read back from the file rather than taken from the text above, as the system may spell the
    // same rights another way.
    const std::string before = accessListOf(wide(target));
    // A pending file is owner-only while it is written. If the target's list were owner-only too,
    // the last comparison would pass even when the commit kept the pending file's list.
    ASSERT_FALSE(test_support::isOwnerOnly(before)) << before;

    auto output = openedWith(target, "new");
    ASSERT_TRUE(output.commit().ok());
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(accessListOf(wide(target)), before);
}

TEST_F(WindowsFilesTest, AReadOnlyFileIsNotWrittenOver) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    auto output = platform::OutputFile::find(target, OutputAccess::likeReplaced);
    EXPECT_EQ(output.kind(), OutputKind::file);
    const platform::Status opened = output.open();
    ASSERT_FALSE(opened.ok());
    // The name is found and its kind is file; the refusal comes only on opening, at the create
    // step, before the target is touched. The extra parentheses keep the comma in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(opened.failure(), (Failure{Step::create, EACCES}));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(WindowsFilesTest, ANewOutputTakesAMissingName) {
    const std::string target = path("new.bin");
    auto output = openedWith(target, "fresh");
    ASSERT_EQ(output.kind(), OutputKind::newFile);
    ASSERT_TRUE(output.commit().ok());
    EXPECT_EQ(readFile(target), "fresh");
    EXPECT_EQ(entries(), std::vector<std::string>{"new.bin"});
}

// Another process may rename a pending file (it shares deletion, to be removable while
// open) and put a file of its own at that name: that file is not ours to remove or move.
TEST_F(WindowsFilesTest, AFileSwappedInForThePendingOneIsLeftWhereItIs) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        const std::string target = path("out.bin");
        writeFile(target, "old");
        {
            auto output = openedWith(target, "ours");
            const std::vector<std::string> pending = pendingFiles();
            ASSERT_EQ(pending.size(), 1u);
            // The output still holds its file open, now under the name "moved", while the name it
            // remembers is free for the other file.
            ASSERT_TRUE(MoveFileA(pending[0].c_str(), path("moved").c_str())) << GetLastError();
            writeFile(pending[0], "theirs");
            if (commit) {
                const platform::Status committed = output.commit();
                ASSERT_FALSE(committed.ok());
                EXPECT_EQ(committed.failure(), (Failure{Step::replace, EEXIST}));
            } else {
                output.discard();
            }
            // Checked while the output still exists, so it is the commit or the discard that is
            // tested here and not the destructor.
            EXPECT_EQ(readFile(pending[0]), "theirs");
            EXPECT_EQ(readFile(target), "old");
            DeleteFileA(pending[0].c_str());
        }
        // Done once the output is gone, since a deleted file may keep its name until its last
        // handle is closed. The result is not checked; the listing below decides.
        DeleteFileA(path("moved").c_str());
        EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
    }
}

// A folder whose full name is longer than the 260 units old programs are held to.
TEST_F(WindowsFilesTest, AnOutputInAFolderWithALongNameIsMadeAndReplaced) {
    // The parts after the test's folder alone take 121 + 121 + 2 + 8 = 252 characters with their
    // backslashes, so the folder's own path carries the total past 260. Each single name stays
    // well under the 255 units a file system allows for one.
    const std::filesystem::path deep =
        std::filesystem::path(directory) / std::string(120, 'd') / std::string(120, 'e') / "f";
    std::filesystem::create_directories(deep);
    const std::string target = (deep / "out.bin").string();
    ASSERT_GT(target.size(), static_cast<std::size_t>(MAX_PATH));
    // The first round creates the file and the second replaces it, so both ways of committing meet
    // the long name.
    for (const std::string bytes : {"first", "second, replacing the first"}) {
        SCOPED_TRACE(bytes);
        auto output = openedWith(target, bytes);
        ASSERT_TRUE(output.commit().ok());
        EXPECT_EQ(windows_tests::contentsOf(deep / "out.bin"), bytes);
    }
    EXPECT_EQ(windows_tests::entriesOf(deep), std::vector<std::string>{"out.bin"});
}

// The identity of the file a name opens (volume and file index), or nothing.
std::optional<std::pair<DWORD, ULONGLONG>> identity(const std::string& name) {
    // Access 0 asks for the file's information only, not its contents. FILE_FLAG_BACKUP_SEMANTICS
    // is what lets CreateFileA open a folder, and the tests below compare folders too.
    const HANDLE file = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 2 give 0x100000002. The volume number is needed because an index is unique only
    // within its volume.
    return std::pair{information.dwVolumeSerialNumber,
                     (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

std::string placePath(const platform::OutputPlace& place) {
    return place.directoryName + "\\" + place.entry;
}

TEST_F(WindowsFilesTest, AnExistingFilesPlaceIsItsFullPath) {
    const std::string plain = path("plain.txt");
    writeFile(plain, "x");
    const platform::OutputPlace place = platform::findOutputPlace(plain);
    ASSERT_EQ(place.kind, OutputKind::file);
    EXPECT_EQ(place.entry, "plain.txt");
    // Looked for anywhere rather than at the second character, so a prefix before the drive letter
    // is accepted.
    EXPECT_NE(place.directoryName.find(":\\"), std::string::npos) << place.directoryName;
    // Two empty results compare equal, so without this check the next line would pass if neither
    // name could be opened.
    ASSERT_TRUE(identity(plain));
    EXPECT_EQ(identity(placePath(place)), identity(plain)) << placePath(place);
    // The index recorded in the place must be the same 64-bit number that identity() builds from
    // the two halves.
    EXPECT_EQ(place.identity.index, identity(plain)->second);
}

// The place of a new output is named by the folder that was opened, whatever name reached
// it; a device is written as itself.
TEST_F(WindowsFilesTest, AMissingNameIsPlacedInTheFolderItReachesAndADeviceIsItself) {
    const platform::OutputPlace missing = platform::findOutputPlace(path("missing.txt"));
    EXPECT_EQ(missing.kind, OutputKind::newFile);
    EXPECT_EQ(missing.entry, "missing.txt");
    ASSERT_TRUE(identity(directory));
    EXPECT_EQ(identity(missing.directoryName), identity(directory)) << missing.directoryName;
    // A name without a folder belongs to the working directory, which is therefore compared as
    // ".". The test needs that directory to hold no relative.txt, or the kind would not be
    // newFile.
    const platform::OutputPlace relative = platform::findOutputPlace("relative.txt");
    EXPECT_EQ(relative.kind, OutputKind::newFile);
    EXPECT_EQ(relative.entry, "relative.txt");
    EXPECT_EQ(identity(relative.directoryName), identity(".")) << relative.directoryName;

    // Given without the test's folder, as NUL names the device by itself. Open, write and commit
    // must succeed as they do for a file, and leave no entry in the folder.
    auto device = platform::OutputFile::find("NUL", OutputAccess::likeReplaced);
    EXPECT_EQ(device.kind(), OutputKind::device);
    EXPECT_TRUE(device.writesDirectly());
    ASSERT_TRUE(device.open().ok());
    const std::string bytes = "discarded";
    EXPECT_TRUE(
        device.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            .ok());
    EXPECT_TRUE(device.commit().ok());
    EXPECT_EQ(entries(), std::vector<std::string>{});
}

TEST_F(WindowsFilesTest, ASymbolicLinksPlaceIsTheFileItReaches) {
    writeFile(path("real.txt"), "x");
    const std::string link = path("link.txt");
    // Windows needs a privilege or developer mode for links; Wine reports success without
    // making one.
    if (!CreateSymbolicLinkA(link.c_str(), path("real.txt").c_str(), 0) ||
        GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Skipped and not failed: whether links can be made depends on the system and the user's
        // rights, not on the code tested.
        GTEST_SKIP() << "no symbolic link could be made here";
    }
    EXPECT_TRUE(test_support::isExistingFile(link));
    const platform::OutputPlace place = platform::findOutputPlace(link);
    EXPECT_EQ(place.kind, OutputKind::file);
    // The entry is the name of the file reached, not of the link, so an output made from this
    // place is aimed at the real file.
    EXPECT_EQ(place.entry, "real.txt");
}

TEST_F(WindowsFilesTest, AnOwnerOnlyOutputIsCreatedOrReplacesForBinaryWriting) {
    // The old file has 42 bytes and the new contents exactly 16, so a leftover tail would show. In
    // text mode the final "\n" would become two bytes and make 17.
    writeFile(path("old.key"), "an old key file, longer than sixteen bytes");
    for (const std::string entry : {"old.key", "new.key"}) {
        SCOPED_TRACE(entry);
        auto output = openedWith(path(entry), "0123456789abcde\n", OutputAccess::ownerOnly);
        ASSERT_TRUE(output.commit().ok());
        EXPECT_EQ(readFile(path(entry)), "0123456789abcde\n");
        // The old file was made with an ordinary list. With ownerOnly, a replacement must not take
        // that list over, unlike the likeReplaced access tested above.
        EXPECT_TRUE(test_support::isOwnerOnly(accessListOf(wide(path(entry)))))
            << accessListOf(wide(path(entry)));
    }
    auto none = platform::OutputFile::find(path("missing\\my.key"), OutputAccess::ownerOnly);
    EXPECT_FALSE(none.open().ok());
    // The names are compared in order, and new.key is expected first although old.key was made
    // first.
    EXPECT_EQ(entries(), (std::vector<std::string>{"new.key", "old.key"}));
}

// A name typed on a Russian console arrives in code page 866, and one read with no console
// attached (from a pipe or a file) in the ANSI code page, 1251; either way the file it
// names is the one with those letters.
TEST_F(WindowsFilesTest, ATypedCyrillicNameReachesTheFileOfThatName) {
    const std::wstring letters = L"\u0444\u0430\u0439\u043b.txt";  // "файл.txt"
    const std::wstring full = wide(directory) + L"\\" + letters;
    // Created through the wide function, so the name on disk holds these exact letters whatever
    // code pages are in use.
    const HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written;
    WriteFile(file, "data", 4, &written, nullptr);
    // The handle was opened with no sharing, so the file could not be opened for reading until it
    // is closed.
    CloseHandle(file);

    const UINT console = GetConsoleCP() != 0 ? GetConsoleCP() : GetACP();
    char typed[64];
    // The input length is given without a terminating zero, so none is written to the buffer; the
    // name below is built from the returned length.
    const int length =
        WideCharToMultiByte(console, 0, letters.c_str(), static_cast<int>(letters.size()), typed,
                            sizeof typed, nullptr, nullptr);
    ASSERT_GT(length, 0);
    const std::string name =
        directory + "\\" + std::string(typed, static_cast<std::size_t>(length));
    EXPECT_TRUE(test_support::isExistingFile(name));
    std::FILE* stream = platform::openForReading(name).stream;
    ASSERT_NE(stream, nullptr);
    char bytes[8];
    // The buffer has room for 8 bytes, so a count of 4 shows that the file ends after "data".
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), 4u);
    std::fclose(stream);
    const platform::OutputPlace place = platform::findOutputPlace(name);
    EXPECT_EQ(place.kind, OutputKind::file);
}

}  // namespace
