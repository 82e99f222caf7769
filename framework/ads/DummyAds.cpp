#include "framework/ads/DummyAds.h"

#include "engine/ui/PersistentCall.h"
#include "framework/ads/AdManager.h"
#include "framework/ui/InputUtility.h"

namespace zk {

void DummyAds::RegisterMethods() {
    engine::MethodRegistry::Register<DummyAds>("OnClickCloseButton", [](DummyAds& d) { d.OnClickCloseButton(); });
}

void DummyAds::Awake() { gameObject().DontDestroyOnLoad(); }

void DummyAds::Show(AdType t) {
    // Its close button needs the scene's event system; a scene may have none of its own.
    InputUtility::CreateEventSystem();
    type = t;
    if (label) label->text = std::string("Dummy ") + (t == AdType::Rewarded ? "Rewarded" : "Interstitial") + " Ad";
    gameObject().SetActive(true);
}

void DummyAds::Hide() { gameObject().SetActive(false); }

void DummyAds::Hide(AdType t) {
    // After Show(Rewarded), a Hide(Interstitial) changes nothing, so one kind cannot close the
    // other's panel.
    if (type == t) Hide();
}

void DummyAds::OnClickCloseButton() {
    if (type == AdType::Rewarded) AdManager::Instance().HideRewardBasedVideo();
    else AdManager::Instance().HideInterstitial();
}

}  // namespace zk
