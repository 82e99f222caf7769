/*
 * Percent-encodes text for URLs and shortens URLs for log lines. One escaper takes a single
 * component and encodes its delimiters too; the other takes a whole URL and leaves its structure
 * intact. The functions share no state and work byte by byte, without checking that the URL is
 * well formed.
 */
#include "engine/core/Url.h"

namespace engine {

std::string EscapeUrlComponent(std::string_view text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so bytes from 0x80 up give a nibble index of 0 to 15 where char is signed:
        // 0xC3 becomes "%C3".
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

namespace {
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool AllowedInUrl(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view other = "-._~:/?#[]@!$&'()*+,;=";
    return other.find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string EscapeUrl(std::string_view url) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        // An existing escape stays as it is, so escaping twice changes nothing more: "%2F" is
        // kept, while the % in "100%" becomes "%25".
        const bool escape = c == '%' && i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]);
        if (AllowedInUrl(c) || escape) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string UrlForLog(std::string_view url) {
    std::string_view rest = url;
    std::string out;
    const auto scheme = rest.find("://");
    if (scheme != std::string_view::npos) {
        out.append(rest.substr(0, scheme + 3));
        rest.remove_prefix(scheme + 3);
        const auto authorityEnd = rest.find_first_of("/?#");
        const auto at = rest.substr(0, authorityEnd).rfind('@');
        if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    }
    out.append(rest.substr(0, rest.find_first_of("?#")));
    if (rest.find_first_of("?#") != std::string_view::npos) out += "?...";
    return out;
}

}  // namespace engine
