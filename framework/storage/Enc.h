#pragma once
// A small password-based text cipher: AES-256-CBC with PKCS#7 padding, key and IV taken
// from one 48-byte PBKDF2-HMAC-SHA1 stream (1000 rounds; bytes 0..31 key, 32..47 IV),
// texts as standard Base64 with padding and no line breaks. Key and IV are fixed per
// instance, so encryption is deterministic: that is what lets an encrypted key be found
// again. Not for use from several threads at once.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zk {

// A stored text that is not Base64, or whose padding is wrong after decryption (another
// password or salt, or edited by hand).
class DecryptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Enc {
public:
    // Throws std::invalid_argument when salt has fewer than 8 UTF-8 bytes.
    Enc(std::string pass, std::string salt);
    Enc(const Enc&) = delete;
    Enc& operator=(const Enc&) = delete;
    ~Enc();

    std::string EncryptString(std::string_view sourceString) const;
    // Throws DecryptError; invalid UTF-8 in the result becomes U+FFFD.
    std::string DecryptString(std::string_view sourceString) const;

private:
    void GenerateKeyFromPassword(int keySize, std::array<uint8_t, 32>& key, int blockSize,
                                 std::array<uint8_t, 16>& iv) const;

    std::string pass;
    std::string salt;
    // The configured cipher: AES, 128-bit blocks, 256-bit key, CBC, PKCS#7.
    struct Rijndael {
        std::array<uint8_t, 32> key{};
        std::array<uint8_t, 16> iv{};
    } rijndael;
};

// PBKDF2 with HMAC-SHA1 (RFC 8018): size bytes of the key stream into out; iterations >= 1.
void Pbkdf2HmacSha1(std::string_view pass, std::string_view salt, int iterations, uint8_t* out, size_t size);

// Standard Base64 (RFC 4648, "=" padding, no line breaks).
std::string Base64Encode(const uint8_t* data, size_t size);
// Strict: only the standard alphabet, length a multiple of 4, padding only at the end.
// Throws DecryptError on anything else.
std::string Base64Decode(std::string_view text);
// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace zk
