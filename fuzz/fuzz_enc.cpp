// The cipher and Base64 layer under every encrypted store: any stored text either
// decrypts or raises DecryptError; what is encrypted decrypts to the same (UTF-8
// sanitised) text; Base64 that decodes encodes back to the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/storage/Enc.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz_enc: %s: %s\n", what, detail.c_str());
    abort();
}

const zk::Enc& Cipher() {
    static const zk::Enc e("FuzzPassword0123456789ab", "FuzzSalt0123456789abcdef");
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const zk::Enc& e = Cipher();

    try {
        std::string plain = e.DecryptString(text);
        if (zk::SanitizeUtf8(plain) != plain) Fail("decrypted text is not valid UTF-8", text);
    } catch (const zk::DecryptError&) {
    }

    try {
        std::string bytes = zk::Base64Decode(text);
        std::string again =
            zk::Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Unused low bits of the last group may be set (as other decoders allow), so the
        // text need not come back; the bytes must.
        if (again.size() != text.size() || zk::Base64Decode(again) != bytes)
            Fail("Base64 does not round-trip", text);
    } catch (const zk::DecryptError&) {
    }

    std::string sane = zk::SanitizeUtf8(text);
    if (zk::SanitizeUtf8(sane) != sane) Fail("sanitising is not idempotent", text);
    std::string cipher = e.EncryptString(text);
    if (e.DecryptString(cipher) != sane) Fail("encryption does not round-trip", text);
    return 0;
}
