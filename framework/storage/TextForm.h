#pragma once
// Text forms of primitive values in the one culture the framework uses (invariant: "."
// decimal separator, "," group separator, no group separators written). The same forms are
// used for writing and reading.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Reflection.h"

namespace zk::TextForm {

std::string FromInt(long long v);
// General format with at most 7 significant digits: "0.1", "1234567", "1.234568E+08".
std::string FromFloat7(float v);
// Shortest text that reads back as the same value ("0.1", "1E+20").
std::string FromFloat(float v);
std::string FromDouble(double v);
inline std::string FromBoolWord(bool v) { return v ? "True" : "False"; }
// The stored text of a value: the forms above for primitives, an enumeration's number,
// the reflected JSON of anything else.
template <class T>
std::string From(const T& value) {
    if constexpr (std::is_same_v<T, std::string>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return FromBoolWord(value);
    else if constexpr (std::is_same_v<T, float>)
        return FromFloat(value);
    else if constexpr (std::is_same_v<T, double>)
        return FromDouble(value);
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<long long>(value));
    else
        return engine::ToJson(value);
}

// Signed decimal integer; surrounding white space allowed; nothing when it does not parse
// or does not fit.
std::optional<int32_t> ParseInt32(std::string_view s);
std::optional<int64_t> ParseInt64(std::string_view s);
// Decimal number with optional sign, group separators in the integer part, fraction and
// exponent; also "NaN", "Infinity", "-Infinity". Surrounding white space allowed.
std::optional<double> ParseDouble(std::string_view s);
std::optional<float> ParseFloat(std::string_view s);
// "True"/"False" in any letter case, surrounding white space allowed.
std::optional<bool> ParseBoolWord(std::string_view s);

}  // namespace zk::TextForm
