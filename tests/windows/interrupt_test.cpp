#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// interrupt_child, which lies beside this program, run in a console of its own, where it
// presses Ctrl-C itself (a console event reaches only the processes of that console).
struct Child {
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;
    HANDLE output = nullptr;
};

std::string besideThisProgram(const std::string& name) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, length);
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

bool start(Child& child, const std::string& arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &child.input, &inheritable, 0) ||
        !CreatePipe(&child.output, &write, &inheritable, 0)) {
        return false;
    }
    SetHandleInformation(child.input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(child.output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string command = "\"";
    command += besideThisProgram("windows_interrupt_child.exe");
    command += "\" ";
    command += arguments;
    const bool started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                       nullptr, &startup, &child.process) != 0;
    CloseHandle(read);
    CloseHandle(write);
    return started;
}

// The child's first line: the name of its temporary file.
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

// Lets the child press Ctrl-C; returns its exit status once that has ended it, or
// kFailedToEnd when it goes on.
constexpr DWORD kFailedToEnd = 0xDEAD;
DWORD statusAfterInterrupt(const Child& child) {
    DWORD written;
    WriteFile(child.input, "\n", 1, &written, nullptr);
    if (WaitForSingleObject(child.process.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(child.process.hProcess, 99);
        return kFailedToEnd;
    }
    DWORD status = 0;
    GetExitCodeProcess(child.process.hProcess, &status);
    return status;
}

void finish(Child& child) {
    CloseHandle(child.input);
    CloseHandle(child.output);
    CloseHandle(child.process.hThread);
    CloseHandle(child.process.hProcess);
}

bool exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class WindowsInterruptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char base[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
        target = std::string(base) + "ideacrypt-interrupt-" +
                 std::to_string(GetCurrentProcessId()) + ".bin";
    }

    std::string target;
};

TEST_F(WindowsInterruptTest, CtrlCRemovesTheRegisteredTemporaryAndEndsTheProgram) {
    Child child;
    ASSERT_TRUE(start(child, "\"" + target + "\""));
    const std::string temporary = readLine(child.output);
    ASSERT_FALSE(temporary.empty());
    ASSERT_TRUE(exists(temporary));

    // The status an unhandled Ctrl-C gives on Windows.
    EXPECT_EQ(statusAfterInterrupt(child), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_FALSE(exists(temporary)) << temporary;
    DeleteFileA(temporary.c_str());
    finish(child);
}

TEST_F(WindowsInterruptTest, AfterTheProtectionEndsAnInterruptLeavesTheFile) {
    Child child;
    ASSERT_TRUE(start(child, "\"" + target + "\" unprotected"));
    const std::string temporary = readLine(child.output);
    ASSERT_FALSE(temporary.empty());

    // The system's own handling ends the program: Windows with STATUS_CONTROL_C_EXIT, Wine
    // with 0 (the child itself never ends with 0).
    const DWORD status = statusAfterInterrupt(child);
    EXPECT_TRUE(status == 0 || status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) << status;
    EXPECT_TRUE(exists(temporary)) << temporary;
    DeleteFileA(temporary.c_str());
    finish(child);
}

}  // namespace
