#include "idea.h"

namespace idea {

void transformBlocks(std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    for (std::size_t at = 0; at + kBlockBytes <= bytes.size(); at += kBlockBytes) {
        Block block = blockFromBytes(bytes.data() + at);
        transformBlock(block, table);
        blockToBytes(block, bytes.data() + at);
    }
}

}  // namespace idea
