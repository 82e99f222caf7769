#pragma once
// Random picks, weighted random indices, and the checks and names of value groups offered
// to game code. Randomness comes from engine::Random, which test fixtures reseed.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace zk {

class EnumerableExtensions {
public:
    // An element at a uniformly drawn index. Throws std::out_of_range when empty.
    template <class Range>
    static auto Sample(const Range& sequence) {
        std::vector<std::ranges::range_value_t<Range>> items(std::ranges::begin(sequence), std::ranges::end(sequence));
        if (items.empty()) throw std::out_of_range("Sample of an empty sequence");
        return items[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(items.size())))];
    }

    // The elements in a random order (Fisher-Yates over engine::Random).
    template <class Range>
    static auto Shuffle(const Range& sequence) {
        std::vector<std::ranges::range_value_t<Range>> items(std::ranges::begin(sequence), std::ranges::end(sequence));
        for (size_t i = items.size(); i > 1; --i) {
            auto j = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(i)));
            std::swap(items[i - 1], items[j]);
        }
        return items;
    }

    // The objects not yet destroyed. Raw pointers are only safe within the frame of a
    // destroy (memory goes at its end); hold engine::WeakRef across frames.
    template <class T>
    static std::vector<T*> AliveObjects(const std::vector<engine::WeakRef<T>>& objects) {
        std::vector<T*> out;
        for (const auto& r : objects)
            if (T* p = r.Get()) out.push_back(p);
        return out;
    }
    template <class T>
    static std::vector<T*> AliveObjects(const std::vector<T*>& objects) {
        static_assert(std::is_base_of_v<engine::Object, T>);
        std::vector<T*> out;
        for (T* p : objects)
            if (p && p->IsAlive()) out.push_back(p);
        return out;
    }
    // The components not yet destroyed (same rules as AliveObjects).
    template <class T>
    static std::vector<T*> Alives(const std::vector<engine::WeakRef<T>>& components) {
        static_assert(std::is_base_of_v<engine::Component, T>);
        return AliveObjects(components);
    }
    template <class T>
    static std::vector<T*> Alives(const std::vector<T*>& components) {
        static_assert(std::is_base_of_v<engine::Component, T>);
        return AliveObjects(components);
    }

    // An index drawn with probability proportional to its weight; negative and zero
    // weights are never drawn. -1 when no weight is positive.
    static int GetRandomIndex(std::span<const float> rates);
    static int GetRandomIndex(std::span<const int> rates);
    static int GetRandomIndex(std::initializer_list<float> rates) { return GetRandomIndex(std::span(rates.begin(), rates.size())); }
    static int GetRandomIndex(std::initializer_list<int> rates) { return GetRandomIndex(std::span(rates.begin(), rates.size())); }

    // False (with an error logged) when any weight is negative.
    static bool IsValidRates(std::span<const float> rates);
    static bool IsValidRates(std::span<const int> rates);

    // The group of param among ascending upper bounds: bounds 10, 20, 30 name 5 "0~10",
    // 25 "21~30" and 31 "31~".
    static std::string GetGroupName(std::span<const int> groups, int param);
    // Over floats a group starts at the previous bound: bounds 0.5, 1 name 0.7 "0.5~1".
    static std::string GetGroupName(std::span<const float> groups, float param);

    // Non-negative, distinct and ascending bounds; each failure logs its reason.
    static bool IsValidGroups(std::span<const float> groups);
    static bool IsValidGroups(std::span<const int> groups);
};

}  // namespace zk
