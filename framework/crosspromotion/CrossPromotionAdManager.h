#pragma once
// Hands out the maker's other games for the cross-promotion panel, in rotation from a
// random start, leaving out the running game. Built once per launch; nothing is stored.
//
//   if (auto next = zk::CrossPromotionAdManager::Instance().GetNextAvailableCrossPromotionAdSetting())
//       Show(*next);
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/LifeGuard.h"
#include "framework/core/SettingsObject.h"
#include "framework/crosspromotion/CrossPromotionAdSetting.h"

namespace zk {

class CrossPromotionAdManager : public SettingsObject<CrossPromotionAdManager> {
public:
    // Authored: the list of promotable games (may be absent).
    CrossPromotionAdSettings* presetCrossPromotionAdSettings = nullptr;

    std::vector<CrossPromotionAdSetting> availableCrossPromotionAdSettings;
    int currentCrossPromotionAdIndex = 0;

    static void Reflect(engine::TypeTable<CrossPromotionAdManager>& t) {
        t.Field("presetCrossPromotionAdSettings", &CrossPromotionAdManager::presetCrossPromotionAdSettings);
    }

    void Init() override;
    // The entry after the last one handed out; nothing (index unchanged) when the list is
    // empty. Every call advances the rotation.
    std::optional<CrossPromotionAdSetting> GetNextAvailableCrossPromotionAdSetting();

    // The device's advertising identifier once the platform answered with tracking on;
    // empty before, and whenever tracking is off or the answer failed.
    const std::string& AdvertisingId() const { return advertisingId; }
    // "android", "ios" or empty.
    const std::string& PlatformString() const { return platformString; }

    // The tracking address for a link: "<link>?advertising_id=..&bundle_id=..&platform=..".
    // The receiving side parses this exact shape, so "?" is appended even after a query;
    // the values are percent-encoded so none of them can end or extend the address.
    std::string TrackingAddress(const std::string& link) const;

private:
    std::string advertisingId;
    std::string platformString;
    // Ends with this instance, so a late answer after a reset writes nowhere.
    engine::LifeGuard life_;
};

}  // namespace zk
