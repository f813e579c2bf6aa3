// An interrupt (Ctrl-C) removes a pending output and nothing else: pressed while it is
// written, the moment it is created, or in a folder whose name is longer than the old
// 260-unit limit.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folder_tree.h"

namespace {

namespace fs = std::filesystem;
using windows_tests::entriesOf;

// interrupt_child, which lies beside this program, run in a console of its own, where it
// presses Ctrl-C itself (a console event reaches only the processes of that console).
struct Child {
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;
    HANDLE output = nullptr;

    ~Child() {
        for (HANDLE handle : {input, output, process.hThread, process.hProcess}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
};

std::wstring besideThisProgram(const std::wstring& name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

bool start(Child& child, const std::string& mode, const fs::path& target) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &child.input, &inheritable, 0) ||
        !CreatePipe(&child.output, &write, &inheritable, 0)) {
        return false;
    }
    SetHandleInformation(child.input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(child.output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + besideThisProgram(L"windows_interrupt_child.exe") + L"\" " +
                           std::wstring(mode.begin(), mode.end()) + L" \"" + target.wstring() +
                           L"\"";
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                       nullptr, &startup, &child.process) != 0;
    CloseHandle(read);
    CloseHandle(write);
    return started;
}

// The child's first line ("ready"), or what it said before it ended.
std::string readLine(HANDLE output) {
    std::string line;
    char c;
    DWORD got;
    while (ReadFile(output, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
        if (c != '\r') {
            line += c;
        }
    }
    return line;
}

// Waits for the child to end; its exit status, or kFailedToEnd when it goes on.
constexpr DWORD kFailedToEnd = 0xDEAD;
DWORD statusAtEnd(const Child& child) {
    if (WaitForSingleObject(child.process.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(child.process.hProcess, 99);
        return kFailedToEnd;
    }
    DWORD status = 0;
    GetExitCodeProcess(child.process.hProcess, &status);
    return status;
}

// Lets the child press Ctrl-C and waits for it to end.
DWORD statusAfterInterrupt(const Child& child) {
    DWORD written;
    WriteFile(child.input, "\n", 1, &written, nullptr);
    return statusAtEnd(child);
}

class WindowsInterruptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder =
            fs::temp_directory_path() /
            ("ideacrypt-interrupt-" + std::to_string(GetCurrentProcessId()) + "-" + test->name());
        windows_tests::removeTree(folder);  // left by an earlier run of the same process id
        fs::create_directories(folder);
    }

    void TearDown() override { windows_tests::removeTree(folder); }

    static bool hasPendingFile(const fs::path& where) {
        const auto names = entriesOf(where);
        return std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.find(".ideacrypt-") != std::string::npos;
        });
    }

    fs::path folder;
};

// The status an unhandled Ctrl-C gives on Windows.
constexpr DWORD kInterrupted = STATUS_CONTROL_C_EXIT;

TEST_F(WindowsInterruptTest, CtrlCWhileWritingRemovesThePendingFileAndEndsTheProgram) {
    // A folder whose full name is longer than the 260 units old programs are held to, and
    // one of an ordinary length.
    const fs::path shallow = folder / "short";
    const fs::path deep = folder / std::string(120, 'd') / std::string(120, 'e') / "f";
    fs::create_directories(shallow);
    fs::create_directories(deep);
    ASSERT_GT(deep.wstring().size(), static_cast<std::size_t>(MAX_PATH));
    for (const fs::path& where : {shallow, deep}) {
        SCOPED_TRACE(where.string().size());
        Child child;
        ASSERT_TRUE(start(child, "pending", where / "out.bin"));
        ASSERT_EQ(readLine(child.output), "ready");
        ASSERT_TRUE(hasPendingFile(where));

        EXPECT_EQ(statusAfterInterrupt(child), kInterrupted);
        EXPECT_EQ(entriesOf(where), std::vector<std::string>{}) << "a pending file was left";
    }
}

TEST_F(WindowsInterruptTest, CtrlCTheMomentThePendingFileExistsRemovesIt) {
    Child child;
    ASSERT_TRUE(start(child, "at-creation", folder / "out.bin"));
    EXPECT_EQ(statusAtEnd(child), kInterrupted);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{}) << "a pending file was left";
}

TEST_F(WindowsInterruptTest, AfterTheCommitAnInterruptLeavesTheOutput) {
    Child child;
    ASSERT_TRUE(start(child, "committed", folder / "out.bin"));
    ASSERT_EQ(readLine(child.output), "ready");

    // The system's own handling ends the program: Windows with STATUS_CONTROL_C_EXIT, Wine
    // with 0 (the child itself never ends with 0).
    const DWORD status = statusAfterInterrupt(child);
    EXPECT_TRUE(status == 0 || status == kInterrupted) << status;
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"out.bin"});
}

}  // namespace
