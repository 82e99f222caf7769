#pragma once
// The phone's local-notification package as the framework uses it: whether notifications
// are allowed, initialisation (with an "initialised" event), one-shot notifications at a
// local date-time with title, text, id and badge, hiding and cancelling by id, and the
// switch for push notifications. Scheduled notifications outlive the app's suspension.
//
// Implemented here: DesktopNotifications (DesktopNotifications.h), which keeps the schedule
// in a file in the data folder; and SimulatedNotifications, the simulation tests install
// through NotificationsSdks.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Event.h"

namespace platform {

struct NotificationSettings {
    bool handleReceivedNotifications = true;
    int firstId = 0;
    bool incrementalIds = false;
};

struct OneShotNotification {
    engine::LocalDate fireAt;  // local wall-clock date-time
    std::string title;
    std::string text;
    int id = 0;
    int badge = 0;
    bool operator==(const OneShotNotification&) const = default;
};

class ILocalNotifications {
public:
    virtual ~ILocalNotifications() = default;
    virtual bool IsAllowed() = 0;
    virtual bool IsInitialized() = 0;
    // Raised once, when initialisation ends (maybe later than Initialize returns).
    engine::Event<> OnInitialized;
    virtual void Initialize(const NotificationSettings& settings) = 0;
    // A notification with the id of an earlier one replaces it.
    virtual void ScheduleOneShot(const OneShotNotification& notification) = 0;
    // Removes a shown notification from view.
    virtual void Hide(int id) = 0;
    // Forgets a scheduled notification.
    virtual void Cancel(int id) = 0;
    // Several at once, the same as one call each in turn; a package that keeps its schedule
    // in a file writes it once for all of them.
    virtual void ScheduleOneShots(const std::vector<OneShotNotification>& batch) {
        for (const auto& n : batch) ScheduleOneShot(n);
    }
    virtual void CancelOneShots(const std::vector<int>& ids) {
        for (int id : ids) Cancel(id);
    }
    virtual void EnablePush() = 0;
};

// Keeps every call. Initialisation ends at once, or, with Manual, when
// CompleteInitialization is called.
class SimulatedNotifications final : public ILocalNotifications {
public:
    enum class InitMode { Immediate, Manual };
    struct Call {
        std::string operation;  // "Initialize", "ScheduleOneShot", "Hide", "Cancel", "EnablePush"
        OneShotNotification notification;  // ScheduleOneShot
        int id = 0;                        // Hide, Cancel
        NotificationSettings settings;     // Initialize
    };

    bool allowed = true;
    InitMode initMode = InitMode::Immediate;

    bool IsAllowed() override { return allowed; }
    bool IsInitialized() override { return initialized_; }
    void Initialize(const NotificationSettings& settings) override;
    void ScheduleOneShot(const OneShotNotification& notification) override;
    void Hide(int id) override;
    void Cancel(int id) override;
    void EnablePush() override;

    bool CompleteInitialization();
    std::vector<Call> Calls() const;
    std::vector<Call> Calls(const std::string& operation) const;
    std::vector<OneShotNotification> Scheduled() const;  // in scheduling order
    std::vector<int> Ids(const std::string& operation) const;
    void Clear();

private:
    void Record(Call c);
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    bool initialized_ = false;
    bool initializing_ = false;
};

}  // namespace platform
