/*
 * Simulates a notification package by appending each request to calls_ under mutex_, without
 * showing or scheduling anything. The query methods filter copies of that list. Initialisation
 * moves through two flags, initializing_ and initialized_, and CompleteInitialization finishes it
 * and raises the event.
 */
#include "platform/notifications/LocalNotifications.h"

namespace platform {

void RecordingNotifications::Initialize(const NotificationSettings& settings) {
    Call c;
    c.operation = "Initialize";
    c.settings = settings;
    Record(c);
    // Repeated calls are recorded but raise no second event.
    if (initialized_) return;
    initializing_ = true;
    if (initMode == InitMode::Immediate) CompleteInitialization();
}

// Returns false when no initialisation is under way. The flags change before the event, so a
// handler already sees IsInitialized as true.
bool RecordingNotifications::CompleteInitialization() {
    if (!initializing_) return false;
    initializing_ = false;
    initialized_ = true;
    OnInitialized.Raise();
    return true;
}

void RecordingNotifications::ScheduleOneShot(const OneShotNotification& n) {
    Call c;
    c.operation = "ScheduleOneShot";
    c.notification = n;
    Record(c);
}
void RecordingNotifications::Hide(int id) {
    Call c;
    c.operation = "Hide";
    c.id = id;
    Record(c);
}
void RecordingNotifications::Cancel(int id) {
    Call c;
    c.operation = "Cancel";
    c.id = id;
    Record(c);
}
void RecordingNotifications::EnablePush() { Record({"EnablePush", {}, 0, {}}); }

std::vector<RecordingNotifications::Call> RecordingNotifications::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}
std::vector<RecordingNotifications::Call> RecordingNotifications::Calls(const std::string& op) const {
    std::vector<Call> out;
    for (auto& c : Calls())
        if (c.operation == op) out.push_back(c);
    return out;
}
// Cancelled or replaced notifications stay in the result.
std::vector<OneShotNotification> RecordingNotifications::Scheduled() const {
    std::vector<OneShotNotification> out;
    for (auto& c : Calls("ScheduleOneShot")) out.push_back(c.notification);
    return out;
}
// Meant for Hide and Cancel; a scheduled notification's id is in Call::notification, so
// "ScheduleOneShot" yields zeros.
std::vector<int> RecordingNotifications::Ids(const std::string& op) const {
    std::vector<int> out;
    for (auto& c : Calls(op)) out.push_back(c.id);
    return out;
}
void RecordingNotifications::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}
void RecordingNotifications::Record(Call c) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(c));
}

}  // namespace platform
