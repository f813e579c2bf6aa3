#pragma once

#include "console/file_work.h"
#include "terminal/console.h"

namespace console {

// The whole dialogue: the main menu, the key menu and the file jobs, until the user
// chooses "4" or the input ends.
void runMainLoop(terminal::Console& console, const FileWork& work = {});

}  // namespace console
