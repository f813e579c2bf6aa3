#include "platform/files.h"
#include "platform/output_file.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

// A fresh directory per test, removed with everything in it afterwards.
class WindowsFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char base[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        directory = std::string(base) + "ideacrypt-files-" + std::to_string(GetCurrentProcessId()) +
                    "-" + test->name();
        ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr)) << directory;
    }

    void TearDown() override {
        // The tests make only files and empty directories, one level deep.
        WIN32_FIND_DATAA entry;
        const HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = entry.cFileName;
                if (name == "." || name == "..") {
                    continue;
                }
                const std::string path = directory + "\\" + name;
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileA(path.c_str())) {
                    RemoveDirectoryA(path.c_str());
                }
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        RemoveDirectoryA(directory.c_str());
    }

    std::string path(const std::string& name) const { return directory + "\\" + name; }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    static std::string readFile(const std::string& name) {
        std::string bytes;
        std::FILE* file = std::fopen(name.c_str(), "rb");
        if (file == nullptr) {
            return "<missing>";
        }
        char buffer[256];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.append(buffer, got);
        }
        std::fclose(file);
        return bytes;
    }

    static bool exists(const std::string& name) {
        return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // A pending output for `target`, as a job makes it.
    static platform::PendingOutput pendingFor(const platform::OutputPlace& place) {
        platform::PendingOutput pending;
        EXPECT_TRUE(platform::createPendingOutput(place, pending));
        return pending;
    }

    std::string directory;
};

using platform::CommitResult;
using platform::OutputAccess;
using platform::OutputKind;

std::string currentUserSid() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return "<no token>";
    }
    BYTE user[512];
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    CloseHandle(token);
    LPSTR sid = nullptr;
    if (!known || !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) {
        return "<no user>";
    }
    const std::string text = sid;
    LocalFree(sid);
    return text;
}

// Whether an access list grants nothing to anyone but the user and the system itself
// (Wine derives the list it shows from the Unix mode, naming the system account too;
// Windows shows the protected list of the user alone).
bool isOwnerOnly(const std::string& access) {
    const std::string user = currentUserSid();
    if (access.rfind("D:", 0) != 0) {
        return false;
    }
    bool userHasAll = false;
    for (auto open = access.find('('); open != std::string::npos;
         open = access.find('(', open + 1)) {
        const std::string entry = access.substr(open + 1, access.find(')', open) - open - 1);
        const std::string trustee = entry.substr(entry.find_last_of(';') + 1);
        if (entry.rfind("A;", 0) != 0 || (trustee != user && trustee != "SY")) {
            return false;
        }
        userHasAll = userHasAll || (trustee == user && entry.find(";FA;") != std::string::npos);
    }
    return userHasAll;
}

// The access list of `name` in the system's descriptor language (SDDL).
std::string accessListOf(const std::wstring& name) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "<unknown>";
    }
    LPSTR text = nullptr;
    std::string result = "<unknown>";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

TEST_F(WindowsFilesTest, ExistingFileIsAFileNotADirectoryNorAMissingName) {
    writeFile(path("plain.txt"), "x");
    ASSERT_TRUE(CreateDirectoryA(path("folder").c_str(), nullptr));
    EXPECT_TRUE(platform::isExistingFile(path("plain.txt")));
    EXPECT_FALSE(platform::isExistingFile(path("folder")));
    EXPECT_FALSE(platform::isExistingFile(path("missing.txt")));
    EXPECT_FALSE(platform::isExistingFile(path("missing\\plain.txt")));
}

TEST_F(WindowsFilesTest, TemporaryIsNewBesideTheTargetAndNamedAfterIt) {
    const std::string target = path("out.bin");
    const platform::OutputPlace place = platform::findOutputPlace(target);
    ASSERT_EQ(place.kind, OutputKind::kNew);
    platform::PendingOutput first = pendingFor(place);
    platform::PendingOutput second = pendingFor(place);
    ASSERT_TRUE(first.stream && second.stream);
    EXPECT_NE(first.path, second.path);
    for (const auto* temporary : {&first, &second}) {
        EXPECT_EQ(temporary->path.rfind(target + ".ideacrypt-", 0), 0u) << temporary->path;
        EXPECT_EQ(temporary->path.find('\\', directory.size() + 1), std::string::npos)
            << temporary->path;
        EXPECT_TRUE(exists(temporary->path));
    }
    EXPECT_FALSE(exists(target));

    // Binary: a "\n" written stays one byte.
    std::fputs("a\nb\x1a", first.stream);
    std::fclose(first.stream);
    std::fclose(second.stream);
    EXPECT_EQ(readFile(first.path), "a\nb\x1a");
}

TEST_F(WindowsFilesTest, TemporaryIsClosedToOtherOpenersWhileWritten) {
    platform::PendingOutput temporary = pendingFor(platform::findOutputPlace(path("out.bin")));
    ASSERT_TRUE(temporary.stream);
    const HANDLE reader = CreateFileA(temporary.path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (reader != INVALID_HANDLE_VALUE) {
        CloseHandle(reader);
    }
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    std::fclose(temporary.stream);
}

TEST_F(WindowsFilesTest, TemporaryIsOwnerOnly) {
    platform::PendingOutput temporary = pendingFor(platform::findOutputPlace(path("out.bin")));
    ASSERT_TRUE(temporary.stream);
    EXPECT_TRUE(isOwnerOnly(accessListOf(wide(temporary.path))))
        << accessListOf(wide(temporary.path));
    std::fclose(temporary.stream);
}

TEST_F(WindowsFilesTest, TemporaryInAMissingDirectoryFails) {
    const platform::OutputPlace place = platform::findOutputPlace(path("missing\\out.bin"));
    EXPECT_EQ(place.kind, OutputKind::kUnreachable);
    platform::PendingOutput pending;
    EXPECT_FALSE(platform::createPendingOutput(place, pending));
}

TEST_F(WindowsFilesTest, AnOutputThatCannotBeFlushedIsNotCommitted) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    const platform::OutputPlace place = platform::findOutputPlace(target);
    platform::PendingOutput pending = pendingFor(place);
    ASSERT_TRUE(pending.stream);
    std::fputs("data", pending.stream);
    std::fclose(pending.stream);
    // FlushFileBuffers needs write access: a stream opened for reading cannot be forced to
    // the disk, and the commit must then fail and leave the target.
    pending.stream = std::fopen(pending.path.c_str(), "rb");
    ASSERT_NE(pending.stream, nullptr);
    EXPECT_EQ(platform::commitPendingOutput(pending, place, OutputAccess::kOwnerOnly),
              CommitResult::kFailed);
    EXPECT_EQ(readFile(target), "old");
}

TEST_F(WindowsFilesTest, ReplaceFilePutsTheTemporaryInPlaceOfAnExistingTarget) {
    const std::string target = path("out.bin");
    writeFile(target, "old contents, longer than the new ones");
    const platform::OutputPlace place = platform::findOutputPlace(target);
    platform::PendingOutput temporary = pendingFor(place);
    ASSERT_TRUE(temporary.stream);
    std::fputs("new", temporary.stream);

    EXPECT_EQ(platform::commitPendingOutput(temporary, place, OutputAccess::kLikeReplaced),
              CommitResult::kDone);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(exists(target + ".ideacrypt-" + std::to_string(GetCurrentProcessId()) + "-0.tmp"));
}

TEST_F(WindowsFilesTest, ReplaceFileKeepsTheTargetHidden) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const platform::OutputPlace place = platform::findOutputPlace(target);
    platform::PendingOutput temporary = pendingFor(place);
    ASSERT_TRUE(temporary.stream);
    std::fputs("new", temporary.stream);

    ASSERT_EQ(platform::commitPendingOutput(temporary, place, OutputAccess::kLikeReplaced),
              CommitResult::kDone);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsFilesTest, AReplacedFileKeepsItsOwnAccessList) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    // Its own protected list: the user in full, everyone else read-only.
    const std::string own = "D:P(A;;FA;;;" + currentUserSid() + ")(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(own.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    const bool set = SetFileSecurityA(target.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    ASSERT_TRUE(set);
    const std::string before = accessListOf(wide(target));
    ASSERT_FALSE(isOwnerOnly(before)) << before;

    const platform::OutputPlace place = platform::findOutputPlace(target);
    platform::PendingOutput temporary = pendingFor(place);
    ASSERT_TRUE(temporary.stream);
    std::fputs("new", temporary.stream);
    ASSERT_EQ(platform::commitPendingOutput(temporary, place, OutputAccess::kLikeReplaced),
              CommitResult::kDone);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(accessListOf(wide(target)), before);
}

TEST_F(WindowsFilesTest, AReadOnlyFileIsNotWritable) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    const platform::OutputPlace place = platform::findOutputPlace(target);
    EXPECT_EQ(place.kind, OutputKind::kFile);
    EXPECT_FALSE(place.writable);
}

TEST_F(WindowsFilesTest, ReplaceFileMovesTheTemporaryToAMissingTarget) {
    const std::string target = path("new.bin");
    const platform::OutputPlace place = platform::findOutputPlace(target);
    platform::PendingOutput temporary = pendingFor(place);
    ASSERT_TRUE(temporary.stream);
    std::fputs("fresh", temporary.stream);

    EXPECT_EQ(platform::commitPendingOutput(temporary, place, OutputAccess::kLikeReplaced),
              CommitResult::kDone);
    EXPECT_EQ(readFile(target), "fresh");
    EXPECT_FALSE(exists(temporary.path)) << temporary.path;
}

TEST_F(WindowsFilesTest, ADirectoryCannotTakeAnOutputAndIsKept) {
    const std::string target = path("folder");
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    const platform::OutputPlace place = platform::findOutputPlace(target);
    EXPECT_EQ(place.kind, OutputKind::kDirectory);
    platform::PendingOutput pending;
    EXPECT_FALSE(platform::createPendingOutput(place, pending));
    EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// The identity of the file a name opens (volume and file index), or nothing.
std::optional<std::pair<DWORD, ULONGLONG>> identity(const std::string& name) {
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
    ASSERT_EQ(place.kind, OutputKind::kFile);
    EXPECT_EQ(place.entry, "plain.txt");
    EXPECT_NE(place.directoryName.find(":\\"), std::string::npos) << place.directoryName;
    ASSERT_TRUE(identity(plain));
    EXPECT_EQ(identity(placePath(place)), identity(plain)) << placePath(place);
    EXPECT_EQ(place.identity.index, identity(plain)->second);
}

TEST_F(WindowsFilesTest, AMissingNameIsPlacedWhereItWasTypedAndADeviceIsItself) {
    ASSERT_TRUE(CreateDirectoryA(path("folder").c_str(), nullptr));
    const platform::OutputPlace missing = platform::findOutputPlace(path("missing.txt"));
    EXPECT_EQ(missing.kind, OutputKind::kNew);
    EXPECT_EQ(placePath(missing), path("missing.txt"));
    const platform::OutputPlace relative = platform::findOutputPlace("relative.txt");
    EXPECT_EQ(relative.kind, OutputKind::kNew);
    EXPECT_EQ(placePath(relative), ".\\relative.txt");
    EXPECT_EQ(platform::findOutputPlace(path("folder")).kind, OutputKind::kDirectory);
    const platform::OutputPlace device = platform::findOutputPlace("NUL");
    EXPECT_EQ(device.kind, OutputKind::kDevice);
    std::FILE* stream = platform::openDeviceOutput(device);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fputs("discarded", stream) >= 0, true);
    std::fclose(stream);
}

TEST_F(WindowsFilesTest, ASymbolicLinksPlaceIsTheFileItReaches) {
    writeFile(path("real.txt"), "x");
    const std::string link = path("link.txt");
    // Windows needs a privilege or developer mode for links; Wine reports success without
    // making one.
    if (!CreateSymbolicLinkA(link.c_str(), path("real.txt").c_str(), 0) ||
        GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no symbolic link could be made here";
    }
    EXPECT_TRUE(platform::isExistingFile(link));
    const platform::OutputPlace place = platform::findOutputPlace(link);
    EXPECT_EQ(place.kind, OutputKind::kFile);
    EXPECT_EQ(place.entry, "real.txt");
}

TEST_F(WindowsFilesTest, AnOwnerOnlyOutputIsCreatedOrReplacesForBinaryWriting) {
    const std::string name = path("my.key");
    writeFile(name, "an old key file, longer than sixteen bytes");
    const platform::OutputPlace place = platform::findOutputPlace(name);
    platform::PendingOutput pending = pendingFor(place);
    ASSERT_TRUE(pending.stream);
    std::fwrite("0123456789abcde\n", 1, 16, pending.stream);
    ASSERT_EQ(platform::commitPendingOutput(pending, place, OutputAccess::kOwnerOnly),
              CommitResult::kDone);
    EXPECT_EQ(readFile(name), "0123456789abcde\n");
    EXPECT_TRUE(isOwnerOnly(accessListOf(wide(name)))) << accessListOf(wide(name));

    platform::PendingOutput none;
    EXPECT_FALSE(
        platform::createPendingOutput(platform::findOutputPlace(path("missing\\my.key")), none));
}

// A name typed on a Russian console arrives in code page 866; the file it names is the one
// with those letters, whatever the ANSI code page.
TEST_F(WindowsFilesTest, ATypedCyrillicNameReachesTheFileOfThatName) {
    const std::wstring letters = L"\u0444\u0430\u0439\u043b.txt";  // "файл.txt"
    const std::wstring full = wide(directory) + L"\\" + letters;
    const HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written;
    WriteFile(file, "data", 4, &written, nullptr);
    CloseHandle(file);

    const UINT console = GetConsoleCP() != 0 ? GetConsoleCP() : GetOEMCP();
    char typed[64];
    const int length =
        WideCharToMultiByte(console, 0, letters.c_str(), static_cast<int>(letters.size()), typed,
                            sizeof typed, nullptr, nullptr);
    ASSERT_GT(length, 0);
    const std::string name =
        directory + "\\" + std::string(typed, static_cast<std::size_t>(length));
    EXPECT_TRUE(platform::isExistingFile(name));
    std::FILE* stream = platform::openForReading(name).stream;
    ASSERT_NE(stream, nullptr);
    char bytes[8];
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), 4u);
    std::fclose(stream);
    const platform::OutputPlace place = platform::findOutputPlace(name);
    EXPECT_EQ(place.kind, OutputKind::kFile);
}

}  // namespace
