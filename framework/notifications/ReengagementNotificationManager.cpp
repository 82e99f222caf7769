/*
 * Schedules local reminders when the app is suspended and removes them when it resumes. Init
 * brings up the platform notification package, then loads a configuration from the default JSON or
 * from remote config; one with at least one valid entry is kept and hooked to the suspend and
 * resume events. Scheduling and cancelling are tied together by a stored count: ids run without
 * gaps from IdOffset + 1, so the count alone finds them again.
 */
#include "framework/notifications/ReengagementNotificationManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/remoteconfig/RemoteConfigManager.h"
#include "framework/storage/IOUtility.h"
#include "platform/notifications/NotificationsSdks.h"

namespace zk {

namespace {
platform::ILocalNotifications& Package() { return platform::NotificationsSdks::Local(); }
}  // namespace

ReengagementNotificationManager::~ReengagementNotificationManager() = default;

void ReengagementNotificationManager::ShowLog(const std::string& message) const {
    if (showsDebugLog && engine::Application::isDevelopmentBuild()) engine::Log::Info(message);
}

void ReengagementNotificationManager::Init() {
    if (IsInitialized()) return;
    SetIsInitialized(true);
    // The initialised flag is already set here, so a later Init call returns at once and does not
    // repeat this test.
    if (!Package().IsAllowed() && !enablesOnInstall) return;
    // Cancelling works from the stored count and not from the configuration, so it clears the
    // reminders of an earlier run even while a remote fetch is still pending.
    InitializePackage([this] {
        LoadReengagementNotifications();
        HideAndCancelReengagementNotifications();
    });
}

// The subscription is made before Initialize is called, so an answer raised during that very call
// is not missed.
void ReengagementNotificationManager::InitializePackage(std::function<void()> onInitialized) {
    auto& package = Package();
    if (package.IsInitialized()) {
        onInitialized();
        return;
    }
    package.OnInitialized.SubscribeOnce(life.Guard(std::move(onInitialized)));
    package.Initialize({true, 0, false});
}

void ReengagementNotificationManager::LoadReengagementNotifications() {
    // The old configuration and both event hooks go first, so a load that finds nothing valid
    // leaves nothing to be scheduled. Raising the counter makes a fetch still under way drop its
    // answer.
    reengagementConfig.reset();
    suspend.Reset();
    resume.Reset();
    ++loads;
    // The mode counts in development builds only; other builds go to remote config whatever it
    // says.
    if (engine::Application::isDevelopmentBuild() && modeInDevelopmentBuild == Mode::DefaultJson) {
        ValidateReengagementRemoteConfig(ReengagementRemoteConfig::Parse(defaultReengagementRemoteConfigJson), false);
        return;
    }
    LoadFromRemoteConfig();
}

void ReengagementNotificationManager::LoadFromRemoteConfig() {
    // Only the latest load may keep its answer: an earlier one still fetching would
    // otherwise subscribe a second time.
    const int load = loads;
    RemoteConfigManager::Instance().FetchAsyncAndActivateFetched(life.Guard([this, load](bool) {
        if (load != loads) return;
        auto config = RemoteConfigManager::Instance().GetJson<ReengagementRemoteConfig>(ReengagementRemoteConfigKey);
        if (!config) {
            ShowLog("No reengagement configuration in remote config; the default JSON is used.");
            config = ReengagementRemoteConfig::Parse(defaultReengagementRemoteConfigJson);
        }
        ValidateReengagementRemoteConfig(config, false);
    }));
}

bool ReengagementNotificationManager::ValidateReengagementRemoteConfig(std::shared_ptr<ReengagementRemoteConfig> config,
                                                                       bool isForCheck) {
    if (!config) {
        ShowLog("NO reengagement notifications.");
        return false;
    }
    // This tests validity as of now. ScheduleReengagementNotifications asks again at each
    // suspension, because an entry's first occurrence may have passed by then.
    auto valid = config->GetValidNotifications();
    if (valid.empty()) {
        ShowLog("NO valid reengagement notifications. The config may be wrong.");
        return false;
    }
    if (!isForCheck) {
        reengagementConfig = config;
        if (auto* d = ApplicationStatusDetector::Instance()) {
            suspend = d->OnSuspend.Connect([this] { ScheduleReengagementNotifications(); });
            resume = d->OnResume.Connect([this](engine::Duration) { HideAndCancelReengagementNotifications(); });
        }
        // This method is public and can be reached before the package is up, so the push request
        // goes through InitializePackage as well.
        InitializePackage([] { Package().EnablePush(); });
    }
    // One line: the titles say which they are; the whole configuration is in remote config.
    constexpr size_t kTitlesShown = 5;
    std::string titles;
    // With 7 valid entries this gives five quoted titles, and the next step adds ", and 2 more".
    for (size_t i = 0; i < valid.size() && i < kTitlesShown; ++i)
        titles += (i ? ", " : "") + engine::Log::Quote(valid[i]->Title(), 64);
    if (valid.size() > kTitlesShown) titles += ", and " + std::to_string(valid.size() - kTitlesShown) + " more";
    ShowLogFormat("{0} valid reengagement notifications: {1}.", valid.size(), titles);
    return true;
}

void ReengagementNotificationManager::ScheduleReengagementNotifications() {
    int total = 0;
    bool cut = false;
    std::vector<platform::OneShotNotification> batch;
    if (reengagementConfig) {
        for (ReengagementNotification* n : reengagementConfig->GetValidNotifications()) {
            // Ids continue where the last entry stopped: after a first entry with a count of 3,
            // which takes IdOffset + 1 to + 3, the next one starts at IdOffset + 4.
            const int firstId = IdOffset + 1 + total;
            const engine::LocalDate first = n->Schedule();
            int count = n->RepeatCount();
            // Compares with the room left: at a total of 950, a count of 100 becomes 50, the total
            // reaches 1000 and the loop ends. A batch that is exactly full sets cut only when
            // another entry with a positive count follows.
            if (count > MaxScheduledNotifications - total) {
                count = MaxScheduledNotifications - total;
                cut = true;
            }
            for (int k = 0; k < count; ++k) {
                platform::OneShotNotification one;
                // Each repeat is computed from the first date, not from the previous repeat; k = 0
                // is the first occurrence itself.
                one.fireAt = ReengagementNotification::AddWallClock(first, k * n->RepeatInterval());
                one.title = n->Title();
                one.text = n->Body();
                one.id = firstId + k;
                one.badge = n->Badge();
                batch.push_back(std::move(one));
            }
            total += count;
            if (cut) break;
        }
    }
    if (cut)
        engine::Log::WarningF("Reengagement: more than {0} notifications asked for; only the first {0} are scheduled",
                              MaxScheduledNotifications);
    Package().ScheduleOneShots(batch);
    // This replaces the earlier count, so the previous batch must have been cancelled by now, as
    // resuming does. Otherwise a smaller total would leave the higher ids out of reach of the next
    // cancel.
    EncryptedPrefs::SaveEncryptedInt(ReengagementRemoteConfigKey, total);
    ShowLogFormat("Schedule and save {0} notifications in total.", total);
}

void ReengagementNotificationManager::HideAndCancelReengagementNotifications() {
    // A missing key reads as -1; the id loop then runs zero times, as it does for 0.
    int n = EncryptedPrefs::LoadEncryptedInt(ReengagementRemoteConfigKey, -1);
    if (n > MaxScheduledNotifications) {
        engine::Log::WarningF("Reengagement: the stored count {0} is more than is ever scheduled; {1} are cancelled", n,
                              MaxScheduledNotifications);
        n = MaxScheduledNotifications;
    }
    auto& package = Package();
    std::vector<int> ids;
    for (int id = IdOffset + 1; id <= IdOffset + n; ++id) {
        package.Hide(id);
        ids.push_back(id);
    }
    package.CancelOneShots(ids);
    // Removing the count makes a second call find no ids until the next scheduling stores a new
    // one.
    if (EncryptedPrefs::HasEncryptedKey(ReengagementRemoteConfigKey)) {
        EncryptedPrefs::DeleteEncryptedKey(ReengagementRemoteConfigKey);
        EncryptedPrefs::Save();
    }
}

bool ReengagementNotificationManager::DecodeDefaultReengagementRemoteConfigJson() {
    // The result is false both for text that is not a JSON object and for a list without an entry
    // that is valid at this moment.
    return ValidateReengagementRemoteConfig(ReengagementRemoteConfig::Parse(defaultReengagementRemoteConfigJson), true);
}

}  // namespace zk
