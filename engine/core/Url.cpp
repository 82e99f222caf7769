/*
 * Percent-escapes text byte by byte and copies unreserved characters unchanged.
 */
#include "engine/core/Url.h"

namespace engine {

std::string EscapeUrlComponent(std::string_view text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, byte 0xC3 would be negative and index outside hex; unsigned, it
        // splits into 12 and 3 and gives %C3.
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace engine
