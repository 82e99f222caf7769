#pragma once
// Short haptic signals by kind, behind the player's on/off switch (stored encrypted under
// "Vibration", so it survives restarts) and the settings asset's per-kind flags.
//
//   zk::VibrationManager::Instance().Vibrate(zk::VibrationManager::VibrationType::ImpactLight);
//
// Impacts and the selection tick are single buzzes of fixed length; the three notification
// kinds play fixed patterns once; EngineVibrate is the engine's plain vibration and passes
// every per-kind flag.
#include <cstdint>
#include <vector>

#include "framework/core/SettingsObject.h"

namespace zk {

class VibrationManager : public SettingsObject<VibrationManager> {
public:
    enum class VibrationType : int32_t {
        SelectionChange = 0,
        ImpactLight = 1,
        ImpactMedium = 2,
        ImpactHeavy = 3,
        NotificationSuccess = 4,
        NotificationWarning = 5,
        NotificationFailure = 6,
        EngineVibrate = 7,
    };

    static constexpr const char* VibrationKey = "Vibration";
    static constexpr int64_t DurationForSelectionChange = 15;
    static constexpr int64_t DurationForImpactLight = 20;
    static constexpr int64_t DurationForImpactMedium = 30;
    static constexpr int64_t DurationForImpactHeavy = 40;
    static const std::vector<int64_t>& PatternForNotificationSuccess();
    static const std::vector<int64_t>& PatternForNotificationWarning();
    static const std::vector<int64_t>& PatternForNotificationFailure();

    void Init() override;
    // Stores the switch (written and flushed), then applies it.
    void SetEnable(bool enable);
    bool Enable() const { return enable; }
    // Whether the device can vibrate now.
    static bool IsSupported();
    // False when the switch is off or the kind is not allowed; true when the request was
    // taken (a notification kind whose own flag is off then does nothing).
    bool Vibrate(VibrationType type);

    bool enableDefault = true;
    bool selectionChange = true;
    bool impactLight = true;
    bool impactMedium = true;
    bool impactHeavy = true;
    bool notificationSuccess = true;
    bool notificationWarning = true;
    bool notificationFailure = true;
    // Read from the asset; has no effect on the Android vibrator.
    bool isVibratingOnNonSupportedHapticFeedback = false;

    static void Reflect(engine::TypeTable<VibrationManager>& t) {
        t.Field("enableDefault", &VibrationManager::enableDefault);
        t.Field("selectionChange", &VibrationManager::selectionChange);
        t.Field("impactLight", &VibrationManager::impactLight);
        t.Field("impactMedium", &VibrationManager::impactMedium);
        t.Field("impactHeavy", &VibrationManager::impactHeavy);
        t.Field("notificationSuccess", &VibrationManager::notificationSuccess);
        t.Field("notificationWarning", &VibrationManager::notificationWarning);
        t.Field("notificationFailure", &VibrationManager::notificationFailure);
        t.Field("isVibratingOnNonSupportedHapticFeedback",
                &VibrationManager::isVibratingOnNonSupportedHapticFeedback);
    }

private:
    friend class SettingsObject<VibrationManager>;
    VibrationManager() = default;
    bool IsAllowed(VibrationType type) const;

    bool enable = false;
};

}  // namespace zk
