/*
 * Writes numbers as invariant text and reads them back. The writers deal with NaN and the
 * infinities first, then format into a stack buffer; the two shortest forms also pass through a
 * shared exponent normaliser. The readers trim white space and report text that does not parse as
 * an empty optional. ParseFloat is built on ParseDouble, which checks the shape by hand before it
 * converts. No state is kept between calls.
 */
#include "framework/storage/TextForm.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zk::TextForm {

namespace {
std::string_view Trim(std::string_view s) {
    auto ws = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

template <class I>
std::optional<I> ParseInteger(std::string_view s) {
    s = Trim(s);
    // At most one sign: "+5" is 5, "+-5" and "-+5" are not numbers.
    if (!s.empty() && s.front() == '+') {
        // from_chars takes a leading '-' but not a '+', so the plus is removed by hand.
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    I v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both tests are needed: "12a" converts to 12 without an error but leaves p at the 'a', while
    // "3000000000" as an int32_t sets ec.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// "1e+20" from to_chars becomes "1E+20", exponent with at least two digits.
std::string NormaliseExponent(std::string t) {
    auto e = t.find_first_of("eE");
    // Text without an exponent, such as "0.1", goes back unchanged.
    if (e == std::string::npos) return t;
    std::string mant = t.substr(0, e);
    std::string exp = t.substr(e + 1);
    char sign = '+';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
        sign = exp[0];
        exp.erase(0, 1);
    }
    // Zeros go on the left: an exponent of "5" becomes "05", while "308" stays as it is.
    std::string padded = exp.size() < 2 ? std::string(2 - exp.size(), '0') + exp : exp;
    return mant + "E" + sign + padded;
}

// The words are the ones ParseDouble accepts, so these values survive a round trip. NaN must be
// tested first: it compares false with 0 and would otherwise come out as "-Infinity".
std::string NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "Infinity" : "-Infinity";
}
}  // namespace

std::string FromInt(long long v) { return std::to_string(v); }

std::string FromFloat7(float v) {
    if (!std::isfinite(v)) return NonFinite(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
    return buf;
}

std::string FromFloat(float v) {
    if (!std::isfinite(v)) return NonFinite(v);
    char buf[32];
    // Without a format argument to_chars picks the shortest digits that restore v. It writes no
    // terminating zero, so the string is cut at r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return NormaliseExponent(std::string(buf, r.ptr));
}

std::string FromDouble(double v) {
    if (!std::isfinite(v)) return NonFinite(v);
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return NormaliseExponent(std::string(buf, r.ptr));
}

std::optional<int32_t> ParseInt32(std::string_view s) { return ParseInteger<int32_t>(s); }
std::optional<int64_t> ParseInt64(std::string_view s) { return ParseInteger<int64_t>(s); }

std::optional<double> ParseDouble(std::string_view s) {
    s = Trim(s);
    // These spellings are matched exactly; "nan" falls through to the shape check, which finds no
    // digits and refuses it.
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity" || s == "+Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
    // Validate the shape first so that hexadecimal and "inf"/"nan" spellings of strtod are
    // refused, then drop group separators from the integer part.
    std::string clean;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    bool digits = false;
    // A comma counts only after a digit and is not copied, so "1,234" becomes "1234" and ",5" is
    // refused. The size of the groups is not checked.
    while (i < s.size() &&
           (std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] == ',' && digits))) {
        if (s[i] != ',') {
            clean += s[i];
            digits = true;
        }
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        clean += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            clean += s[i++];
            digits = true;
        }
    }
    // The flag covers the integer part and the fraction together, so "5." and ".5" pass while "."
    // and "-" do not. From here on clean holds at least one digit.
    if (!digits) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        bool expDigits = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            clean += s[i++];
            expDigits = true;
        }
        if (!expDigits) return std::nullopt;
    }
    // Anything left over refuses the whole text, as in "1.5x" or "1 000".
    if (i != s.size()) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    // from_chars leaves v untouched on a range error, so the value has to come from strtod:
    // "1E+400" gives infinity.
    if (ec == std::errc::result_out_of_range) {
        // Out of range reads as infinity (too large) or zero (too small), as the platform does.
        return std::strtod(clean.c_str(), nullptr);
    }
    // from_chars does not take a leading '+'.
    if (ec != std::errc() && clean[0] == '+') {
        auto r = std::from_chars(clean.data() + 1, clean.data() + clean.size(), v);
        if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return std::nullopt;
        return v;
    }
    if (ec != std::errc() || p != clean.data() + clean.size()) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(std::string_view s) {
    auto d = ParseDouble(s);
    if (!d) return std::nullopt;
    // A finite double beyond the float range, such as 1E+39, is turned into infinity by hand
    // because casting it would be undefined. NaN and the infinities go through the cast below.
    if (std::isfinite(*d) && std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max()))
        return *d > 0 ? std::numeric_limits<float>::infinity()
                      : -std::numeric_limits<float>::infinity();
    return static_cast<float>(*d);
}

std::optional<bool> ParseBoolWord(std::string_view s) {
    s = Trim(s);
    // Only s is lowered, so w must be given in lower case. Comparing the lengths first keeps w[i]
    // in range.
    auto eq = [&](std::string_view w) {
        if (s.size() != w.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != w[i]) return false;
        return true;
    };
    if (eq("true")) return true;
    if (eq("false")) return false;
    return std::nullopt;
}

}  // namespace zk::TextForm
