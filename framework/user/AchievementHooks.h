#pragma once
// The narrow connection from the player records to the achievement manager and the
// in-game item log, which arrive later and install themselves here. Absent slots are
// skipped, so the records work without them.
#include <cstdint>
#include <functional>
#include <string>

namespace zk {

struct AchievementHooks {
    std::function<void()> CheckLoginAchievements;
    std::function<void()> CheckGameAchievements;
    // An in-game item (here: a virtual coin kind) gained (positive) or used (negative).
    std::function<void(const std::string& itemKey, int64_t amount)> LogItemGain;

    // Cleared with the other statics.
    static AchievementHooks& Current();
};

}  // namespace zk
