/*
 * Adds the framework's component and asset types to the engine's registries, then connects the
 * services that wait for consent. RunGame calls the one function here after it has registered the
 * engine's render and UI types and before the game adds its own. Some types bring a second call
 * for the methods that content calls by name, and the UI and skin folders keep their own lists,
 * which are pulled in from here.
 */
#include "framework/startup/FrameworkTypes.h"

#include "engine/scene/World.h"
#include "engine/video/VideoPlayer.h"
#include "framework/ads/AdManager.h"
#include "framework/ads/BannerBackground.h"
#include "framework/ads/DummyAds.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/consent/AdmobConsentObject.h"
#include "framework/consent/ConsentDialog.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/MainThreadActionContainer.h"
#include "framework/crosspromotion/CrossPromotionAdPlayer.h"
#include "framework/debug/DevelopmentOverlay.h"
#include "framework/remoteconfig/RemoteConfigManager.h"
#include "framework/rating/RateDialog.h"
#include "framework/rating/RateStar.h"
#include "framework/skins/SkinSelector.h"
#include "framework/ui/FrameworkUITypes.h"

namespace zk {

void RegisterFrameworkTypes() {
    engine::ComponentRegistry::Register<MainThreadActionContainer>();
    engine::ComponentRegistry::Register<ApplicationStatusDetector>();
    engine::ComponentRegistry::Register<RateStar>();
    engine::ComponentRegistry::Register<RateDialog>();
    RateDialog::RegisterButtonMethods();
    RegisterFrameworkUITypes();
    engine::ComponentRegistry::Register<DummyAds>();
    DummyAds::RegisterMethods();
    engine::ComponentRegistry::Register<BannerBackground>();
    engine::ComponentRegistry::Register<ConsentDialog>();
    engine::ComponentRegistry::Register<AdmobConsentObject>();
    // RunGame registers the engine's render and UI types but not its video types, so they are
    // added here, ahead of the framework's own video player.
    engine::RegisterVideoTypes();
    engine::ComponentRegistry::Register<UIVideoPlayer>();
    engine::ComponentRegistry::Register<CrossPromotionAdPlayer>();
    engine::ComponentRegistry::Register<DevelopmentOverlay>();
    engine::Resources::RegisterAssetType<CrossPromotionAdSettings>();
    RegisterSkinTypes();
    // The services the consent flow gates, in the order it starts them.
    AdManager::FollowConsent();
    AnalyticsManager::FollowConsent();
    RemoteConfigManager::FollowConsent();
}

}  // namespace zk
