#pragma once
// The desktop's local notifications. The schedule lives in "<data folder>/notifications.json"
// (replaced atomically on every change), so it outlives the game: at the next launch,
// Initialize logs each notification that fell due while the game was closed and drops it.
// While the game runs, a worker thread wakes when the next one falls due and shows it as a
// desktop notification through libnotify when a notification service answers, or logs it
// when none does. Push notifications do not exist here: EnablePush logs that.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Shutdown.h"
#include "platform/notifications/LocalNotifications.h"

namespace platform {

class DesktopNotifications final : public ILocalNotifications {
public:
    static constexpr const char* FileName = "notifications.json";
    // Puts one notification on screen; false when no notification service answers.
    using Shower = std::function<bool(const std::string& title, const std::string& text)>;
    struct Options {
        bool startWorker = true;  // tests deliver by hand (DeliverDue) on a fake clock
        Shower show;              // default: ShowWithLibnotify
    };

    DesktopNotifications() : DesktopNotifications(Options{}) {}
    explicit DesktopNotifications(Options options);
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    bool IsAllowed() override { return true; }
    bool IsInitialized() override;
    void Initialize(const NotificationSettings& settings) override;
    void ScheduleOneShot(const OneShotNotification& notification) override;
    void Hide(int id) override;
    void Cancel(int id) override;
    void ScheduleOneShots(const std::vector<OneShotNotification>& batch) override;
    void CancelOneShots(const std::vector<int>& ids) override;
    void EnablePush() override;

    // Shows (or logs) every notification due by now and drops it; returns how many.
    int DeliverDue();
    std::vector<OneShotNotification> Pending() const;
    static std::filesystem::path FilePath();
    static bool ShowWithLibnotify(const std::string& title, const std::string& text);
    // The text as a notification service that renders markup must get it: &, <, >, " and '
    // as entities, so a served title or body shows as written and cannot add links or load
    // images. Services without markup get the text unchanged (they would show entities).
    static std::string EscapeMarkup(const std::string& text);

private:
    void Load();         // mutex_ held
    void Save() const;   // mutex_ held
    void Work();
    // Ends the worker for good; the schedule stays on disk for the next launch.
    void StopWorker();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool stop_ = false, changed_ = false, loaded_ = false, initialized_ = false;
    std::vector<OneShotNotification> pending_;
    std::mutex joinMutex_;  // the destructor and the shutdown sequence may both end the worker
    // Last: destroyed first, while what StopWorker uses is still there.
    engine::Shutdown::Hook shutdown_{engine::ShutdownStage::Services, "notification worker",
                                     [this] { StopWorker(); }};
};

}  // namespace platform
