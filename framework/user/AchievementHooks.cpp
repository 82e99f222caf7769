/*
 * Hands out the AchievementHooks object that ProcessInstance holds, for installers and callers
 * alike.
 */
#include "framework/user/AchievementHooks.h"

#include <memory>

#include "engine/core/ProcessInstance.h"

namespace zk {

AchievementHooks& AchievementHooks::Current() {
    return engine::ProcessInstance<AchievementHooks>::Get();
}

}  // namespace zk
