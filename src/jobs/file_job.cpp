#include "file_job.h"

#include "messages.h"

namespace jobs {

void showSubkeys(console::Console& console, const idea::SubkeyTable& table) {
    console::writeMessage(console, console::msg::kRoundKeys);
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        console::writeMessage(console, console::msg::kRound);
        console::writeNumber(console, static_cast<unsigned>(row));
        console::writeRaw(console, ": ");
        const int positions = row == idea::kOutputRow ? idea::kOutputSubkeys : idea::kRoundSubkeys;
        for (int position = 1; position <= positions; ++position) {
            console::writeSubkey(console, table.subkey[row][position]);
            console::writeRaw(console, "\t");
        }
        console::writeRaw(console, "\n");
    }
    console::writeRaw(console, "\n");
}

void encryptFile(console::Console& console, const FileJob& job) {
    (void)console;
    (void)job;  // built next: see the file-jobs work
}

void decryptFile(console::Console& console, const FileJob& job) {
    (void)console;
    (void)job;
}

}  // namespace jobs
