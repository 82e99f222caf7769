/*
 * Draws weighted random indices, names the value group a number falls in, and checks lists of
 * weights and bounds. GetRandomIndex and GetGroupName do not run the checks themselves, so
 * unsorted bounds simply give the group of the first bound that is large enough. Each check is one
 * template shared by int and float, while the group names are written per type because
 * whole-number groups start one past the previous bound.
 */
#include "framework/core/EnumerableExtensions.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace zk {

namespace {

// The logged texts say, in order, that the array holds a negative value, that it holds the same
// value more than once, and that it is not sorted in ascending order.
constexpr const char* kNegativeValue = "配列の中に負の値が存在します。";
constexpr const char* kDuplicateValue = "配列の中に同じ値が複数存在します。";
constexpr const char* kNotAscending = "配列が昇順にソートされていません。";

template <class T>
bool SameValue(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        // NaN == NaN is false, so without this two NaN bounds would not be reported as duplicates.
        if (std::isnan(a) && std::isnan(b)) return true;
    }
    return a == b;
}

template <class T>
bool ValidGroups(std::span<const T> groups) {
    if (groups.empty()) return true;
    for (T g : groups)
        if (g < 0) {
            engine::Log::Error(kNegativeValue);
            return false;
        }
    // Bound lists are short; a pairwise test keeps NaN out of any ordering.
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = i + 1; j < groups.size(); ++j)
            if (SameValue(groups[i], groups[j])) {
                engine::Log::Error(kDuplicateValue);
                return false;
            }
    // Duplicates are ruled out by now, so a failure here means wrong order, as with 10, 30, 20.
    // The negated test also rejects a NaN that has a neighbour.
    for (size_t i = 1; i < groups.size(); ++i)
        if (!(groups[i - 1] < groups[i])) {
            engine::Log::Error(kNotAscending);
            return false;
        }
    return true;
}

template <class T>
bool ValidRates(std::span<const T> rates) {
    // An empty list passes, and so does NaN, because NaN < 0 is false.
    for (T r : rates)
        if (r < 0) {
            engine::Log::Error(kNegativeValue);
            return false;
        }
    return true;
}

}  // namespace

int EnumerableExtensions::GetRandomIndex(std::span<const float> rates) {
    // std::max(0.0f, NaN) is 0, so an unreadable weight counts as zero.
    float total = 0;
    for (float r : rates) total += std::max(0.0f, r);
    if (!(total > 0) || rates.empty()) return -1;
    // With weights 1, 0, 3 and a draw of 0.5 the target is 2: the sum is 1 after the first weight,
    // the zero is skipped, and the third brings it to 4, so index 2 is returned. Skipping zeros
    // matters when the target is 0, which a leading zero weight would otherwise win.
    float target = total * engine::Random::Value();
    float sum = 0;
    for (size_t i = 0; i < rates.size(); ++i) {
        float w = std::max(0.0f, rates[i]);
        if (w == 0) continue;
        sum += w;
        if (target <= sum) return static_cast<int>(i);
    }
    return -1;
}

int EnumerableExtensions::GetRandomIndex(std::span<const int> rates) {
    std::vector<float> f(rates.begin(), rates.end());
    return GetRandomIndex(std::span<const float>(f));
}

bool EnumerableExtensions::IsValidRates(std::span<const float> rates) { return ValidRates(rates); }
bool EnumerableExtensions::IsValidRates(std::span<const int> rates) { return ValidRates(rates); }

std::string EnumerableExtensions::GetGroupName(std::span<const int> groups, int param) {
    long long lower = 0;  // wide: the bound after INT_MAX - 1 still fits
    for (int g : groups) {
        // A bound belongs to the group it closes: with 10, 20, 30, param 10 gives "0~10" and 11
        // gives "11~20". A negative param also lands in the first group, and an empty list gives
        // "0~".
        if (g >= param) return engine::Format("{0}~{1}", lower, g);
        lower = static_cast<long long>(g) + 1;
    }
    return engine::Format("{0}~", lower);
}

std::string EnumerableExtensions::GetGroupName(std::span<const float> groups, float param) {
    float lower = 0;
    for (float g : groups) {
        // With bounds 0.5 and 1, param 0.5 gives "0~0.5": the shared edge counts to the lower
        // group.
        if (g >= param) return engine::Format("{0}~{1}", lower, g);
        lower = g;
    }
    return engine::Format("{0}~", lower);
}

bool EnumerableExtensions::IsValidGroups(std::span<const float> groups) { return ValidGroups(groups); }
bool EnumerableExtensions::IsValidGroups(std::span<const int> groups) { return ValidGroups(groups); }

}  // namespace zk
