#pragma once

#include "cipher/idea.h"
#include "console/file_work.h"
#include "terminal/console.h"

namespace console {

// The key menu: type a key, generate one and save it to a key file, or load one from a
// key file. Changes the key only for those three choices.
void runKeyMenu(terminal::Console& console, idea::Key& key, const FileWork& work = {});

}  // namespace console
