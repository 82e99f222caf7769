#pragma once
// One re-engagement notification as authored in the configuration JSON, and the schedule it
// describes: after a delay, or at a time of day (after the delay's date), repeated at an
// interval a number of times. Dates are local wall-clock date-times: "19:00" stays 19:00
// on the clock across a daylight-saving change, and so does a "1d" repeat.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Reflection.h"

namespace zk {

enum class NotificationType : int32_t { Undefined = -1, Delayed = 0, Timed = 1 };

class ReengagementNotification {
public:
    // Also the most a count may ask for: a larger one is cut to it (with a warning), so a
    // served "1sx300000" cannot make the game schedule (and store) hundreds of thousands.
    static constexpr int MaxRepeatCount = 100;
    static constexpr const char* DefaultBody = "Tap to play!";

    // Authored members; missing ones read as empty or 0.
    std::string title;
    std::string body;    // required: not blank
    int badge = 0;
    std::string delay;   // a duration text ("1d", "30 min"); empty: zero
    std::string time;    // a time of day "hh:mm[:ss]"; empty for a delayed notification
    std::string repeat;  // "<interval>x<count>" ("1dx3"); "<interval>" alone repeats 100 times,
                         // and no count repeats more than that

    static void Reflect(engine::TypeTable<ReengagementNotification>& t) {
        t.Field("title", &ReengagementNotification::title);
        t.Field("body", &ReengagementNotification::body);
        t.Field("badge", &ReengagementNotification::badge);
        t.Field("delay", &ReengagementNotification::delay);
        t.Field("time", &ReengagementNotification::time);
        t.Field("repeat", &ReengagementNotification::repeat);
    }

    // Parses and checks the members once (warnings name what does not parse) and
    // remembers the answer.
    bool Validate();
    // Valid, and its first occurrence lies after the current local time.
    bool IsValid();

    // The title, or the body when there is no title.
    std::string Title() const { return title.empty() ? body : title; }
    // The body, or "Tap to play!" when there is no title (the body is then the title).
    std::string Body() const { return title.empty() ? DefaultBody : body; }
    int Badge() const { return badge; }
    // The first occurrence, from now; the minimum date when undefined.
    engine::LocalDate Schedule();
    std::chrono::milliseconds RepeatInterval() const { return repeatInterval_; }
    int RepeatCount() const { return repeatCount_; }
    NotificationType Type() const { return type_; }

    // Wall-clock arithmetic on local date-times, by calendar fields (no time zone).
    static engine::LocalDate AddWallClock(const engine::LocalDate& d, std::chrono::milliseconds span);
    static bool Before(const engine::LocalDate& a, const engine::LocalDate& b);
    // "hh:mm" or "hh:mm:ss" with hours 0 to 23: the time since midnight.
    static bool ParseTimeOfDay(const std::string& text, std::chrono::milliseconds& out);

private:
    bool ValidateBody();
    bool ValidateSchedule();
    bool ValidateRepeat();

    std::chrono::milliseconds delay_{0}, time_{0}, repeatInterval_{0};
    int repeatCount_ = 1;
    NotificationType type_ = NotificationType::Undefined;
    bool isValid = false, isValidated = false;
};

}  // namespace zk
