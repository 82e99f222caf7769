#pragma once
// The promotable games: one record per game, and the asset that lists them
// (content/Resources/CrossPromotion/CrossPromotionAdSettings.json by convention).
#include <string>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/core/Reflection.h"
#include "engine/video/VideoClip.h"

namespace zk {

struct CrossPromotionAdSetting {
    std::string AppTitleText;
    std::string AppIdentifier;
    engine::VideoClip* VideoClip = nullptr;
    // Tracking links per platform; empty: no request is made.
    std::string IOSClickLink;
    std::string IOSImpressionLink;
    std::string AndroidClickLink;
    std::string AndroidImpressionLink;

    static void Reflect(engine::TypeTable<CrossPromotionAdSetting>& t) {
        t.Field("AppTitleText", &CrossPromotionAdSetting::AppTitleText);
        t.Field("AppIdentifier", &CrossPromotionAdSetting::AppIdentifier);
        t.Field("VideoClip", &CrossPromotionAdSetting::VideoClip);
        t.Field("IOSClickLink", &CrossPromotionAdSetting::IOSClickLink);
        t.Field("IOSImpressionLink", &CrossPromotionAdSetting::IOSImpressionLink);
        t.Field("AndroidClickLink", &CrossPromotionAdSetting::AndroidClickLink);
        t.Field("AndroidImpressionLink", &CrossPromotionAdSetting::AndroidImpressionLink);
    }

    // The click and impression links of the running platform: the iOS pair on iPhone, the
    // Android pair everywhere else (the desktop plays the Android build's part).
    const std::string& ClickLink() const;
    const std::string& ImpressionLink() const;
};

class CrossPromotionAdSettings : public engine::Asset {
public:
    std::vector<CrossPromotionAdSetting> settings;
    static void Reflect(engine::TypeTable<CrossPromotionAdSettings>& t) {
        t.Field("settings", &CrossPromotionAdSettings::settings);
    }
};

}  // namespace zk
