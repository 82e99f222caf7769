/*
 * Runs start-up in a fixed order: consent first, then re-engagement notifications if their manager
 * exists, then the user login; Register() runs none of this itself, it only hands the engine the
 * function.
 */
#include "framework/core/RuntimeInitializer.h"

#include "engine/core/Application.h"
#include "framework/consent/ConsentManager.h"
#include "framework/notification/ReengagementNotificationManager.h"
#include "framework/user/UserDataManager.h"

namespace zk {

// Services not listed here initialise on their first Instance().
void RuntimeInitializer::InitializeBeforeSceneLoad() {
    ConsentManager::Instance().Init();
    if (ReengagementNotificationManager::Exists()) ReengagementNotificationManager::Instance().Init();
    UserDataManager::Instance().Login();
}

void RuntimeInitializer::Register() { engine::Application::RegisterBeforeSceneLoad(&InitializeBeforeSceneLoad); }

}  // namespace zk
