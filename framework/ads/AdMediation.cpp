/*
 * Handles the parts of a mediation record that do not depend on a particular network: cleaning and
 * copying its ids, and reporting banner results. Clone picks the concrete class from Type and
 * fills it through CopyIdsTo. The Emit methods set the banner flags before they raise the event,
 * so a subscriber reads the new state.
 */
#include "framework/ads/AdMediation.h"

#include "engine/core/Log.h"
#include "framework/ads/AdMediations.h"

namespace zk {

namespace {
std::string Trimmed(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    // An empty or all-blank string has no first character to keep; without this return, substr
    // would throw on npos.
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    // For " ab ", b is 1 and e is 2, so the length is 2.
    return s.substr(b, e - b + 1);
}
}  // namespace

void AdMediation::Trim() {
    BannerId = Trimmed(BannerId);
    InterstitialId = Trimmed(InterstitialId);
    RewardedVideoId = Trimmed(RewardedVideoId);
}

std::string AdMediation::ToString() const {
    return "SDK [B:" + BannerId + ", I:" + InterstitialId + ", R:" + RewardedVideoId + "]";
}

std::unique_ptr<AdMediation> AdMediation::Clone() const {
    switch (Type) {
        case AdMediationType::ApplovinMax: {
            auto c = std::make_unique<ApplovinAdMediation>(Platform);
            CopyIdsTo(*c);
            return c;
        }
        case AdMediationType::MopubWaterfall: {
            auto c = std::make_unique<MopubAdMediation>(Platform);
            CopyIdsTo(*c);
            return c;
        }
        default:
            engine::Log::Error("Unsupported AdMediation Type");
            return nullptr;
    }
}

void AdMediation::CopyIdsTo(AdMediation& o) const {
    o.Type = Type;
    o.Platform = Platform;
    o.BannerId = BannerId;
    o.InterstitialId = InterstitialId;
    o.RewardedVideoId = RewardedVideoId;
}

void AdMediation::EmitBannerLoadedEvent(const std::string& unitId) {
    isBannerLoaded = true;
    // A loaded banner counts as shown at once, without a ShowBanner call.
    isBannerShown = true;
    OnBannerLoaded(unitId);
}
void AdMediation::EmitBannerClickedEvent(const std::string& unitId) { OnBannerClicked(unitId); }
void AdMediation::EmitBannerFailedEvent(const std::string& unitId, const std::string& error) {
    isBannerLoaded = false;
    isBannerShown = false;
    DestroyBanner();
    OnBannerFailed(unitId, error);
}

}  // namespace zk
