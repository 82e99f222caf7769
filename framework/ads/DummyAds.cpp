/*
 * Shows and hides the imitation ad; closing goes through AdManager, chosen by the kind last passed
 * to Show, instead of hiding the panel directly.
 */
#include "framework/ads/DummyAds.h"

#include "engine/ui/PersistentCall.h"
#include "framework/ads/AdManager.h"

namespace zk {

void DummyAds::RegisterMethods() {
    engine::MethodRegistry::Register<DummyAds>("OnClickCloseButton", [](DummyAds& d) { d.OnClickCloseButton(); });
}

void DummyAds::Awake() { gameObject().DontDestroyOnLoad(); }

void DummyAds::Show(AdType t) {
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
