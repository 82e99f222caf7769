#include "framework/user/AchievementHooks.h"

#include <memory>

#include "engine/core/Reset.h"

namespace zk {

AchievementHooks& AchievementHooks::Current() {
    static std::unique_ptr<AchievementHooks> h;
    if (!h) {
        h = std::make_unique<AchievementHooks>();
        engine::ResetRegistry::Add("zk::AchievementHooks", [] { h.reset(); });
    }
    return *h;
}

}  // namespace zk
