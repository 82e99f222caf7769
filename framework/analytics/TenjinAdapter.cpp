/*
 * Forwards a chosen few events to Tenjin, picked either by a list of keys or by event name. Tenjin
 * receives the event name and at most one value, the key's main parameter as text.
 */
#include "framework/analytics/AnalyticsAdapter.h"

#include "framework/analytics/AdapterValues.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/analytics/DefaultEventKeys.h"

namespace zk {

using namespace adapter_values;

TenjinAdapter::TenjinAdapter(const std::vector<const IEventKey*>& keys)
    : FilteredAnalyticsAdapter(std::vector<FilterPtr>{std::make_shared<EventKeyListFilter>(keys)}) {
}

std::unique_ptr<TenjinAdapter> TenjinAdapter::CreateDefault() {
    using E = DefaultEventKeys::EventName;
    return std::make_unique<TenjinAdapter>(std::vector<FilterPtr>{std::make_shared<EventNameFilter>(
        std::set<std::string>{E::PostBestScore, E::UnlockAchievement, E::ClearStageFirst})});
}

void TenjinAdapter::Send(const IEventKey& key, const Parameters& parameters) {
    auto& tenjin = AnalyticsServices::Instance().TenjinService();
    // Needed before the lookup below, since at() throws on an empty list whatever the index.
    if (parameters.empty()) {
        tenjin.SendEvent(key.EventName());
        return;
    }
    tenjin.SendEvent(key.EventName(),
                     TextOf(parameters.at(static_cast<size_t>(key.MainParamIndex()))));
}

}  // namespace zk
