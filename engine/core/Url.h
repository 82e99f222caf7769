#pragma once
// Text made safe for one component of an address (a query value, a mail subject): every
// byte outside the unreserved set A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so
// spaces, "&", "?", "#", "%" and the UTF-8 bytes of non-ASCII letters cannot change where
// the component ends. A space is "%20", never "+", which mail clients would show as is.
#include <string>
#include <string_view>

namespace engine {

std::string EscapeUrlComponent(std::string_view text);

}  // namespace engine
