/*
 * Carries analytics events from senders to the adapters, with a consent gate deciding how far each
 * event gets. SendEvent ends in AnalyticsManager::SendEventCore, which passes the event on, keeps
 * it while the player is being asked, or lets just the log have it after a refusal. Activate sets
 * the gate, starts the services in adapter order and then replays or drops what was kept. Events
 * that arrive while Facebook is still starting sit in a second queue, which SendWaitingEvents
 * empties once the SDK has answered.
 */
#include "framework/analytics/AnalyticsAdapter.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"
#include "framework/analytics/AdapterValues.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/consent/ConsentEvents.h"
#include "framework/core/ApplicationStatusDetector.h"

namespace zk {

using namespace adapter_values;

// ---- log ----

std::string DescribeEvent(const IEventKey& key, const Parameters& parameters) {
    std::string text = key.EventName();
    const auto& names = key.ParameterNames();
    // The values drive the loop, so a value beyond the key's names still shows, under "?". A key
    // "end" with the single name "stage" and the values 3 and true gives "end, stage=3, ?=True".
    for (size_t i = 0; i < parameters.size(); ++i)
        text += ", " + engine::Format("{0}={1}", i < names.size() ? names[i] : std::string("?"),
                                      TextOf(parameters[i]));
    return text;
}

bool LogAnalyticsAdapter::SendEventCore(const IEventKey& key, const Parameters& parameters) {
    engine::Log::Info("AnalyticsEvent:" + DescribeEvent(key, parameters));
    return true;
}

// ---- filtered ----

bool FilteredAnalyticsAdapter::SendEventCore(const IEventKey& key, const Parameters& parameters) {
    // Stopping at the first match keeps two accepting filters from sending the event twice. Send
    // returns nothing, so true means the event was handed to it, not that it arrived. Null filters
    // are skipped.
    for (auto& f : filters) {
        if (f && f->IsTargetEventKey(key)) {
            Send(key, parameters);
            return true;
        }
    }
    return false;
}

// ---- manager ----

AnalyticsManager* AnalyticsManager::FindInstance() { return engine::ProcessInstance<AnalyticsManager>::Find(); }

AnalyticsManager& AnalyticsManager::Instance() {
    return engine::ProcessInstance<AnalyticsManager>::Get([] {
        std::vector<std::unique_ptr<IAdapter>> list;
        list.push_back(std::make_unique<LogAnalyticsAdapter>());
        if (engine::Application::isDevelopmentBuild()) {
            list.push_back(FirebaseAnalyticsAdapter::CreateDefault());
        } else {
            list.push_back(TenjinAdapter::CreateDefault());
            list.push_back(FirebaseAnalyticsAdapter::CreateDefault());
            list.push_back(FacebookAnalyticsAdapter::CreateDefault());
            list.push_back(EngineAnalyticsAdapter::CreateDefault());
        }
        return std::make_unique<AnalyticsManager>(std::move(list));
    });
}

AnalyticsManager::AnalyticsManager(std::vector<std::unique_ptr<IAdapter>> list) {
    for (auto& a : list) AddAdapter(std::move(a));
}

void AnalyticsManager::AddAdapter(std::unique_ptr<IAdapter> adapter) {
    // Ownership moves only after the cast succeeds. Otherwise the parameter still owns the object
    // and destroys it on return; a null pointer fails the cast too, so the list holds no nulls.
    if (auto* a = dynamic_cast<AnalyticsAdapter*>(adapter.get())) {
        adapter.release();
        adapters.emplace_back(a);
    }
}

void AnalyticsManager::RemoveAdapter(const IAdapter* adapter) {
    std::erase_if(adapters, [adapter](const std::unique_ptr<AnalyticsAdapter>& a) {
        return static_cast<const IAdapter*>(a.get()) == adapter;
    });
}

void AnalyticsManager::FollowConsent() {
    ConsentEvents& events = ConsentEvents::Get();
    if (!events.FirstFollow("AnalyticsManager")) return;
    // The handlers look the manager up when the event fires instead of capturing it, so they hold
    // no pointer that could go stale.
    events.asking.Subscribe([] { Instance().HoldUntilActivated(); });
    events.decided.Subscribe([](bool allowed) { Instance().Activate(allowed); });
}

void AnalyticsManager::HoldUntilActivated() { gate = Gate::Holding; }

void AnalyticsManager::Activate(bool active) {
    // Read before the gate is overwritten, since the replay below depends on the old state.
    const bool wasHolding = gate == Gate::Holding;
    gate = active ? Gate::Open : Gate::Refused;
    auto& services = AnalyticsServices::Instance();
    for (auto& a : adapters) {
        if (dynamic_cast<TenjinAdapter*>(a.get()))
            services.InitTenjin(active);
        else if (dynamic_cast<FirebaseAnalyticsAdapter*>(a.get()))
            services.InitFirebaseAnalytics(active);
        else if (dynamic_cast<FacebookAnalyticsAdapter*>(a.get()))
            services.InitFacebookAnalytics();
        else if (dynamic_cast<EngineAnalyticsAdapter*>(a.get()))
            services.InitEngineAnalytics(active);
        else if (dynamic_cast<LogAnalyticsAdapter*>(a.get()))
            engine::Log::Info("Initizalize AnalyticsServices.");
    }
    // Has to follow the loop, which is what starts Tenjin and Firebase; the deep link request
    // needs both.
    services.SetDeeplink();
    if (!wasHolding) return;
    // Moved out first, so the loop below walks a list that no send can change. clear() then gives
    // the moved-from member a definite empty state.
    auto events = std::move(held);
    held.clear();
    if (!active) {
        if (!events.empty())
            engine::Log::InfoF("Analytics: {0} events from before the consent answer are dropped", events.size());
        return;
    }
    for (auto& [key, parameters] : events) SendToAdapters(*key, parameters, false);
}

bool AnalyticsManager::SendEventCore(const IEventKey& key, const Parameters& parameters) {
    if (gate == Gate::Holding) {
        // Kept for the services until the answer; the oldest go first when it takes long.
        if (held.size() >= HeldCapacity) held.erase(held.begin());
        // The key is kept by address and the values are copied, so the caller's Parameters may go
        // away. With 256 events held, the next one pushes out the first.
        held.emplace_back(&key, parameters);
        SendToAdapters(key, parameters, true);
        return true;
    }
    return SendToAdapters(key, parameters, gate == Gate::Refused);
}

namespace {
// One adapter; one that throws is logged and counts as not sent.
bool SendToAdapter(AnalyticsAdapter& a, const IEventKey& key, const Parameters& parameters) {
    // An exception ends here, so the caller's loop goes on to the next adapter. The catch-all
    // covers throws not derived from std::exception, which carry no message to log.
    try {
        return a.SendEventCore(key, parameters);
    } catch (const std::exception& e) {
        engine::Log::WarningF("Fail to send event:{0} @ {1}", key.EventName(), a.TypeName());
        engine::Log::Warning(e.what());
    } catch (...) {
        engine::Log::WarningF("Fail to send event:{0} @ {1}", key.EventName(), a.TypeName());
    }
    return false;
}
}  // namespace

void AnalyticsManager::SendWaitingEvents() {
    if (AnalyticsServices::Instance().IsFacebookAnalyticsIniting()) return;
    auto events = std::move(waiting);
    waiting.clear();
    // Checked after the queue is emptied, so events still waiting at a refusal are dropped rather
    // than kept for a later consent.
    if (gate != Gate::Open) return;  // consent was withdrawn meanwhile
    // The other adapters were offered these events when they were first sent, so just Facebook is
    // served here.
    for (auto& [key, parameters] : events)
        for (auto& a : adapters)
            if (dynamic_cast<FacebookAnalyticsAdapter*>(a.get())) SendToAdapter(*a, *key, parameters);
}

bool AnalyticsManager::SendToAdapters(const IEventKey& key, const Parameters& parameters, bool logOnly) {
    bool any = false;
    const bool facebookWaits = !logOnly && AnalyticsServices::Instance().IsFacebookAnalyticsIniting();
    for (auto& a : adapters) {
        if (logOnly && !dynamic_cast<LogAnalyticsAdapter*>(a.get())) continue;
        if (facebookWaits && dynamic_cast<FacebookAnalyticsAdapter*>(a.get())) {
            if (waiting.size() >= HeldCapacity) waiting.erase(waiting.begin());
            waiting.emplace_back(&key, parameters);
            // A queued event counts as taken, like a held one in SendEventCore.
            any = true;
            continue;
        }
        // The call must stay left of ||: with the operands swapped, the first success would
        // short-circuit the calls to the adapters after it.
        any = SendToAdapter(*a, key, parameters) || any;
    }
    // LogAnalyticsAdapter returns true, so an event it writes is listed here even while the gate
    // blocks the services. The 21st entry pushes out the oldest. The mutex guards recent alone.
    if (any) {
        std::lock_guard<std::mutex> lock(recentMutex);
        recent.push_back(DescribeEvent(key, parameters));
        if (recent.size() > RecentCapacity) recent.pop_front();
    }
    return any;
}

std::vector<std::string> AnalyticsManager::RecentEvents() const {
    std::lock_guard<std::mutex> lock(recentMutex);
    // The copy is built before the lock is released, so the caller gets a snapshot that later
    // sends don't touch.
    return {recent.begin(), recent.end()};
}

}  // namespace zk
