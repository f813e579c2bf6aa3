#include "platform/reader_gone.h"

namespace platform {

void noteClosedPipeHandlingAtStart() {}

// No signal tells a Windows program of a closed pipe: the failed write is all there is.
bool endForGoneReader() {
    return true;
}

}  // namespace platform
