#include "console/show_key.h"

#include <algorithm>
#include <string>

#include "secure/wipe.h"

namespace console {

using terminal::Console;

std::string_view keyText(const idea::Key& key) {
    const auto end = std::find(key.begin(), key.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(key.data()), static_cast<std::size_t>(end - key.begin())};
}

void showKey(Console& console, const terminal::Windows1251Text& label, const idea::Key& key) {
    writeMessage(console, label);
    // The key's bytes may be anything; its control characters must not reach the terminal. The
    // copy is a piece of the key and is wiped once written.
    std::string shown = terminal::printable(keyText(key));
    writeRaw(console, shown);
    secure::wipeMemory(shown.data(), shown.size());
    writeRaw(console, "\n");
    writeRaw(console, "hex: ");
    switchToHex(console);
    for (const std::uint8_t byte : key) {
        writeNumber(console, byte);
        writeRaw(console, " ");
    }
}

}  // namespace console
