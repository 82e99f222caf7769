#pragma once
// Positional text formatting in the "{0} {1}" style the framework's fixed texts use.
// GCC 12 has no <format>; this covers what log lines and keys need: {n} placeholders,
// "{{" and "}}" escapes. Values are written with operator<< (floats in shortest form).
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Shortest text that reads back as the same float/double ("0.5", "1", "1.0416666").
std::string ToText(float v);
std::string ToText(double v);

namespace detail {
template <class T>
std::string FormatArg(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<T>) {
        return ToText(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(v));
    } else {
        std::ostringstream os;
        os << v;
        return os.str();
    }
}
std::string FormatImpl(std::string_view fmt, const std::vector<std::string>& args);
}  // namespace detail

template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    return detail::FormatImpl(fmt, {detail::FormatArg(args)...});
}

}  // namespace engine
