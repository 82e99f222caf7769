/*
 * Forwards events to the engine's analytics SDK, turning positional values into a map by parameter
 * name. CreateDefault lets every event through.
 */
#include "framework/analytics/AnalyticsAdapter.h"

#include "framework/analytics/AdapterValues.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace zk {

using namespace adapter_values;

std::unique_ptr<EngineAnalyticsAdapter> EngineAnalyticsAdapter::CreateDefault() {
    return std::make_unique<EngineAnalyticsAdapter>(
        std::vector<FilterPtr>{std::make_shared<AllFilter>()});
}

void EngineAnalyticsAdapter::Send(const IEventKey& key, const Parameters& parameters) {
    auto& sdk = platform::AnalyticsSdks::EngineAnalytics();
    if (parameters.empty()) {
        sdk.CustomEvent(key.EventName());
        return;
    }
    std::map<std::string, platform::AnalyticsValue> values;
    const auto& names = key.ParameterNames();
    // Stops at the shorter of the declared names and the given values. A missing value is left out
    // of the map, so its name is not sent at all.
    for (int i = 0; i < key.ParameterCount() && static_cast<size_t>(i) < parameters.size(); ++i)
        if (const ParamValue& v = parameters[static_cast<size_t>(i)])
            values[names[static_cast<size_t>(i)]] = *v;
    sdk.CustomEvent(key.EventName(), values);
}

}  // namespace zk
