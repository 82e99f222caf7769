/*
 * Turns floating-point values into text and fills numbered placeholders in one left-to-right pass.
 * Inserted arguments are not scanned again, so braces inside them stay as they are.
 */
#include "engine/core/Format.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {
// A template so that a float reaches the float overload of to_chars: 0.1f gives "0.1", not the
// longer digits of its double value.
template <class F>
std::string Shortest(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s == "-0") s = "0";
    return s;
}
}  // namespace

std::string ToText(float v) { return Shortest(v); }
std::string ToText(double v) { return Shortest(v); }

namespace detail {
std::string FormatImpl(std::string_view fmt, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    for (size_t i = 0; i < fmt.size(); ++i) {
        char ch = fmt[i];
        if (ch == '{') {
            if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            size_t close = fmt.find('}', i);
            if (close != std::string_view::npos) {
                std::string_view inner = fmt.substr(i + 1, close - i - 1);
                size_t idx = 0;
                auto [p, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), idx);
                // Text after a colon is accepted but ignored, so {0:x} acts as {0}. An empty,
                // non-numeric or too large index fails here, and its opening brace is then copied
                // as plain text.
                if (ec == std::errc() && (p == inner.data() + inner.size() || *p == ':') &&
                    idx < args.size()) {
                    out += args[idx];
                    i = close;
                    continue;
                }
            }
            out += ch;
        } else if (ch == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
            out += '}';
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}
}  // namespace detail

}  // namespace engine
