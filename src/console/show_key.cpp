#include "console/show_key.h"

#include <algorithm>

namespace console {

std::string_view keyText(const idea::Key& key) {
    const auto end = std::find(key.begin(), key.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(key.data()), static_cast<std::size_t>(end - key.begin())};
}

void showKey(Console& console, std::string_view label, const idea::Key& key) {
    writeMessage(console, label);
    writeRaw(console, keyText(key));
    writeRaw(console, "\n");
    writeRaw(console, "hex: ");
    switchToHex(console);
    for (const std::uint8_t byte : key) {
        writeNumber(console, byte);
        writeRaw(console, " ");
    }
}

}  // namespace console
