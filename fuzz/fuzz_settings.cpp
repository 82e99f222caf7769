// The settings assets as the game reads them (content/Resources/Settings/<Type>.json): the
// first byte picks the asset, the rest replaces it, and the service's settings object is
// loaded from it. Nothing may crash; a wrong member is logged and keeps its default.
#include <string>

#include "framework/achievements/AchievementManager.h"
#include "framework/ads/AdManager.h"
#include "framework/consent/ConsentManager.h"
#include "framework/crosspromotion/CrossPromotionAdManager.h"
#include "framework/notifications/ReengagementNotificationManager.h"
#include "framework/rating/RateManager.h"
#include "framework/remoteconfig/RemoteConfigManager.h"
#include "framework/skins/SkinManager.h"
#include "framework/storage/BuildSettings.h"
#include "framework/vibration/VibrationManager.h"
#include "fuzz/FuzzSupport.h"
#include "game/app/GameApp.h"

namespace {
template <class T>
void Load(const char* name, const std::string& text) {
    engine::Resources::SetOverride(std::string("Settings/") + name, text);
    auto loaded = T::Load();
    (void)loaded;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::FreshInput();
    game::RegisterGameTypes();
    std::string rest = fuzz::Text(data + 1, size - 1);
    switch (data[0] % 9) {
        case 0: Load<zk::AchievementManager>("AchievementManager", rest); break;
        case 1: Load<zk::AdManager>("AdManager", rest); break;
        case 2: Load<zk::ConsentManager>("ConsentManager", rest); break;
        case 3: Load<zk::CrossPromotionAdManager>("CrossPromotionAdManager", rest); break;
        case 4: Load<zk::ReengagementNotificationManager>("ReengagementNotificationManager", rest); break;
        case 5: Load<zk::RateManager>("RateManager", rest); break;
        case 6: Load<zk::RemoteConfigManager>("RemoteConfigManager", rest); break;
        case 7: Load<zk::SkinManager>("SkinManager", rest); break;
        default: Load<zk::VibrationManager>("VibrationManager", rest); break;
    }
    fuzz::ResetProcessState();
    return 0;
}
