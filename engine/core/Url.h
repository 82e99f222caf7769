#pragma once
// Text made safe for one component of an address (a query value, a mail subject): every
// byte outside the unreserved set A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so
// spaces, "&", "?", "#", "%" and the UTF-8 bytes of non-ASCII letters cannot change where
// the component ends. A space is "%20", never "+", which mail clients would show as is.
#include <string>
#include <string_view>

namespace engine {

std::string EscapeUrlComponent(std::string_view text);

// A whole address with only the characters RFC 3986 allows in one: unreserved and reserved
// characters stay, and so does a "%" that starts an escape; every other byte (quotes, "|",
// braces, "\\", "^", "`", spaces, non-ASCII and invalid UTF-8 bytes) becomes %XX.
std::string EscapeUrl(std::string_view url);

// An address for a log line: scheme, host and path, without user information, query and
// fragment, which may carry personal data (an advertising id, a mail address).
std::string UrlForLog(std::string_view url);

}  // namespace engine
