#pragma once
// Analytics dispatch: senders hand a key and typed values to AnalyticsManager::Instance(),
// which forwards them to one adapter per service; each adapter's filters decide whether
// its service receives the event.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Format.h"
#include "framework/analytics/EventKey.h"
#include "framework/analytics/EventKeyFilter.h"
#include "platform/analytics/AnalyticsCall.h"

namespace zk {

// One parameter value with its runtime type, as the SDKs take it; nothing is an absent value.
using ParamValue = std::optional<platform::AnalyticsValue>;
using Parameters = std::vector<ParamValue>;

// A value of a type without its own parameter kind travels as its text form.
template <class T>
ParamValue ToParamValue(const T& v) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                  std::is_same_v<T, float> || std::is_same_v<T, double>)
        return platform::AnalyticsValue(v);
    else
        return platform::AnalyticsValue(engine::Format("{0}", v));
}

class IAdapter {
public:
    virtual ~IAdapter() = default;
};

class AnalyticsAdapter : public IAdapter {
public:
    // One value per parameter, of the key's types; the values go out in the key's order.
    template <class... Ts>
    bool SendEvent(const EventKey<Ts...>& key, const std::type_identity_t<Ts>&... values) {
        Parameters p;
        p.reserve(sizeof...(Ts));
        (p.push_back(ToParamValue(values)), ...);
        return SendEventCore(key, p);
    }
    // The untyped delivery every adapter implements; true when the event went out.
    virtual bool SendEventCore(const IEventKey& key, const Parameters& parameters) = 0;
    virtual std::string TypeName() const = 0;
};

// Writes every event to the log: "AnalyticsEvent:<name>, <param>=<value>, ...".
class LogAnalyticsAdapter final : public AnalyticsAdapter {
public:
    bool SendEventCore(const IEventKey& key, const Parameters& parameters) override;
    std::string TypeName() const override { return "LogAnalyticsAdapter"; }
};

class FilteredAnalyticsAdapter : public AnalyticsAdapter {
public:
    FilteredAnalyticsAdapter() = default;
    explicit FilteredAnalyticsAdapter(std::vector<FilterPtr> filters)
        : filters(std::move(filters)) {}
    template <class... F>
    void AddFilter(F... f) {
        (filters.push_back(FilterPtr(std::move(f))), ...);
    }
    // The first accepting filter sends once; without an accepting filter nothing is sent.
    bool SendEventCore(const IEventKey& key, const Parameters& parameters) override;

protected:
    virtual void Send(const IEventKey& key, const Parameters& parameters) = 0;

private:
    std::vector<FilterPtr> filters;
};

class FirebaseAnalyticsAdapter final : public FilteredAnalyticsAdapter {
public:
    using FilteredAnalyticsAdapter::FilteredAnalyticsAdapter;
    static constexpr float InitializeWaitSeconds = 30.0f;
    static std::unique_ptr<FirebaseAnalyticsAdapter> CreateDefault();
    std::string TypeName() const override { return "FirebaseAnalyticsAdapter"; }

protected:
    // Waits (once per frame, up to 30 s) for Firebase to be initialised; a wait that runs
    // out drops the event.
    void Send(const IEventKey& key, const Parameters& parameters) override;
};

class FacebookAnalyticsAdapter final : public FilteredAnalyticsAdapter {
public:
    using FilteredAnalyticsAdapter::FilteredAnalyticsAdapter;
    static std::unique_ptr<FacebookAnalyticsAdapter> CreateDefault();
    std::string TypeName() const override { return "FacebookAnalyticsAdapter"; }

protected:
    void Send(const IEventKey& key, const Parameters& parameters) override;
};

class TenjinAdapter final : public FilteredAnalyticsAdapter {
public:
    using FilteredAnalyticsAdapter::FilteredAnalyticsAdapter;
    // Sends only these keys (by identity).
    explicit TenjinAdapter(const std::vector<const IEventKey*>& keys);
    // Accepts "post_best_score", the unlock-achievement event and "stage_first_end".
    static std::unique_ptr<TenjinAdapter> CreateDefault();
    std::string TypeName() const override { return "TenjinAdapter"; }

protected:
    void Send(const IEventKey& key, const Parameters& parameters) override;
};

class EngineAnalyticsAdapter final : public FilteredAnalyticsAdapter {
public:
    using FilteredAnalyticsAdapter::FilteredAnalyticsAdapter;
    static std::unique_ptr<EngineAnalyticsAdapter> CreateDefault();
    std::string TypeName() const override { return "EngineAnalyticsAdapter"; }

protected:
    void Send(const IEventKey& key, const Parameters& parameters) override;
};

// "name, param=value, ...": an event as the logs and tools show it.
std::string DescribeEvent(const IEventKey& key, const Parameters& parameters);

class AnalyticsManager final : public AnalyticsAdapter {
public:
    // Made on first use: development builds log and send to Firebase; release builds log and
    // send to Tenjin, Firebase, Facebook and the engine's analytics.
    static AnalyticsManager& Instance();
    // The manager if one was made; never makes one.
    static AnalyticsManager* FindInstance();
    // A manager over the given adapters (anything that is not an AnalyticsAdapter is ignored).
    explicit AnalyticsManager(std::vector<std::unique_ptr<IAdapter>> adapters);

    // Starts each adapter's service, then asks for the deferred deep link. Events held while
    // the player was asked are sent when `active`, else dropped; without consent events
    // reach only the log.
    void Activate(bool active);
    // The player is being asked: until Activate, events reach only the log and are kept.
    void HoldUntilActivated();
    static constexpr size_t HeldCapacity = 256;
    size_t HeldCount() const { return held.size(); }
    // Events for a service whose SDK has been started but has not answered yet (Facebook's
    // Init) wait for it, at most HeldCapacity of them; its answer sends them.
    size_t WaitingCount() const { return waiting.size(); }
    void SendWaitingEvents();
    // Activates on the consent flow's decision. Subscribes once per process state.
    static void FollowConsent();
    // Every adapter in order; one that throws is logged and skipped.
    bool SendEventCore(const IEventKey& key, const Parameters& parameters) override;
    std::string TypeName() const override { return "AnalyticsManager"; }
    const std::vector<std::unique_ptr<AnalyticsAdapter>>& Adapters() const { return adapters; }
    // The last events at least one service took, oldest first ("name, param=value, ..."),
    // for development tools.
    static constexpr size_t RecentCapacity = 20;
    std::vector<std::string> RecentEvents() const;

private:
    void AddAdapter(std::unique_ptr<IAdapter> adapter);
    void RemoveAdapter(const IAdapter* adapter);
    bool SendToAdapters(const IEventKey& key, const Parameters& parameters, bool logOnly);
    std::vector<std::unique_ptr<AnalyticsAdapter>> adapters;
    enum class Gate { Open, Holding, Refused };
    Gate gate = Gate::Open;
    // Keys are the program's own constants, which outlive the manager.
    std::vector<std::pair<const IEventKey*, Parameters>> held;
    std::vector<std::pair<const IEventKey*, Parameters>> waiting;
    mutable std::mutex recentMutex;
    std::deque<std::string> recent;
};

}  // namespace zk
