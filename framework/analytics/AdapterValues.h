#pragma once
// How the adapters read parameter values: as text, as a number, as an integer.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "framework/analytics/AnalyticsAdapter.h"

namespace zk::adapter_values {

// Integers in decimal, bool as "True"/"False", text unchanged, absent as "".
inline std::string TextOf(const ParamValue& v) { return v ? platform::TextOf(*v) : std::string(); }
// Numeric view of a value for the typed conversions; nothing for texts and absent values.
inline std::optional<double> NumberOf(const ParamValue& v) {
    if (!v) return std::nullopt;
    return std::visit(
        [](const auto& x) -> std::optional<double> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                return x ? 1.0 : 0.0;
            else if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(x);
            else
                return std::nullopt;
        },
        *v);
}
inline std::optional<int64_t> IntegerOf(const ParamValue& v) {
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<int32_t>(&*v)) return *i;
    if (auto* l = std::get_if<int64_t>(&*v)) return *l;
    if (auto* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
    return std::nullopt;
}

}  // namespace zk::adapter_values
