#include "engine/core/Reset.h"

#include <mutex>
#include <utility>
#include <vector>

namespace engine {

namespace {
struct Registry {
    std::mutex m;
    std::vector<std::pair<std::string, std::function<void()>>> entries;
};
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

void ResetRegistry::Add(const std::string& key, std::function<void()> reset) {
    std::lock_guard<std::mutex> lock(R().m);
    for (auto& e : R().entries)
        if (e.first == key) {
            // A replaced entry keeps its old place in the order.
            e.second = std::move(reset);
            return;
        }
    R().entries.emplace_back(key, std::move(reset));
}

void ResetRegistry::ResetAll() {
    // An instance made while the resets run (a destructor that asks for one already reset, a
    // thread still delivering into a queue until its owner is reset and joins it) would
    // carry this state into the next one: the resets run again until none is left. A
    // destructor that keeps making one back is cut off after a few rounds.
    for (int round = 0; round < 8; ++round) {
        std::vector<std::pair<std::string, std::function<void()>>> entries;
        {
            std::lock_guard<std::mutex> lock(R().m);
            entries.swap(R().entries);
        }
        if (entries.empty()) return;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->second) it->second();
    }
}

}  // namespace engine
