/*
 * Turns a password and salt into an AES key and IV, and uses them to convert between plain text
 * and Base64 cipher text. The constructor derives both through a process-wide cache, so the slow
 * key stretching is normally skipped for a pair already seen. Encryption runs AES and then Base64;
 * decryption undoes them in reverse order and finally repairs the text to valid UTF-8. Undecodable
 * input is reported as DecryptError, and failures of the cipher setup as plain runtime_error, so
 * callers can tell damaged data from a broken environment.
 */
#include "framework/storage/Enc.h"

// SHA-1's own state functions, deprecated in OpenSSL 3 for general use: the key stretching
// below needs copies of a hash state, which the generic interface only makes by allocating.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zk {

namespace {
// Part of the stored format: another count gives another key and IV, so existing records could
// neither be found by their encrypted names nor decrypted.
constexpr int kIterations = 1000;

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Gives 0 to 63 for a character of the alphabet, for example 26 for 'a' and 61 for '9', and -1 for
// anything else. '=' also gives -1, so the caller must leave the padding out.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

Enc::Enc(std::string p, std::string s) : pass(std::move(p)), salt(std::move(s)) {
    if (salt.size() < 8) throw std::invalid_argument("Enc: the salt must have at least 8 bytes");
    // Sizes are in bits: 256 and 128 make 32 + 16 = 48 bytes of key stream.
    GenerateKeyFromPassword(256, rijndael.key, 128, rijndael.iv);
}

Enc::~Enc() {
    // OPENSSL_cleanse rather than memset, because a compiler may drop a plain clearing of memory
    // that is about to be released.
    OPENSSL_cleanse(rijndael.key.data(), rijndael.key.size());
    OPENSSL_cleanse(rijndael.iv.data(), rijndael.iv.size());
    OPENSSL_cleanse(pass.data(), pass.size());
}

namespace {
// Every store opens its own cipher with the same password and salt, and each start (a
// replay, a reset) opens them again: the stretched key is derived once per process. The
// cache is keyed by a digest of password and salt, so it holds no password itself.
using DerivationKey = std::array<uint8_t, 32>;
struct DerivedKeys {
    // Guards streams; held for the lookup and the insertion, not for the derivation.
    std::mutex m;
    // The length is part of the key, so a request for a different stream size never gets an entry
    // that is too short or too long.
    std::map<std::pair<DerivationKey, size_t>, std::vector<uint8_t>> streams;
    ~DerivedKeys() {
        for (auto& [k, v] : streams) OPENSSL_cleanse(v.data(), v.size());
    }
};
DerivedKeys& Derived() {
    // Built on first use, which C++ makes thread-safe, and destroyed at normal process exit, when
    // the cached streams are wiped.
    static DerivedKeys d;
    return d;
}
DerivationKey DigestOf(const std::string& pass, const std::string& salt) {
    DerivationKey out{};
    // The length prefix marks where the password ends. Password "ab" with salt "c" gives "2:abc"
    // and "a" with "bc" gives "1:abc"; without the prefix both would share one cache entry.
    std::string input = std::to_string(pass.size()) + ":" + pass + salt;
    unsigned int n = 0;
    bool ok = EVP_Digest(input.data(), input.size(), out.data(), &n, EVP_sha256(), nullptr) == 1;
    // Wiped before the result is tested, so the copy of the password is cleared on the failure
    // path too.
    OPENSSL_cleanse(input.data(), input.size());
    if (!ok) throw std::runtime_error("Enc: key derivation failed");
    return out;
}
}  // namespace

// Every process derives the key once, at its first encrypted record, and a headless replay
// lasts only a few milliseconds: OpenSSL's generic PBKDF2 sets up a fresh HMAC for each of
// the rounds, which made the derivation about a sixth of such a run. Here the HMAC's inner
// and outer pads are hashed once and each round continues copies of those two states.
void Pbkdf2HmacSha1(std::string_view pass, std::string_view salt, int iterations, uint8_t* out, size_t size) {
    constexpr size_t Block = SHA_CBLOCK, Digest = SHA_DIGEST_LENGTH;
    uint8_t key[Block] = {};
    // HMAC's key rule: a password longer than the 64-byte block is replaced by its 20-byte SHA-1,
    // a shorter one is used as it is. The rest of key stays zero from its initialisation.
    if (pass.size() > Block)
        SHA1(reinterpret_cast<const unsigned char*>(pass.data()), pass.size(), key);
    else if (!pass.empty())
        std::memcpy(key, pass.data(), pass.size());
    uint8_t pad[Block];
    SHA_CTX inner, outer, c;
    for (size_t i = 0; i < Block; ++i) pad[i] = key[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, Block);
    for (size_t i = 0; i < Block; ++i) pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, Block);
    uint8_t u[Digest], t[Digest];
    // Each pass yields one 20-byte block. The block number starts at 1, as PBKDF2 requires, and is
    // hashed after the salt in big-endian order.
    for (uint32_t index = 1; size > 0; ++index) {
        const uint8_t count[4] = {static_cast<uint8_t>(index >> 24), static_cast<uint8_t>(index >> 16),
                                  static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
        // Plain struct assignment resumes the hash from the state just after the pad block. inner
        // and outer must stay unmodified, since every round starts from them again.
        c = inner;
        SHA1_Update(&c, salt.data(), salt.size());
        SHA1_Update(&c, count, sizeof count);
        SHA1_Final(u, &c);
        c = outer;
        SHA1_Update(&c, u, Digest);
        SHA1_Final(u, &c);
        std::memcpy(t, u, Digest);
        // Starts at 1 because the salted HMAC above was the first iteration. Each round feeds on
        // the previous u, and t collects the XOR of them all.
        for (int round = 1; round < iterations; ++round) {
            c = inner;
            SHA1_Update(&c, u, Digest);
            SHA1_Final(u, &c);
            c = outer;
            SHA1_Update(&c, u, Digest);
            SHA1_Final(u, &c);
            for (size_t k = 0; k < Digest; ++k) t[k] ^= u[k];
        }
        // The last block may be cut short: 48 bytes are filled as 20, 20 and 8.
        const size_t n = std::min(size, Digest);
        std::memcpy(out, t, n);
        out += n;
        size -= n;
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
}

void Enc::GenerateKeyFromPassword(int keySize, std::array<uint8_t, 32>& key, int blockSize,
                                  std::array<uint8_t, 16>& iv) const {
    // One continuous output stream: the IV is the continuation of the key bytes.
    const size_t keyBytes = static_cast<size_t>(keySize / 8);
    const size_t ivBytes = static_cast<size_t>(blockSize / 8);
    std::vector<uint8_t> stream(keyBytes + ivBytes);
    auto cacheKey = std::make_pair(DigestOf(pass, salt), stream.size());
    DerivedKeys& derived = Derived();
    bool known = false;
    {
        std::lock_guard<std::mutex> l(derived.m);
        auto it = derived.streams.find(cacheKey);
        if (it != derived.streams.end()) {
            // Copied while the lock is held, so the code below works on its own bytes and can wipe
            // them without touching the cache.
            stream = it->second;
            known = true;
        }
    }
    // The derivation runs outside the lock so that it does not hold up other threads. Two threads
    // may then derive the same stream; the results are equal and emplace keeps the first.
    if (!known) {
        Pbkdf2HmacSha1(pass, salt, kIterations, stream.data(), stream.size());
        std::lock_guard<std::mutex> l(derived.m);
        derived.streams.emplace(cacheKey, stream);
    }
    std::copy(stream.begin(), stream.begin() + static_cast<long>(keyBytes), key.begin());
    std::copy(stream.begin() + static_cast<long>(keyBytes), stream.end(), iv.begin());
    OPENSSL_cleanse(stream.data(), stream.size());
}

std::string Enc::EncryptString(std::string_view sourceString) const {
    // A fresh transform per call; the derived key and IV are reused.
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, rijndael.key.data(),
                                   rijndael.iv.data()) != 1)
        throw std::runtime_error("Enc: cannot create the cipher");
    // PKCS#7 adds 1 to 16 bytes, so one extra block is enough: 5 bytes become 16, and 16 bytes
    // become 32.
    std::vector<uint8_t> out(sourceString.size() + 16);
    int n1 = 0, n2 = 0;
    // Update writes the whole blocks and Final the padded last one right behind them, hence the
    // offset n1.
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &n1,
                          reinterpret_cast<const unsigned char*>(sourceString.data()),
                          static_cast<int>(sourceString.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw std::runtime_error("Enc: encryption failed");
    return Base64Encode(out.data(), static_cast<size_t>(n1 + n2));
}

std::string Enc::DecryptString(std::string_view sourceString) const {
    std::string cipher = Base64Decode(sourceString);
    // Padding makes even an empty text one full block, so EncryptString never produces an empty
    // cipher text.
    if (cipher.empty() || cipher.size() % 16 != 0)
        throw DecryptError("Enc: the cipher text is not a whole number of blocks");
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, rijndael.key.data(),
                                   rijndael.iv.data()) != 1)
        throw std::runtime_error("Enc: cannot create the cipher");
    std::vector<uint8_t> out(cipher.size() + 16);
    int n1 = 0, n2 = 0;
    // The padding is examined only in Final, so bytes already written by Update must not be used
    // until that call has succeeded.
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &n1,
                          reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw DecryptError("Enc: padding is invalid (wrong password or salt, or edited)");
    return SanitizeUtf8(
        std::string_view(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n1 + n2)));
}

std::string Base64Encode(const uint8_t* data, size_t size) {
    // Every started group of 3 bytes takes 4 characters: 16 bytes give 24. EVP_EncodeBlock also
    // writes a closing zero, which falls on the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    if (size == 0) return out;
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw DecryptError("Invalid Base64: length is not a multiple of 4");
    // Counts '=' in the last two places only. One standing anywhere else, as in "ab=c" or "====",
    // is still within the range checked below and is rejected there.
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    // Needed before the OpenSSL call, which by itself tolerates whitespace around the text.
    for (size_t i = 0; i + pad < text.size(); ++i)
        if (Base64Value(text[i]) < 0) throw DecryptError("Invalid Base64: unexpected character");
    if (text.empty()) return {};
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) throw DecryptError("Invalid Base64");
    // EVP_DecodeBlock counts padding as zero bytes. "QQ==" returns 3, and taking off the 2 padding
    // characters leaves the single byte "A".
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string SanitizeUtf8(std::string_view s) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // Stays 0 for a byte that cannot start a sequence: a stray continuation byte, C0, C1, or
        // F5 and above.
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // Tests the length first, so the loop never reads past the end when a sequence is cut off.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            // Only one byte is skipped, so a valid character right after a bad byte is not lost. A
            // text ending in the cut-off sequence E2 82 therefore gets two replacement characters,
            // and the result can be longer than the input.
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

}  // namespace zk
