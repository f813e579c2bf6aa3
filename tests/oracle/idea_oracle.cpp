// A second IDEA for the tests to compare with: libgcrypt's, driven in the program's file
// format (independent 8-byte blocks, each word high byte first, a last partial block
// completed with zero bytes).
//
//   idea_oracle encrypt KEYHEX IN OUT
//   idea_oracle decrypt KEYHEX IN OUT
//   idea_oracle self-check
//
// KEYHEX is the 16-byte key as 32 hexadecimal digits; "-" as IN reads standard input, as
// OUT writes standard output. self-check runs published known answers through the same
// path the file commands use. Exit status: 0 done, 1 failed, 2 usage error.
#include <gcrypt.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlockBytes = 8;
constexpr std::size_t kKeyBytes = 16;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

using Key = std::array<std::uint8_t, kKeyBytes>;
using Bytes = std::vector<std::uint8_t>;

enum class Direction { encrypt, decrypt };

std::optional<Bytes> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (const char digit : hex.substr(i, 2)) {
            value <<= 4;
            if (digit >= '0' && digit <= '9') {
                value |= static_cast<unsigned>(digit - '0');
            } else if (digit >= 'a' && digit <= 'f') {
                value |= static_cast<unsigned>(digit - 'a' + 10);
            } else if (digit >= 'A' && digit <= 'F') {
                value |= static_cast<unsigned>(digit - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::optional<Key> keyFromHex(std::string_view hex) {
    const auto bytes = fromHex(hex);
    if (!bytes || bytes->size() != kKeyBytes) {
        return std::nullopt;
    }
    Key key;
    std::memcpy(key.data(), bytes->data(), kKeyBytes);
    return key;
}

// One libgcrypt IDEA handle in ECB mode with the key set.
class Cipher {
  public:
    explicit Cipher(const Key& key) {
        if (gcry_cipher_open(&handle_, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_ECB, 0) != 0) {
            handle_ = nullptr;
            return;
        }
        if (gcry_cipher_setkey(handle_, key.data(), key.size()) != 0) {
            gcry_cipher_close(handle_);
            handle_ = nullptr;
        }
    }
    ~Cipher() {
        if (handle_ != nullptr) {
            gcry_cipher_close(handle_);
        }
    }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    bool ready() const { return handle_ != nullptr; }

    // Transforms whole blocks in place.
    bool transform(Direction direction, std::uint8_t* bytes, std::size_t size) {
        const gcry_error_t error = direction == Direction::encrypt
                                       ? gcry_cipher_encrypt(handle_, bytes, size, nullptr, 0)
                                       : gcry_cipher_decrypt(handle_, bytes, size, nullptr, 0);
        return error == 0;
    }

  private:
    gcry_cipher_hd_t handle_ = nullptr;
};

// Reads up to `size` bytes; fewer only at the end of the stream.
std::size_t readFully(std::FILE* in, std::uint8_t* bytes, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = std::fread(bytes + got, 1, size - got, in);
        if (n == 0) {
            break;
        }
        got += n;
    }
    return got;
}

// The file format over a stream: chunks of whole blocks, the last one zero-filled.
bool transformStream(Direction direction, const Key& key, std::FILE* in, std::FILE* out) {
    Cipher cipher(key);
    if (!cipher.ready()) {
        std::fprintf(stderr, "idea_oracle: libgcrypt has no IDEA\n");
        return false;
    }
    Bytes chunk(kChunkBytes);
    for (;;) {
        const std::size_t got = readFully(in, chunk.data(), chunk.size());
        if (std::ferror(in)) {
            std::fprintf(stderr, "idea_oracle: read error\n");
            return false;
        }
        if (got == 0) {
            break;
        }
        const std::size_t whole = (got + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        std::memset(chunk.data() + got, 0, whole - got);
        if (!cipher.transform(direction, chunk.data(), whole) ||
            std::fwrite(chunk.data(), 1, whole, out) != whole) {
            std::fprintf(stderr, "idea_oracle: transform or write error\n");
            return false;
        }
        if (got < chunk.size()) {
            break;
        }
    }
    return std::fflush(out) == 0;
}

bool transformFile(Direction direction, const Key& key, const std::string& inName,
                   const std::string& outName) {
    std::FILE* in = inName == "-" ? stdin : std::fopen(inName.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "idea_oracle: cannot open %s\n", inName.c_str());
        return false;
    }
    std::FILE* out = outName == "-" ? stdout : std::fopen(outName.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "idea_oracle: cannot create %s\n", outName.c_str());
        if (in != stdin) {
            std::fclose(in);
        }
        return false;
    }
    bool done = transformStream(direction, key, in, out);
    if (in != stdin) {
        std::fclose(in);
    }
    if (out != stdout && std::fclose(out) != 0) {
        done = false;
    }
    return done;
}

struct KnownAnswer {
    const char* key;
    const char* plain;   // any length: the file format fills the last block
    const char* cipher;  // what the plain bytes encrypt to
};

// The example of the cipher's original publication, two NESSIE vectors (an encryption and
// the last decryption vector, read the other way), and the first NESSIE vector reached
// through a partial block that the zero fill completes.
constexpr KnownAnswer kKnownAnswers[] = {
    {"00010002000300040005000600070008", "0000000100020003", "11fbed2b01986de5"},
    {"2bd6459f82c5b300952c49104881ff48", "ea024714ad5c4d84", "c8fb51d3516627a8"},
    {"2bd6459f82c5b300952c49104881ff48", "f129a6601ef62a47", "ea024714ad5c4d84"},
    {"80000000000000000000000000000000", "000000", "b1f5f7f87901370f"},
};

// Runs the bytes through transformStream, as the file commands do.
std::optional<Bytes> throughStream(Direction direction, const Key& key, const Bytes& input) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::optional<Bytes> result;
    if (in != nullptr && out != nullptr &&
        std::fwrite(input.data(), 1, input.size(), in) == input.size() &&
        std::fseek(in, 0, SEEK_SET) == 0 && transformStream(direction, key, in, out) &&
        std::fseek(out, 0, SEEK_SET) == 0) {
        Bytes bytes(input.size() + kBlockBytes);
        bytes.resize(readFully(out, bytes.data(), bytes.size()));
        result = bytes;
    }
    for (std::FILE* file : {in, out}) {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    return result;
}

bool selfCheck() {
    bool ok = true;
    for (const KnownAnswer& answer : kKnownAnswers) {
        const Key key = *keyFromHex(answer.key);
        const Bytes plain = *fromHex(answer.plain);
        const Bytes cipher = *fromHex(answer.cipher);
        Bytes filled = plain;
        filled.resize(cipher.size(), 0);
        const auto encrypted = throughStream(Direction::encrypt, key, plain);
        const auto decrypted = throughStream(Direction::decrypt, key, cipher);
        if (encrypted != cipher || decrypted != filled) {
            std::fprintf(stderr, "idea_oracle: known answer fails: key %s plain %s\n", answer.key,
                         answer.plain);
            ok = false;
        }
    }
    if (ok) {
        std::printf("idea_oracle: %zu known answers hold\n", std::size(kKnownAnswers));
    }
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: idea_oracle encrypt|decrypt KEYHEX IN OUT\n"
                 "       idea_oracle self-check\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        std::fprintf(stderr, "idea_oracle: libgcrypt is older than its headers\n");
        return 1;
    }
    // No key here needs locked memory, and without this libgcrypt warns on every start.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "self-check") {
        return selfCheck() ? 0 : 1;
    }
    if (args.size() != 4 || (args[0] != "encrypt" && args[0] != "decrypt")) {
        return usage();
    }
    const auto key = keyFromHex(args[1]);
    if (!key) {
        std::fprintf(stderr, "idea_oracle: the key must be 32 hexadecimal digits\n");
        return 2;
    }
    const Direction direction = args[0] == "encrypt" ? Direction::encrypt : Direction::decrypt;
    return transformFile(direction, *key, args[2], args[3]) ? 0 : 1;
}
