/*
 * Turns a vibration type into a concrete buzz, provided the player's stored setting and the
 * per-type flags permit it. Init loads the stored setting, SetEnable changes it, and Vibrate
 * checks it before anything else. Selection and impact types play a single duration, notification
 * types play an on/off pattern, and EngineVibrate goes straight to the platform service.
 */
#include "framework/vibration/VibrationManager.h"

#include "framework/storage/IOUtility.h"
#include "framework/vibration/AndroidHapticFeedback.h"
#include "platform/vibration/VibrationSdks.h"

namespace zk {

const std::vector<int64_t>& VibrationManager::PatternForNotificationSuccess() {
    // Entries alternate wait and buzz in milliseconds: start at once, buzz 15, pause 60, buzz 15,
    // so 90 in total.
    static const std::vector<int64_t> p{0, 15, 60, 15};
    return p;
}
const std::vector<int64_t>& VibrationManager::PatternForNotificationWarning() {
    static const std::vector<int64_t> p{0, 15, 120, 15};
    return p;
}
const std::vector<int64_t>& VibrationManager::PatternForNotificationFailure() {
    static const std::vector<int64_t> p{0, 15, 50, 15, 50, 20};
    return p;
}

void VibrationManager::Init() {
    // A repeated call returns here, so the stored value is not read again over the current one.
    if (IsInitialized()) return;
    SetIsInitialized(true);
    enable = EncryptedPrefs::LoadEncryptedBoolOrSetAside(VibrationKey, enableDefault);
}

void VibrationManager::SetEnable(bool value) {
    EncryptedPrefs::SaveEncryptedBool(VibrationKey, value);
    enable = value;
}

bool VibrationManager::IsSupported() { return platform::VibrationSdks::System().HasVibrator(); }

bool VibrationManager::IsAllowed(VibrationType type) const {
    switch (type) {
        case VibrationType::SelectionChange: return selectionChange;
        case VibrationType::ImpactLight: return impactLight;
        case VibrationType::ImpactMedium: return impactMedium;
        case VibrationType::ImpactHeavy: return impactHeavy;
        case VibrationType::NotificationSuccess:
        case VibrationType::NotificationWarning:
        case VibrationType::NotificationFailure:
            // The three notification types share this gate, which opens when one of their flags is
            // set; Vibrate then tests the flag of the requested type. With only
            // notificationSuccess set, a warning passes here and Vibrate returns true without a
            // buzz.
            return notificationSuccess || notificationWarning || notificationFailure;
        case VibrationType::EngineVibrate: return true;
    }
    // Reached only by a value outside the listed types, which is refused.
    return false;
}

bool VibrationManager::Vibrate(VibrationType type) {
    if (!enable || !IsAllowed(type)) return false;
    switch (type) {
        case VibrationType::SelectionChange:
            AndroidHapticFeedback::Vibrate(DurationForSelectionChange);
            break;
        case VibrationType::ImpactLight: AndroidHapticFeedback::Vibrate(DurationForImpactLight); break;
        case VibrationType::ImpactMedium: AndroidHapticFeedback::Vibrate(DurationForImpactMedium); break;
        case VibrationType::ImpactHeavy: AndroidHapticFeedback::Vibrate(DurationForImpactHeavy); break;
        case VibrationType::NotificationSuccess:
            // The -1 plays the pattern once instead of repeating it.
            if (notificationSuccess) AndroidHapticFeedback::Vibrate(PatternForNotificationSuccess(), -1);
            break;
        case VibrationType::NotificationWarning:
            if (notificationWarning) AndroidHapticFeedback::Vibrate(PatternForNotificationWarning(), -1);
            break;
        case VibrationType::NotificationFailure:
            if (notificationFailure) AndroidHapticFeedback::Vibrate(PatternForNotificationFailure(), -1);
            break;
        case VibrationType::EngineVibrate: platform::VibrationSdks::System().EngineVibrate(); break;
    }
    return true;
}

}  // namespace zk
