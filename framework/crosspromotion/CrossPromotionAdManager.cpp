/*
 * Builds the rotation of promotable entries in Init, then serves one per call and turns its links
 * into tracking addresses. The advertising identifier arrives separately: the platform's answer is
 * queued for the main thread, so an address made before then carries an empty value for it.
 */
#include "framework/crosspromotion/CrossPromotionAdManager.h"

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Url.h"
#include "framework/core/MainThreadActionContainer.h"
#include "platform/advertising/AdvertisingIdentifier.h"

namespace zk {

// The reference points into this record, so a caller that keeps the link longer must keep or copy
// the record.
const std::string& CrossPromotionAdSetting::ClickLink() const {
    return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer ? IOSClickLink : AndroidClickLink;
}

const std::string& CrossPromotionAdSetting::ImpressionLink() const {
    return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer ? IOSImpressionLink
                                                                                   : AndroidImpressionLink;
}

void CrossPromotionAdManager::Init() {
    if (IsInitialized()) return;
    // Set before the work, so a repeated Init returns above and neither reshuffles the start nor
    // asks for the identifier again.
    SetIsInitialized(true);

    availableCrossPromotionAdSettings.clear();
    if (presetCrossPromotionAdSettings) {
        for (const auto& s : presetCrossPromotionAdSettings->settings)
            if (s.AppIdentifier != engine::Application::identifier()) availableCrossPromotionAdSettings.push_back(s);
    }
    const int count = static_cast<int>(availableCrossPromotionAdSettings.size());
    currentCrossPromotionAdIndex = count > 0 ? engine::Random::Range(0, count) : 0;

    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::Android: platformString = "android"; break;
        case engine::RuntimePlatform::IPhonePlayer: platformString = "ios"; break;
        default: platformString.clear(); break;
    }

    advertisingId.clear();
    // The answer may come on any thread; only the main thread writes the identifier. A reset
    // before it arrives leaves the queued action nothing to write to.
    auto keep = life_.Guard([this](const std::string& id) { advertisingId = id; });
    platform::AdvertisingSdks::Get().Request([keep](const platform::AdvertisingIdAnswer& answer) {
        // Leaving here keeps the identifier as cleared above, so addresses still have the
        // parameter but no value.
        if (answer.identifier.empty() || !answer.trackingEnabled) return;
        // The identifier is copied because answer is only a reference and the action runs later.
        MainThreadActionContainer::AddActionOnUpdate([keep, id = answer.identifier] { keep(id); });
    });
}

std::optional<CrossPromotionAdSetting> CrossPromotionAdManager::GetNextAvailableCrossPromotionAdSetting() {
    if (availableCrossPromotionAdSettings.empty()) return std::nullopt;
    const int count = static_cast<int>(availableCrossPromotionAdSettings.size());
    // Advancing comes before reading: with 3 entries and a start index of 2, the first one handed
    // out is entry 0.
    currentCrossPromotionAdIndex = (currentCrossPromotionAdIndex + 1) % count;
    return availableCrossPromotionAdSettings[static_cast<size_t>(currentCrossPromotionAdIndex)];
}

std::string CrossPromotionAdManager::TrackingAddress(const std::string& link) const {
    return link + "?advertising_id=" + engine::EscapeUrlComponent(advertisingId) +
           "&bundle_id=" + engine::EscapeUrlComponent(engine::Application::identifier()) +
           "&platform=" + engine::EscapeUrlComponent(platformString);
}

}  // namespace zk
