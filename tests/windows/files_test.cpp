#include "platform/files.h"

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

    std::string directory;
};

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
    auto first = platform::createTemporaryBeside(target);
    auto second = platform::createTemporaryBeside(target);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->name, second->name);
    for (const auto* temporary : {&*first, &*second}) {
        EXPECT_EQ(temporary->name.rfind(target + ".ideacrypt-", 0), 0u) << temporary->name;
        EXPECT_EQ(temporary->name.find('\\', directory.size() + 1), std::string::npos)
            << temporary->name;
        EXPECT_TRUE(exists(temporary->name));
    }
    EXPECT_FALSE(exists(target));

    // Binary: a "\n" written stays one byte.
    std::fputs("a\nb\x1a", first->stream);
    std::fclose(first->stream);
    std::fclose(second->stream);
    EXPECT_EQ(readFile(first->name), "a\nb\x1a");
}

TEST_F(WindowsFilesTest, TemporaryIsClosedToOtherOpenersWhileWritten) {
    auto temporary = platform::createTemporaryBeside(path("out.bin"));
    ASSERT_TRUE(temporary);
    const HANDLE reader = CreateFileA(temporary->name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (reader != INVALID_HANDLE_VALUE) {
        CloseHandle(reader);
    }
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    std::fclose(temporary->stream);
}

TEST_F(WindowsFilesTest, TemporaryInAMissingDirectoryFails) {
    EXPECT_FALSE(platform::createTemporaryBeside(path("missing\\out.bin")));
}

TEST_F(WindowsFilesTest, FlushToDiskSucceedsForWrittenStreamAndFailsForReadOnlyOne) {
    auto temporary = platform::createTemporaryBeside(path("out.bin"));
    ASSERT_TRUE(temporary);
    std::fputs("data", temporary->stream);
    ASSERT_EQ(std::fflush(temporary->stream), 0);
    EXPECT_TRUE(platform::flushToDisk(temporary->stream));
    std::fclose(temporary->stream);

    // FlushFileBuffers needs write access: a stream opened for reading cannot be forced.
    std::FILE* reader = std::fopen(temporary->name.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(platform::flushToDisk(reader));
    std::fclose(reader);
}

TEST_F(WindowsFilesTest, ReplaceFilePutsTheTemporaryInPlaceOfAnExistingTarget) {
    const std::string target = path("out.bin");
    writeFile(target, "old contents, longer than the new ones");
    auto temporary = platform::createTemporaryBeside(target);
    ASSERT_TRUE(temporary);
    std::fputs("new", temporary->stream);
    std::fclose(temporary->stream);

    EXPECT_TRUE(platform::replaceFile(temporary->name, target));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(exists(temporary->name));
}

TEST_F(WindowsFilesTest, ReplaceFileKeepsTheTargetHidden) {
    const std::string target = path("out.bin");
    writeFile(target, "old");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    auto temporary = platform::createTemporaryBeside(target);
    ASSERT_TRUE(temporary);
    std::fputs("new", temporary->stream);
    std::fclose(temporary->stream);

    ASSERT_TRUE(platform::replaceFile(temporary->name, target));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsFilesTest, ReplaceFileMovesTheTemporaryToAMissingTarget) {
    const std::string target = path("new.bin");
    auto temporary = platform::createTemporaryBeside(target);
    ASSERT_TRUE(temporary);
    std::fputs("fresh", temporary->stream);
    std::fclose(temporary->stream);

    EXPECT_TRUE(platform::replaceFile(temporary->name, target));
    EXPECT_EQ(readFile(target), "fresh");
    EXPECT_FALSE(exists(temporary->name));
}

TEST_F(WindowsFilesTest, ReplaceFileFailsAndKeepsBothWhenTheTargetIsADirectory) {
    const std::string target = path("folder");
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    auto temporary = platform::createTemporaryBeside(target);
    ASSERT_TRUE(temporary);
    std::fclose(temporary->stream);

    EXPECT_FALSE(platform::replaceFile(temporary->name, target));
    EXPECT_TRUE(exists(temporary->name));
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

TEST_F(WindowsFilesTest, ReplacementTargetOfAFileIsItsFullPath) {
    const std::string plain = path("plain.txt");
    writeFile(plain, "x");
    const std::string target = platform::replacementTarget(plain);
    EXPECT_EQ(target.substr(1, 2), ":\\") << target;
    EXPECT_EQ(target.substr(target.size() - 10), "\\plain.txt") << target;
    ASSERT_TRUE(identity(plain));
    EXPECT_EQ(identity(target), identity(plain)) << target;
}

TEST_F(WindowsFilesTest, ReplacementTargetOfAMissingNameOrADirectoryIsTheNameItself) {
    ASSERT_TRUE(CreateDirectoryA(path("folder").c_str(), nullptr));
    EXPECT_EQ(platform::replacementTarget(path("missing.txt")), path("missing.txt"));
    EXPECT_EQ(platform::replacementTarget("relative.txt"), "relative.txt");
    EXPECT_EQ(platform::replacementTarget(path("folder")), path("folder"));
    EXPECT_EQ(platform::replacementTarget("NUL"), "NUL");
}

TEST_F(WindowsFilesTest, ReplacementTargetOfASymbolicLinkIsTheFileItReaches) {
    writeFile(path("real.txt"), "x");
    const std::string link = path("link.txt");
    // Windows needs a privilege or developer mode for links; Wine reports success without
    // making one.
    if (!CreateSymbolicLinkA(link.c_str(), path("real.txt").c_str(), 0) ||
        GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no symbolic link could be made here";
    }
    EXPECT_TRUE(platform::isExistingFile(link));
    const std::string resolved = platform::replacementTarget(link);
    // The final path is absolute and normalised: its last part names the real file.
    EXPECT_NE(resolved, link);
    EXPECT_EQ(resolved.substr(resolved.size() - 9), "\\real.txt") << resolved;
}

TEST_F(WindowsFilesTest, PrivateFileIsCreatedOrTruncatedForBinaryWriting) {
    const std::string name = path("my.key");
    writeFile(name, "an old key file, longer than sixteen bytes");
    std::FILE* file = platform::createPrivateFile(name);
    ASSERT_NE(file, nullptr);
    std::fwrite("0123456789abcde\n", 1, 16, file);
    std::fclose(file);
    EXPECT_EQ(readFile(name), "0123456789abcde\n");

    EXPECT_EQ(platform::createPrivateFile(path("missing\\my.key")), nullptr);
}

}  // namespace
