/*
 * Wraps two-argument predicates as shared, immutable rule objects that say whether a passed value
 * should replace the stored one. MakeChecker turns a callable into a CheckerPtr, and
 * OverwriteCheckers holds ready-made ones for numbers and strings. A checker only answers the
 * question; the write itself is left to its user.
 */
#pragma once
// Rules deciding whether a passed value replaces the stored one.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zk {

template <class T>
class OverwriteChecker {
public:
    virtual ~OverwriteChecker() = default;
    // The stored value comes first; swapping the arguments would reverse the Greater and Less
    // rules.
    virtual bool NeedOverwrite(const T& onStorage, const T& passed) const = 0;
};

template <class T>
class WithFuncOverwriteChcker final : public OverwriteChecker<T> {
public:
    explicit WithFuncOverwriteChcker(std::function<bool(const T&, const T&)> func)
        : func(std::move(func)) {}
    bool NeedOverwrite(const T& onStorage, const T& passed) const override {
        // An empty func throws std::bad_function_call here, not at construction.
        return func(onStorage, passed);
    }

private:
    std::function<bool(const T&, const T&)> func;
};

template <class T>
using CheckerPtr = std::shared_ptr<const OverwriteChecker<T>>;

// T must be named by the caller, because it cannot be deduced from f.
template <class T, class F>
CheckerPtr<T> MakeChecker(F f) {
    return std::make_shared<WithFuncOverwriteChcker<T>>(std::function<bool(const T&, const T&)>(f));
}

// The shared checkers. Comparisons with NaN are false, so NaN never overwrites under the
// Greater and Less rules.
struct OverwriteCheckers {
    // The difference must exceed this: 0 and 5e-9 count as the same. From 0.25 upwards
    // neighbouring floats lie further apart than this, so any two different values there count as
    // changed.
    static constexpr float EPSILONf = 1e-8f;
    static constexpr double EPSILON = 1e-8;

    // Greater describes the passed value: stored 5 is replaced by 7, but not by 5 or 3.
    static inline const CheckerPtr<int32_t> IntGreater =
        MakeChecker<int32_t>([](int32_t s, int32_t p) { return s < p; });
    static inline const CheckerPtr<int64_t> LongGreater =
        MakeChecker<int64_t>([](int64_t s, int64_t p) { return s < p; });
    static inline const CheckerPtr<int32_t> IntLess =
        MakeChecker<int32_t>([](int32_t s, int32_t p) { return s > p; });
    static inline const CheckerPtr<int64_t> LongLess =
        MakeChecker<int64_t>([](int64_t s, int64_t p) { return s > p; });
    static inline const CheckerPtr<int32_t> IntNotSame =
        MakeChecker<int32_t>([](int32_t s, int32_t p) { return s != p; });
    static inline const CheckerPtr<int64_t> LongNotSame =
        MakeChecker<int64_t>([](int64_t s, int64_t p) { return s != p; });
    static inline const CheckerPtr<float> FloatGreater =
        MakeChecker<float>([](float s, float p) { return s < p; });
    static inline const CheckerPtr<double> DoubleGreater =
        MakeChecker<double>([](double s, double p) { return s < p; });
    static inline const CheckerPtr<float> FloatLess =
        MakeChecker<float>([](float s, float p) { return s > p; });
    static inline const CheckerPtr<double> DoubleLess =
        MakeChecker<double>([](double s, double p) { return s > p; });
    // A NaN on either side makes the comparison false, so a stored NaN is also kept.
    static inline const CheckerPtr<float> FloatNotSame =
        MakeChecker<float>([](float s, float p) { return std::fabs(s - p) > EPSILONf; });
    static inline const CheckerPtr<double> DoubleNotSame =
        MakeChecker<double>([](double s, double p) { return std::fabs(s - p) > EPSILON; });
    static inline const CheckerPtr<std::string> StringNotSame =
        MakeChecker<std::string>([](const std::string& s, const std::string& p) { return s != p; });
};

}  // namespace zk
