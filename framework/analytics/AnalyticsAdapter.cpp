#include "framework/analytics/AnalyticsAdapter.h"

#include <map>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/SchedulingExtensions.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace zk {

namespace {
// Integers in decimal, bool as "True"/"False", text unchanged, absent as "".
std::string TextOf(const ParamValue& v) { return v ? platform::TextOf(*v) : std::string(); }
// Numeric view of a value for the typed conversions; nothing for texts and absent values.
std::optional<double> NumberOf(const ParamValue& v) {
    if (!v) return std::nullopt;
    return std::visit(
        [](const auto& x) -> std::optional<double> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                return x ? 1.0 : 0.0;
            else if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(x);
            else
                return std::nullopt;
        },
        *v);
}
std::optional<int64_t> IntegerOf(const ParamValue& v) {
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<int32_t>(&*v)) return *i;
    if (auto* l = std::get_if<int64_t>(&*v)) return *l;
    if (auto* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
    return std::nullopt;
}
}  // namespace

// ---- log ----

bool LogAnalyticsAdapter::SendEventCore(const IEventKey& key, const Parameters& parameters) {
    std::string text = engine::Format("AnalyticsEvent:{0}", key.EventName());
    const auto& names = key.ParameterNames();
    for (size_t i = 0; i < parameters.size(); ++i)
        text += ", " + engine::Format("{0}={1}", i < names.size() ? names[i] : std::string("?"),
                                      TextOf(parameters[i]));
    engine::Log::Info(text);
    return true;
}

// ---- filtered ----

bool FilteredAnalyticsAdapter::SendEventCore(const IEventKey& key, const Parameters& parameters) {
    for (auto& f : filters) {
        if (f && f->IsTargetEventKey(key)) {
            Send(key, parameters);
            return true;
        }
    }
    return false;
}

// ---- Firebase ----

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
    auto event = std::make_shared<Pending>(
        Pending{key.EventName(), key.ParameterNames(), key.ParameterTypes(), parameters});
    auto deliver = [event] {
        std::vector<platform::FirebaseParameter> out;
        for (size_t i = 0; i < event->values.size(); ++i) {
            const ParamValue& v = event->values[i];
            if (!v) return;  // an absent text drops the event
            const std::string& n = i < event->names.size() ? event->names[i] : std::string();
            ParamType t = i < event->types.size() ? event->types[i] : ParamType::Other;
            switch (t) {
                case ParamType::Int32:
                case ParamType::Int64:
                case ParamType::Bool:
                    if (auto x = IntegerOf(v)) {
                        out.push_back({n, *x});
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
    if (!host) return;
    SchedulingExtensions::DoAfterFlagActivated(
        *host, [] { return AnalyticsServices::Instance().IsFirebaseAnalyticsInited(); },
        [deliver](bool ok) {
            if (ok) engine::SafeCall("FirebaseAnalyticsAdapter", deliver);
        },
        InitializeWaitSeconds);
}

// ---- Facebook ----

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
    for (size_t i = 0; i < parameters.size() && i < names.size(); ++i) {
        const ParamValue& v = parameters[i];
        auto pm = paramNames.find(names[i]);
        const std::string pname = pm == paramNames.end() ? names[i] : pm->second;
        if (!v) continue;
        if (auto* b = std::get_if<bool>(&*v))
            values[pname] = int32_t{*b ? 1 : 0};
        else
            values[pname] = *v;
        if (summed.count(names[i])) {
            if (auto* a = std::get_if<int32_t>(&*v))
                valueToSum = static_cast<float>(*a);
            else if (auto* f = std::get_if<float>(&*v))
                valueToSum = *f;
            else if (auto* l = std::get_if<int64_t>(&*v))
                valueToSum = static_cast<float>(*l);
        }
    }
    if (name == "fb_mobile_rate") values["fb_max_rating_value"] = int32_t{5};
    auto& fb = platform::AnalyticsSdks::Facebook();
    if (!values.empty())
        fb.LogAppEvent(name, valueToSum, values);
    else
        fb.LogAppEvent(name, std::nullopt, std::nullopt);
}

// ---- Tenjin ----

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
    if (parameters.empty()) {
        tenjin.SendEvent(key.EventName());
        return;
    }
    tenjin.SendEvent(key.EventName(),
                     TextOf(parameters.at(static_cast<size_t>(key.MainParamIndex()))));
}

// ---- engine analytics ----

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
    for (int i = 0; i < key.ParameterCount() && static_cast<size_t>(i) < parameters.size(); ++i)
        if (const ParamValue& v = parameters[static_cast<size_t>(i)])
            values[names[static_cast<size_t>(i)]] = *v;
    sdk.CustomEvent(key.EventName(), values);
}

// ---- manager ----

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

void AnalyticsManager::Activate(bool active) {
    auto& services = AnalyticsServices::Instance();
    for (auto& a : adapters) {
        if (dynamic_cast<TenjinAdapter*>(a.get()))
            services.InitTenjin(active);
        else if (dynamic_cast<FirebaseAnalyticsAdapter*>(a.get()))
            services.InitFirebaseAnalytics(active);
        else if (dynamic_cast<FacebookAnalyticsAdapter*>(a.get()))
            services.InitFacebookAnalytics();
        else if (dynamic_cast<LogAnalyticsAdapter*>(a.get()))
            engine::Log::Info("Initizalize AnalyticsServices.");
    }
    services.SetDeeplink();
}

bool AnalyticsManager::SendEventCore(const IEventKey& key, const Parameters& parameters) {
    bool any = false;
    for (auto& a : adapters) {
        try {
            any = a->SendEventCore(key, parameters) || any;
        } catch (const std::exception& e) {
            engine::Log::WarningF("Fail to send event:{0} @ {1}", key.EventName(), a->TypeName());
            engine::Log::Warning(e.what());
        } catch (...) {
            engine::Log::WarningF("Fail to send event:{0} @ {1}", key.EventName(), a->TypeName());
        }
    }
    return any;
}

}  // namespace zk
