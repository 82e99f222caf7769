/*
 * Records each call made to it instead of showing anything, so that the calls can be read back
 * afterwards. The operations append to one list under mutex_, and the queries filter copies of it.
 * Initialisation is a small state machine: Initialize opens it and CompleteInitialization closes
 * it, at once or later.
 */
#include "platform/notifications/LocalNotifications.h"

namespace platform {

void SimulatedNotifications::Initialize(const NotificationSettings& settings) {
    Call c;
    c.operation = "Initialize";
    c.settings = settings;
    Record(c);
    // A repeated call is still recorded, but raises no second event.
    if (initialized_) return;
    initializing_ = true;
    if (initMode == InitMode::Immediate) CompleteInitialization();
}

bool SimulatedNotifications::CompleteInitialization() {
    // False when no initialisation is under way. The flags change before the event, so a handler
    // already sees IsInitialized as true.
    if (!initializing_) return false;
    initializing_ = false;
    initialized_ = true;
    OnInitialized.Raise();
    return true;
}

void SimulatedNotifications::ScheduleOneShot(const OneShotNotification& n) {
    Call c;
    c.operation = "ScheduleOneShot";
    c.notification = n;
    Record(c);
}
void SimulatedNotifications::Hide(int id) {
    Call c;
    c.operation = "Hide";
    c.id = id;
    Record(c);
}
void SimulatedNotifications::Cancel(int id) {
    Call c;
    c.operation = "Cancel";
    c.id = id;
    Record(c);
}
void SimulatedNotifications::EnablePush() { Record({"EnablePush", {}, 0, {}}); }

std::vector<SimulatedNotifications::Call> SimulatedNotifications::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}
std::vector<SimulatedNotifications::Call> SimulatedNotifications::Calls(const std::string& op) const {
    std::vector<Call> out;
    // Works on the copy Calls() returns, so the lock is not held here.
    for (auto& c : Calls())
        if (c.operation == op) out.push_back(c);
    return out;
}
std::vector<OneShotNotification> SimulatedNotifications::Scheduled() const {
    std::vector<OneShotNotification> out;
    for (auto& c : Calls("ScheduleOneShot")) out.push_back(c.notification);
    return out;
}
std::vector<int> SimulatedNotifications::Ids(const std::string& op) const {
    std::vector<int> out;
    for (auto& c : Calls(op)) out.push_back(c.id);
    return out;
}
// Forgets the calls only; the initialisation state stays.
void SimulatedNotifications::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}
void SimulatedNotifications::Record(Call c) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(c));
}

}  // namespace platform
