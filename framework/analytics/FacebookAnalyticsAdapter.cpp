/*
 * Translates an analytics event into a Facebook app event and logs it at once. The event name and
 * the parameter names go through translation tables and pass unchanged when a table has no entry.
 * Values pair with names by position, and the score may also supply the separate sum that Facebook
 * takes beside the parameters.
 */
#include "framework/analytics/AnalyticsAdapter.h"

#include <map>
#include <set>

#include "framework/analytics/AdapterValues.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace zk {

using namespace adapter_values;

std::unique_ptr<FacebookAnalyticsAdapter> FacebookAnalyticsAdapter::CreateDefault() {
    return std::make_unique<FacebookAnalyticsAdapter>(
        std::vector<FilterPtr>{std::make_shared<AllFilter>()});
}

void FacebookAnalyticsAdapter::Send(const IEventKey& key, const Parameters& parameters) {
    using E = DefaultEventKeys::EventName;
    using P = DefaultEventKeys::ParameterName;
    static const std::map<std::string, std::string> eventNames = {
        {E::ClearStageFirst, "fb_mobile_level_achieved"},
        {E::PostRateScore, "fb_mobile_rate"},
        {E::UnlockAchievement, "fb_mobile_achievement_unlocked"},
        {E::CompleteTutorial, "fb_mobile_tutorial_completion"},
    };
    // Two names map to fb_content_id, so an event carrying both keeps the value that comes later
    // in its list.
    static const std::map<std::string, std::string> paramNames = {
        {P::StageName, "fb_level"},
        {P::SkinId, "fb_content_id"},
        {P::AchievementId, "fb_content_id"},
        {P::Success, "fb_success"},
    };
    static const std::set<std::string> summed = {P::Score};

    auto mapped = eventNames.find(key.EventName());
    const std::string name = mapped == eventNames.end() ? key.EventName() : mapped->second;
    std::map<std::string, platform::AnalyticsValue> values;
    std::optional<float> valueToSum;
    const auto& names = key.ParameterNames();
    // Stops at the shorter list, so a value without a name is not sent.
    for (size_t i = 0; i < parameters.size() && i < names.size(); ++i) {
        const ParamValue& v = parameters[i];
        auto pm = paramNames.find(names[i]);
        const std::string pname = pm == paramNames.end() ? names[i] : pm->second;
        // An absent value costs only its own entry; the rest of the event still goes out.
        if (!v) continue;
        if (auto* b = std::get_if<bool>(&*v))
            values[pname] = int32_t{*b ? 1 : 0};
        else
            values[pname] = *v;
        // Looked up by the name before translation. An int32 score of 120 is sent as a parameter
        // and also gives a sum of 120.0; other held types leave the sum unset.
        if (summed.count(names[i])) {
            if (auto* a = std::get_if<int32_t>(&*v))
                valueToSum = static_cast<float>(*a);
            else if (auto* f = std::get_if<float>(&*v))
                valueToSum = *f;
            else if (auto* l = std::get_if<int64_t>(&*v))
                valueToSum = static_cast<float>(*l);
        }
    }
    // Runs after the loop, so it replaces a same-named value and makes a rating event without
    // parameters non-empty.
    if (name == "fb_mobile_rate") values["fb_max_rating_value"] = int32_t{5};
    auto& fb = platform::AnalyticsSdks::Facebook();
    // No sum is lost in the other branch, because the loop sets one only after storing a value.
    if (!values.empty())
        fb.LogAppEvent(name, valueToSum, values);
    else
        fb.LogAppEvent(name, std::nullopt, std::nullopt);
}

}  // namespace zk
