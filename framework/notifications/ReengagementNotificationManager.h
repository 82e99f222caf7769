#pragma once
// Local notifications that remind the player to come back. The list comes from remote
// configuration ("reengagement") or from the authored default JSON; every time the app
// goes to the background the valid ones are scheduled (ids from IdOffset + 1 upwards) and
// their number stored encrypted under "reengagement", and every time it comes back exactly
// those are hidden and cancelled, also after a restart.
//
//   if (zk::ReengagementNotificationManager::Exists()) zk::ReengagementNotificationManager::Instance();
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Format.h"
#include "engine/core/LifeGuard.h"
#include "framework/core/SettingsObject.h"
#include "framework/notifications/ReengagementRemoteConfig.h"

namespace zk {

class ReengagementNotificationManager : public SettingsObject<ReengagementNotificationManager> {
public:
    enum class Mode : int32_t { DefaultJson = 0, RemoteConfig = 1 };
    static constexpr const char* ReengagementRemoteConfigKey = "reengagement";
    static constexpr int IdOffset = 1000000000;
    // The most notifications one suspension schedules, all notifications together; the
    // stored count read back is cut to it as well, so neither a served configuration nor an
    // edited preferences file can make scheduling or cancelling run away.
    static constexpr int MaxScheduledNotifications = 1000;

    bool enablesOnInstall = false;
    std::string defaultReengagementRemoteConfigJson;
    bool showsDebugLog = false;
    Mode modeInDevelopmentBuild = Mode::DefaultJson;

    static void Reflect(engine::TypeTable<ReengagementNotificationManager>& t) {
        t.Field("enablesOnInstall", &ReengagementNotificationManager::enablesOnInstall);
        t.Field("defaultReengagementRemoteConfigJson",
                &ReengagementNotificationManager::defaultReengagementRemoteConfigJson);
        t.Field("showsDebugLog", &ReengagementNotificationManager::showsDebugLog);
        t.Field("modeInDevelopmentBuild", &ReengagementNotificationManager::modeInDevelopmentBuild);
    }

    ~ReengagementNotificationManager() override;
    void Init() override;
    void LoadReengagementNotifications();
    bool ValidateReengagementRemoteConfig(std::shared_ptr<ReengagementRemoteConfig> config, bool isForCheck);
    void ScheduleReengagementNotifications();
    void HideAndCancelReengagementNotifications();
    // Checks the default JSON text without keeping it or subscribing anything.
    bool DecodeDefaultReengagementRemoteConfigJson();

    void ShowLog(const std::string& message) const;
    template <class... A>
    void ShowLogFormat(std::string_view message, const A&... args) const {
        ShowLog(engine::Format(message, args...));
    }

    ReengagementRemoteConfig* Config() const { return reengagementConfig.get(); }

private:
    friend class SettingsObject<ReengagementNotificationManager>;
    ReengagementNotificationManager() = default;
    // Calls back at once when the package is initialised, else once it is.
    void InitializePackage(std::function<void()> onInitialized);
    void LoadFromRemoteConfig();

    std::shared_ptr<ReengagementRemoteConfig> reengagementConfig;
    engine::Subscription suspend, resume;
    int loads = 0;  // counts loads, so a remote answer for an earlier one is dropped
    // Callbacks that may come after this manager is gone do nothing then.
    engine::LifeGuard life;
};

}  // namespace zk

// Content may name these values as well as give their codes.
ZK_ENUM_NAMES(zk::ReengagementNotificationManager::Mode,
              {"DefaultJson", zk::ReengagementNotificationManager::Mode::DefaultJson},
              {"RemoteConfig", zk::ReengagementNotificationManager::Mode::RemoteConfig})
