/*
 * Sends an event to Firebase, giving each value the kind that its key declares. The event is
 * copied up front, then delivered at once if Firebase is initialised, or handed to a scheduler
 * that waits for the initialised flag. Both routes run the same closure, so an event looks the
 * same whether it waited or not.
 */
#include "framework/analytics/AnalyticsAdapter.h"

#include "engine/core/Log.h"
#include "framework/analytics/AdapterValues.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/SchedulingExtensions.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace zk {

using namespace adapter_values;

std::unique_ptr<FirebaseAnalyticsAdapter> FirebaseAnalyticsAdapter::CreateDefault() {
    return std::make_unique<FirebaseAnalyticsAdapter>(
        std::vector<FilterPtr>{std::make_shared<AllFilter>()});
}

void FirebaseAnalyticsAdapter::Send(const IEventKey& key, const Parameters& parameters) {
    // The key may not outlive the wait (factory keys), so the event is copied.
    struct Pending {
        std::string name;
        std::vector<std::string> names;
        std::vector<ParamType> types;
        Parameters values;
    };
    // Shared ownership lets the copies of the closure refer to one event instead of duplicating
    // its lists.
    auto event = std::make_shared<Pending>(
        Pending{key.EventName(), key.ParameterNames(), key.ParameterTypes(), parameters});
    auto deliver = [event] {
        std::vector<platform::FirebaseParameter> out;
        for (size_t i = 0; i < event->values.size(); ++i) {
            const ParamValue& v = event->values[i];
            if (!v) return;  // an absent text drops the event
            // The reference extends the life of the temporary string to the end of this pass. A
            // value beyond the names gets an empty name, and one beyond the types counts as Other.
            const std::string& n = i < event->names.size() ? event->names[i] : std::string();
            ParamType t = i < event->types.size() ? event->types[i] : ParamType::Other;
            switch (t) {
                case ParamType::Int32:
                case ParamType::Int64:
                case ParamType::Bool:
                    if (auto x = IntegerOf(v)) {
                        out.push_back({n, *x});
                        // Moves on to the next value; the break below instead leaves the switch
                        // for the text fallback, taken when the value does not convert to the
                        // declared kind.
                        continue;
                    }
                    break;
                case ParamType::Float:
                case ParamType::Double:
                    if (auto x = NumberOf(v)) {
                        out.push_back({n, *x});
                        continue;
                    }
                    break;
                default:
                    break;
            }
            out.push_back({n, TextOf(v)});
        }
        platform::AnalyticsSdks::Firebase().LogEvent(event->name, out);
    };
    auto& services = AnalyticsServices::Instance();
    if (services.IsFirebaseAnalyticsInited()) {
        deliver();
        return;
    }
    auto* host = ApplicationStatusDetector::Instance();
    // Without a host nothing can wait, so the event is dropped.
    if (!host) return;
    SchedulingExtensions::DoAfterFlagActivated(
        *host, [] { return AnalyticsServices::Instance().IsFirebaseAnalyticsInited(); },
        [deliver](bool ok) {
            // When the wait ends with ok false, the event is discarded.
            if (ok) engine::SafeCall("FirebaseAnalyticsAdapter", deliver);
        },
        InitializeWaitSeconds);
}

}  // namespace zk
