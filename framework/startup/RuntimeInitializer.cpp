/*
 * Brings up the framework's services in a fixed order before the first scene loads. Register gives
 * the engine a hook; when the engine calls it, the hook builds the step list, runs it and then
 * installs the development overlay. The steps pass nothing to each other here, so their place in
 * the list is what expresses a dependency between them.
 */
#include "framework/startup/RuntimeInitializer.h"

#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/consent/ConsentManager.h"
#include "framework/crosspromotion/CrossPromotionAdManager.h"
#include "framework/debug/DevelopmentOverlay.h"
#include "framework/notifications/ReengagementNotificationManager.h"
#include "framework/user/UserDataManager.h"

namespace zk {

void RuntimeInitializer::Register() { engine::Application::RegisterBeforeSceneLoad(&InitializeBeforeSceneLoad); }

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    // The overlay stays out of Steps(), so passing that list to Run starts the services without
    // it.
    Run(Steps());
    // Development builds: the F1 overlay, hidden until asked for.
    engine::SafeCall("start-up step DevelopmentOverlay", [] { DevelopmentOverlay::Install(); });
}

std::vector<RuntimeInitializer::Step> RuntimeInitializer::Steps() {
    return {
        {"ConsentManager", [] { ConsentManager::Instance().Init(); }},
        // Exists() never creates an asset: a game without one skips the step.
        {"ReengagementNotificationManager",
         [] {
             if (ReengagementNotificationManager::Exists()) ReengagementNotificationManager::Instance().Init();
         }},
        {"CrossPromotionAdManager",
         [] {
             if (CrossPromotionAdManager::Exists()) CrossPromotionAdManager::Instance().Init();
         }},
        // Before the login, whose login-day check it answers.
        {"AchievementManager", [] { AchievementManager::Instance().Init(); }},
        {"UserDataManager.Login", [] { UserDataManager::Instance().Login(); }},
    };
}

void RuntimeInitializer::Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        // SafeCall takes a C string, so the label needs a named string that lives through the
        // call.
        const std::string where = "start-up step " + step.name;
        engine::SafeCall(where.c_str(), step.run);
    }
}

}  // namespace zk
