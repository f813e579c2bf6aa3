// An input that fails part-way, read chunk after chunk: the job fails and says why, the
// output's name keeps what it held, and no temporary file stays. The input is a stream
// socket on standard input; its other end is closed with a byte of its own still unread,
// which the system answers by resetting the connection: once the data sent before is
// read, the program's next read fails with ECONNRESET - a real read error, after a whole
// chunk was read and written.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "child_process.h"
#include "cipher/idea.h"
#include "cli/report.h"
#include "scratch.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::readFile;
using test_support::writeFile;

const idea::Key kKeyWithZeroAndHighBytes{7,    7,    7,    7,    1, 2, 3, 4,
                                         0xa0, 0xb0, 0xc0, 0xd0, 0, 0, 0, 1};
// More than one chunk (1 MiB): the first is written to the output before the read fails.
const Bytes kPlain = test_support::patternBytes((1u << 20) + 1000, 21);
const Bytes kFoundBytes(9, 0x5a);

bool sendAll(int socket, const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t now = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(now);
    }
    return true;
}

TEST(InputReadError, APartlyReadInputFailsTheJobAndLeavesTheOutputAlone) {
    struct Case {
        const char* what;
        bool reset;    // the connection is reset after the data, else it simply ends
        bool existed;  // the output's name holds a file (replaced with -f)
    };
    for (const Case& c : {Case{"an input that ends normally (the setup itself)", false, false},
                          Case{"a read error, new output", true, false},
                          Case{"a read error, output replacing a file", true, true}}) {
        SCOPED_TRACE(c.what);
        test_support::ScratchFolder folder;
        writeFile(folder / "k.key",
                  Bytes(kKeyWithZeroAndHighBytes.begin(), kKeyWithZeroAndHighBytes.end()));
        if (c.existed) {
            writeFile(folder / "out", kFoundBytes);
        }
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const int feed = ends[0];
        const int programEnd = ends[1];
        if (c.reset) {
            // Sent from the program's end, so it waits unread at ours.
            ASSERT_EQ(::send(programEnd, "x", 1, MSG_NOSIGNAL), 1);
        }
        test_support::RunOptions options;
        options.input = test_support::Input::descriptor(programEnd);
        test_support::StartedProgram program = test_support::startProgram(
            folder.path(), {"encrypt", "-f", "-k", "k.key", "-", "out"}, options);
        ::close(programEnd);
        EXPECT_TRUE(sendAll(feed, kPlain));
        ::close(feed);
        const test_support::RunResult result = test_support::finishProgram(program);

        EXPECT_TRUE(result.exited);
        EXPECT_TRUE(folder.temporaryFiles().empty());
        if (!c.reset) {
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_EQ(readFile(folder / "out"),
                      test_support::transformByBlocks(
                          kPlain, idea::encryptionTable(kKeyWithZeroAndHighBytes)));
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "ideacrypt: Cannot read the input file: standard input (" +
                                     std::string(std::strerror(ECONNRESET)) + ")\n");
        if (c.existed) {
            EXPECT_EQ(readFile(folder / "out"), kFoundBytes);
        } else {
            EXPECT_FALSE(fs::exists(folder / "out"));
        }
    }
}

}  // namespace
