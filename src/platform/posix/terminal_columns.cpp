/*
 * Reads the width from the terminal driver; 0 when the query fails.
 */
#include "platform/terminal_columns.h"

#include <sys/ioctl.h>

namespace platform {

int terminalColumns(std::FILE* stream) {
    struct winsize size {};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

}  // namespace platform
