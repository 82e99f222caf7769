#include "framework/remoteconfig/RemoteConfigManager.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/consent/ConsentEvents.h"
#include "framework/consent/SensitiveResion.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/MainThreadActionContainer.h"
#include "framework/core/SchedulingExtensions.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace zk {

// A new manager copies this and DefaultTimeout into its authored members, so both must be
// initialized before the first manager is constructed.
const SerializableTimeSpan RemoteConfigManager::DefaultCacheExpiration = SerializableTimeSpan::CreateFromTotalHours(12);
const SerializableTimeSpan RemoteConfigManager::DefaultTimeout = SerializableTimeSpan::CreateFromTotalSeconds(30);

namespace {

platform::IRemoteConfig& Service() { return platform::RemoteConfigSdks::RemoteConfig(); }



std::string AgeText(std::chrono::milliseconds age) {
    SerializableTimeSpan span(age);
    span.ConvertToProperTimeUnit();
    return span.ToString();
}

}  // namespace

const char* ToString(RemoteConfigManager::Error e) {
    switch (e) {
        case RemoteConfigManager::Error::None: return "None";
        case RemoteConfigManager::Error::Timeout: return "Timeout";
        case RemoteConfigManager::Error::Canceled: return "Canceled";
        case RemoteConfigManager::Error::Faulted: return "Faulted";
        case RemoteConfigManager::Error::SensitiveRegion: return "SensitiveRegion";
    }
    // Reached only by a value outside the enum, which then reads as a fault.
    return "Faulted";
}

// One fetch request: its callback, its deadline on the unpaused clock, and whether it has
// reported. Only the main thread reads or writes it.
struct RemoteConfigManager::Request {
    Fetched fetched;
    // False when the timeout was zero or negative: the request then waits without a limit and
    // deadline is not read.
    bool limited = false;
    // In seconds of realtimeSinceStartup, counted from the call to Fetch and not from the start of
    // the download.
    double deadline = 0;
    // Set when an answer is accepted or a timeout is queued; the side that finds it already set
    // must not report.
    bool done = false;
};

// The strings are the names the authored values are stored under, so renaming one here without
// changing the settings asset loses its authored value.
void RemoteConfigManager::Reflect(engine::TypeTable<RemoteConfigManager>& t) {
    t.Field("cacheExpiration", &RemoteConfigManager::cacheExpiration);
    t.Field("timeout", &RemoteConfigManager::timeout);
    t.Field("isABTesting", &RemoteConfigManager::isABTesting);
    t.Field("usesInGoogleSensitiveRegion", &RemoteConfigManager::usesInGoogleSensitiveRegion);
    t.Field("configUrl", &RemoteConfigManager::configUrl);
}

RemoteConfigManager::RemoteConfigManager() {
    onFetchedForABTest.Subscribe([](Error) {});
}

RemoteConfigManager::~RemoteConfigManager() = default;


void RemoteConfigManager::Init() {
    if (IsInitialized()) return;
    SetIsInitialized(true);
    fetchStateForABTest = FetchStateForABTest::Idle;
    platform::RemoteConfigSdks::SetAddress(configUrl);
    SetForDebug();
    if (auto* detector = ApplicationStatusDetector::Instance()) {
        quit = detector->OnQuit.Connect(life.Guard([this] { ActivateFetched(); }));
    }
}

void RemoteConfigManager::SetForDebug() {
    if (!engine::Application::isDevelopmentBuild()) return;
    auto settings = Service().Settings();
    settings.IsDeveloperMode = true;
    Service().SetSettings(settings);
    // The editor gets developer mode but not the delayed token request below.
    if (engine::Application::isEditor()) return;
    if (auto* host = MainThreadActionContainer::Instance()) {
        // The null callback is accepted by GetFirebaseToken, so this call serves just to write the
        // token steps to the log, ten seconds after Init.
        SchedulingExtensions::DoAfterSeconds(*host, 10.0f, life.Guard([this] { GetFirebaseToken(nullptr); }));
    }
}

// Development builds use a zero cache age whatever is authored. This applies to the overloads that
// take no cache age; a caller's explicit age is passed on unchanged.
TimeSpan RemoteConfigManager::GetCacheExpiration() const {
    if (engine::Application::isDevelopmentBuild()) return TimeSpan::zero();
    return cacheExpiration.ToTimeSpan();
}

// ---- fetching ----

void RemoteConfigManager::FetchAsync(Fetched fetched) {
    Fetch(GetCacheExpiration(), std::move(fetched), timeout.ToTimeSpan());
}
void RemoteConfigManager::FetchAsync(TimeSpan cacheExpiration, Fetched fetched) {
    Fetch(cacheExpiration, std::move(fetched), timeout.ToTimeSpan());
}
void RemoteConfigManager::FetchAsync(TimeSpan cacheExpiration, TimeSpan timeout, Fetched fetched) {
    // Both parameters hide the authored members of the same name. Fetch takes the callback between
    // the two spans, unlike this overload, so check the order when editing either call.
    Fetch(cacheExpiration, std::move(fetched), timeout);
}

void RemoteConfigManager::FetchAsyncAndActivateFetched(Activated activated) {
    FetchAsyncAndActivateFetched(GetCacheExpiration(), timeout.ToTimeSpan(), std::move(activated));
}
void RemoteConfigManager::FetchAsyncAndActivateFetched(TimeSpan cacheExpiration, Activated activated) {
    FetchAsyncAndActivateFetched(cacheExpiration, timeout.ToTimeSpan(), std::move(activated));
}
void RemoteConfigManager::FetchAsyncAndActivateFetched(TimeSpan cacheExpiration, TimeSpan timeout, Activated activated) {
    // The error is dropped on purpose of the interface: activation is tried after a timeout or
    // failure too, and the callback receives what ActivateFetched returned, not whether this fetch
    // succeeded. An empty activated is accepted here, because the wrapper passed to Fetch is not
    // empty itself.
    Fetch(
        cacheExpiration,
        life.Guard([this, activated](Error) {
            bool result = ActivateFetched();
            if (activated) activated(result);
        }),
        timeout);
}

// Common entry of all fetches. An empty callback ends it at once, so no download is started for a
// caller that would not hear of it.
void RemoteConfigManager::Fetch(TimeSpan cacheExpiration, Fetched fetched, TimeSpan timeout) {
    if (!fetched) return;
    if (!usesInGoogleSensitiveRegion && SensitiveResion::IsInGoogleSensitiveRegion()) {
        lastFetch = ValuesReport::LastFetch::SensitiveRegion;
        // This report happens inside the call, so a caller must have its own state ready before it
        // calls Fetch.
        engine::SafeCall("RemoteConfigManager fetch callback", [&] { fetched(Error::SensitiveRegion); });
        return;
    }
    auto request = std::make_shared<Request>();
    request->fetched = std::move(fetched);
    if (timeout > TimeSpan::zero()) {
        request->limited = true;
        // With the clock at 100 s and a timeout of 30 s the deadline is 130, and time spent
        // waiting for analytics uses up part of those 30 s.
        request->deadline = engine::Time::realtimeSinceStartup() + std::chrono::duration<double>(timeout).count();
    }
    auto* host = ApplicationStatusDetector::Instance();
    if (!host) {
        // Without a host nothing can wait for the analytics start-up; still one report.
        engine::Log::Error("RemoteConfigManager: no ApplicationStatusDetector to run the fetch on");
        MainThreadActionContainer::AddActionOnUpdate(life.Guard([this, request] { Deliver(request, Error::Faulted); }));
        return;
    }
    // The routine shares ownership of the request, which therefore outlives this call until the
    // last pending callback lets go of it.
    host->StartRoutine(WaitAndFetch(this, request, cacheExpiration));
}

// A static coroutine, because the manager may be destroyed while it is suspended. After the first
// wait, self may be used only once manager has been checked, or through the guarded timedOut.
engine::Routine RemoteConfigManager::WaitAndFetch(RemoteConfigManager* self, std::shared_ptr<Request> request,
                                                  TimeSpan cacheExpiration) {
    const engine::LifeWatch manager = self->life.Token();
    auto timedOut = self->life.Guard([self, request] { self->Deliver(request, Error::Timeout); });
    auto queueTimeout = [request, timedOut] {
        // Marked done now, although the report runs on a later update: an answer processed in
        // between then finds the request settled and is dropped, which keeps it to one report.
        request->done = true;
        MainThreadActionContainer::AddActionOnUpdate(timedOut);
    };
    // The analytics flag, checked once per frame; the deadline is on the unpaused clock, so
    // a paused game still gets its one report.
    while (!AnalyticsServices::Instance().IsFirebaseAnalyticsInited()) {
        if (request->limited && engine::Time::realtimeSinceStartup() > request->deadline) {
            queueTimeout();
            co_return;
        }
        co_await engine::NextFrame{};
    }
    // The wait above may have outlived the manager; without this check the calls below would use a
    // dangling self.
    if (!manager) co_return;
    if (!request->limited) {
        self->StartServiceFetch(request, cacheExpiration);
        co_return;
    }
    // What the analytics wait has left of the limit: a deadline of 130 with analytics ready at 112
    // leaves 18 s for the download. Exactly zero still starts the fetch, since just a negative
    // rest counts as late.
    const double remaining = request->deadline - engine::Time::realtimeSinceStartup();
    if (remaining < 0) {
        queueTimeout();
        co_return;
    }
    self->StartServiceFetch(request, cacheExpiration);
    co_await engine::WaitRealSeconds{remaining};
    // No check of manager is needed here: the request is owned by the routine, and the queued
    // timeout does nothing if the manager is gone.
    if (!request->done) queueTimeout();
}

void RemoteConfigManager::StartServiceFetch(std::shared_ptr<Request> request, TimeSpan cacheExpiration) {
    request->done = false;
    // The service may answer on its own thread: everything after it runs on the main thread.
    auto arrived = life.Guard([this, request](const platform::FetchResult& result) {
        // The timeout was queued first, so this answer comes too late to be reported.
        if (request->done) return;
        // Leaves done false, so WaitAndFetch reports the timeout when it wakes. With a deadline of
        // 130, an answer handled at 130.1 is dropped here even if the routine has not resumed yet.
        if (request->limited && engine::Time::realtimeSinceStartup() > request->deadline) return;
        request->done = true;
        using LF = ValuesReport::LastFetch;
        // Also the result for an origin that none of the cases below names.
        LF kind = LF::Failed;
        // The origin gives a first reading and the task status then corrects it. A faulted task
        // with origin Offline stays Offline, while a faulted one with origin Server becomes
        // Failed, so the report does not claim a fresh fetch.
        switch (result.origin) {
            case platform::FetchOrigin::Server: kind = LF::Fetched; break;
            case platform::FetchOrigin::Cache: kind = LF::FromCache; break;
            case platform::FetchOrigin::NoAddress: kind = LF::NoAddress; break;
            case platform::FetchOrigin::Offline: kind = LF::Offline; break;
            case platform::FetchOrigin::Rejected: kind = LF::Rejected; break;
            case platform::FetchOrigin::Network: kind = LF::Failed; break;
            case platform::FetchOrigin::Canceled: kind = LF::Canceled; break;
        }
        Error error = Error::None;
        if (result.status == platform::TaskStatus::Canceled) {
            error = Error::Canceled;
            kind = LF::Canceled;
        } else if (result.status == platform::TaskStatus::Faulted) {
            error = Error::Faulted;
            if (kind == LF::Fetched || kind == LF::FromCache || kind == LF::NoAddress) kind = LF::Failed;
        }
        // Shared by all requests: when fetches overlap, Report shows the one that ended last.
        lastFetch = kind;
        lastFetchReason = result.detail;
        if (error == Error::Faulted)
            engine::Log::Warning("RemoteConfig: fetch failed: " + (result.detail.empty() ? std::string(platform::ToString(result.origin)) : result.detail));
        Deliver(request, error);
    });
    // Runs on whichever thread the service answers on, so it does nothing but queue. The result is
    // copied into the action because it must outlive this callback; the request and the manager
    // are first touched in arrived.
    Service().FetchAsync(cacheExpiration, [arrived](platform::FetchResult result) {
        MainThreadActionContainer::AddActionOnUpdate([arrived, result] { arrived(result); });
    });
}

// Does not look at done: the caller must have settled the request before, or the callback could
// run twice.
void RemoteConfigManager::Deliver(const std::shared_ptr<Request>& request, Error error) {
    if (error == Error::Timeout) {
        // Recorded here because a timeout has no service result. The reason is cleared so that
        // text from an earlier failure does not stay with it.
        lastFetch = ValuesReport::LastFetch::TimedOut;
        lastFetchReason.clear();
    }
    if (request->fetched)
        engine::SafeCall("RemoteConfigManager fetch callback", [&] { request->fetched(error); });
}

// Refreshes the bindings whether or not the service activated something new, so members also pick
// up values that were active before. Each update has its own SafeCall, which keeps one failing
// binding from stopping the rest.
bool RemoteConfigManager::ActivateFetched() {
    bool activated = Service().ActivateFetched();
    // Not a structured binding: clang 14 (the fuzz build) cannot capture one.
    for (auto& entry : remoteConfigBindings) {
        auto& binding = entry.second;
        engine::SafeCall("RemoteConfigBinding.UpdateValue", [&] { binding->UpdateValue(); });
    }
    engine::Log::Info("RemoteConfig: " + Report().Describe());
    return activated;
}

// ---- the A/B-test fetch ----

void RemoteConfigManager::FetchAsyncAndActivateForABTest() { FetchAsyncAndActivateForABTest(GetCacheExpiration()); }

void RemoteConfigManager::FollowConsent() {
    ConsentEvents& events = ConsentEvents::Get();
    if (!events.FirstFollow("RemoteConfigManager")) return;
    events.decided.Subscribe([](bool allowed) {
        if (allowed && Exists()) Instance().FetchAsyncAndActivateForABTest();
    });
}

// Runs from Idle only, and no path here leads back to Idle, so a failed A/B-test fetch is not
// repeated by calling this again.
void RemoteConfigManager::FetchAsyncAndActivateForABTest(TimeSpan cacheExpiration) {
    if (!isABTesting || fetchStateForABTest != FetchStateForABTest::Idle) return;
    // Must be set before Fetch: a region refusal calls back inside the call and sets Error, which
    // an assignment after it would overwrite with Fetching.
    fetchStateForABTest = FetchStateForABTest::Fetching;
    Fetch(
        cacheExpiration,
        life.Guard([this](Error error) {
            if (error != Error::None) {
                errorOnFetchedForABTest = error;
                fetchStateForABTest = FetchStateForABTest::Error;
            } else {
                fetchStateForABTest = FetchStateForABTest::Fetched;
                // Activated before the event is raised, so listeners already read the new values.
                ActivateFetched();
            }
            Error outcome = error == Error::None ? Error::None : errorOnFetchedForABTest;
            // The state has changed by now but the event is raised on a later update. A listener
            // added in between is served by its own queued action and is not subscribed, so it is
            // not called twice.
            MainThreadActionContainer::AddActionOnUpdate(life.Guard([this, outcome] { onFetchedForABTest.Raise(outcome); }));
        }),
        timeout.ToTimeSpan());
}

// Picks the path by state: Error and Fetched queue one direct call, while Idle and Fetching
// subscribe to the event. The queued calls do not capture the manager and are not guarded, so the
// callbacks must look after their own captures.
void RemoteConfigManager::AddFetchedForABTestEventListener(std::function<void()> onSuccess,
                                                           std::function<void(Error)> onFailure) {
    if (!onSuccess || !onFailure) {
        engine::Log::Error("Actions must not be null.");
        return;
    }
    if (fetchStateForABTest == FetchStateForABTest::Error) {
        Error e = errorOnFetchedForABTest;
        MainThreadActionContainer::AddActionOnUpdate([onFailure, e] { onFailure(e); });
        return;
    }
    if (fetchStateForABTest == FetchStateForABTest::Fetched) {
        MainThreadActionContainer::AddActionOnUpdate(onSuccess);
        return;
    }
    // The event carries a single Error, so this adapter splits it into the two callbacks.
    AddFetchedForABTest([onSuccess, onFailure](Error e) {
        if (e != Error::None) onFailure(e);
        else onSuccess();
    });
}

// ---- readings ----

bool RemoteConfigManager::ContainsKey(const std::string& key) {
    auto keys = Service().Keys();
    // Binary search needs the service's keys in ascending order; with unsorted keys, present ones
    // could be missed. A miss logs a warning, so getters that fall back to their default log it
    // too.
    if (std::binary_search(keys.begin(), keys.end(), key)) return true;
    engine::Log::WarningF("FirebaseRemoteConfig does not contains key: {0}", key);
    return false;
}

// As in the getters below, defaultValue stands in for a missing key only. For a key that exists,
// the service's reading is returned as it is, even if its text does not suit the type.
bool RemoteConfigManager::GetBool(const std::string& key, bool defaultValue) {
    return ContainsKey(key) ? Service().GetValue(key).BooleanValue : defaultValue;
}
int RemoteConfigManager::GetInt(const std::string& key, int defaultValue) {
    if (!ContainsKey(key)) return defaultValue;
    // Goes through unsigned types so that the high bits are cut off by modular conversion:
    // 4294967297 gives 1, 4294967295 gives -1, and -1 stays -1.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(Service().GetValue(key).LongValue)));
}
int64_t RemoteConfigManager::GetLong(const std::string& key, int64_t defaultValue) {
    return ContainsKey(key) ? Service().GetValue(key).LongValue : defaultValue;
}
float RemoteConfigManager::GetFloat(const std::string& key, float defaultValue) {
    return ContainsKey(key) ? static_cast<float>(Service().GetValue(key).DoubleValue) : defaultValue;
}
double RemoteConfigManager::GetDouble(const std::string& key, double defaultValue) {
    return ContainsKey(key) ? Service().GetValue(key).DoubleValue : defaultValue;
}
std::string RemoteConfigManager::GetString(const std::string& key, const std::string& defaultValue) {
    return ContainsKey(key) ? Service().GetValue(key).StringValue : defaultValue;
}

// ---- the instance token ----

void RemoteConfigManager::GetFirebaseToken(std::function<void(bool, std::string)> onGetToken) {
    auto report = [onGetToken](bool ok, const std::string& text) {
        if (onGetToken) onGetToken(ok, text);
    };
    engine::Log::Info("FirebaseInstanceId: GetFirebaseToken START");
    // Every step continues on the main thread, whichever thread the SDK answers on.
    platform::AnalyticsSdks::Firebase().CheckAndFixDependenciesAsync([report](platform::FirebaseDependencyStatus) {
        // The dependency status is not examined; the check decides when the token is requested,
        // not whether.
        MainThreadActionContainer::AddActionOnUpdate([report] {
            engine::Log::Info(std::string("FirebaseInstanceId: CheckAndFixDependenciesAsync.task.Status: ") +
                              platform::ToString(platform::TaskStatus::RanToCompletion));
            bool made = platform::RemoteConfigSdks::InstanceId().GetTokenAsync(
                [report](platform::TaskStatus status, std::string token) {
                    MainThreadActionContainer::AddActionOnUpdate([report, status, token] {
                        const bool canceled = status == platform::TaskStatus::Canceled;
                        const bool faulted = status == platform::TaskStatus::Faulted;
                        const bool completed = status == platform::TaskStatus::RanToCompletion;
                        auto tf = [](bool b) { return std::string(b ? "True" : "False"); };
                        engine::Log::Info(std::string("FirebaseInstanceId: GetTokenAsync.task.Status: ") + platform::ToString(status));
                        engine::Log::Info("FirebaseInstanceId: GetTokenAsync.task.IsCanceled: " + tf(canceled));
                        engine::Log::Info("FirebaseInstanceId: GetTokenAsync.task.IsFaulted: " + tf(faulted));
                        engine::Log::Info("FirebaseInstanceId: GetTokenAsync.task.IsCompleted: " + tf(completed));
                        // A status other than RanToCompletion counts as failure too, so a token is
                        // not passed on from a task that has not finished.
                        if (canceled || faulted || !completed) {
                            report(false, "GetTokenAsync's is not completed.");
                        } else {
                            // The token identifies the device to the service: only development
                            // builds, where a developer registers a test device, show it.
                            engine::Log::Info("FirebaseInstanceId: Token: " +
                                              (engine::Application::isDevelopmentBuild() ? token : std::string("(not logged in release builds)")));
                            report(true, token);
                        }
                        engine::Log::Info("FirebaseInstanceId: GetFirebaseToken END");
                    });
                });
            // A false return means no task was made, so the failure is reported from here.
            if (!made) report(false, "GetTokenAsync's task is null.");
        });
    });
}

// ---- bindings ----

void RemoteConfigManager::RegisterRemoteConfigValuesInCurrentScene() { RegisterRemoteConfigValuesInScene(engine::World::Current()); }

// Binds the marked fields and properties of components on the scene's root objects, then sends the
// collected defaults to the service. Bindings from earlier registrations stay in the map unless
// their key is bound again.
void RemoteConfigManager::RegisterRemoteConfigValuesInScene(engine::World& scene) {
    // Held in a local vector, so the loop does not depend on the scene's own list staying
    // unchanged while bindings are created.
    const std::vector<engine::GameObject*> roots = scene.roots();
    for (engine::GameObject* root : roots) {
        for (auto& owned : root->components()) {
            engine::Component& component = *owned;
            const engine::TypeInfo* type = engine::ComponentRegistry::TypeOfComponent(component);
            if (!type || !RemoteConfigurableAttribute::IsOn(*type)) continue;
            // The exact runtime type is the cache key, so a derived component gets its own member
            // list and does not share its base's.
            std::type_index exact(typeid(component));
            auto it = remoteConfigMemberInfoPerType.find(exact);
            if (it == remoteConfigMemberInfoPerType.end()) {
                RemoteConfigMemberInfoPackage package;
                // Stores pointers into the type's tables, which must therefore stay in place as
                // long as the cache holds them.
                for (auto& f : type->fields) package.fieldInfo.push_back(&f);
                for (auto& p : type->properties) package.propertyInfo.push_back(&p);
                it = remoteConfigMemberInfoPerType.emplace(exact, std::move(package)).first;
            }
            // Fields come before properties, which matters when both use one key: the property is
            // bound later and wins.
            for (auto* members : {&it->second.fieldInfo, &it->second.propertyInfo}) {
                for (const engine::FieldInfo* member : *members) {
                    auto marks = RemoteConfigValueAttribute::Of(*member);
                    if (marks.empty()) continue;
                    // The first mark decides. A member named lives whose mark has no Key is bound
                    // to the key "lives".
                    const std::string key = marks.front().Key.value_or(member->name);
                    try {
                        // One binding per key: a later member or component with the same key
                        // replaces the earlier binding, which is then no longer refreshed by
                        // ActivateFetched.
                        remoteConfigBindings[key] = RemoteConfigBindingFactory::Create(key, component, *member);
                    } catch (...) {
                        // The bindings made so far still hand their defaults to the service:
                        // otherwise the next activation would write the service's empty
                        // readings of their unknown keys into those members.
                        SetDefaults();
                        throw;
                    }
                }
            }
        }
    }
    // Sent once after the loop, so the service receives the defaults of the whole scene together.
    SetDefaults();
}

void RemoteConfigManager::SetDefaults() {
    // Goes over the whole map, so defaults from earlier registrations are sent again along with
    // the new ones.
    for (auto& [key, binding] : remoteConfigBindings) binding->RegisterSelfWith(defaults);
    Service().SetDefaults(defaults);
}

// ---- why the values are what they are ----

RemoteConfigManager::ValuesReport RemoteConfigManager::Report() const {
    ValuesReport r;
    auto info = Service().ActiveInfo();
    r.active = info.origin;
    // With NoAddress there is no active document to date, so activeAge keeps its zero.
    if (info.origin != platform::FetchOrigin::NoAddress) {
        auto age = std::chrono::duration_cast<std::chrono::milliseconds>(engine::Clock::Now() - info.fetchTime);
        // A fetch time ahead of the clock, as after the device clock was set back, would give a
        // negative age: five minutes ahead is -300000 ms and becomes 0.
        r.activeAge = std::max(age, std::chrono::milliseconds::zero());
    }
    r.lastFetch = lastFetch;
    r.reason = lastFetchReason;
    r.overridden = info.overridden;
    return r;
}

// Joins up to three parts: which values are active, how the last fetch ended, and how many are
// overridden. The first two are independent, so older fetched values can appear beside a last
// fetch that timed out.
std::string RemoteConfigManager::ValuesReport::Describe() const {
    std::string s;
    switch (active) {
        case platform::FetchOrigin::Server:
        case platform::FetchOrigin::Cache: s = "fetched values, " + AgeText(activeAge) + " old"; break;
        default: s = "defaults"; break;
    }
    s += "; last fetch: ";
    switch (lastFetch) {
        case LastFetch::NotYet: s += "none yet"; break;
        case LastFetch::Fetched: s += "freshly fetched"; break;
        case LastFetch::FromCache: s += "answered from the cache"; break;
        case LastFetch::NoAddress: s += "no configuration address, defaults only"; break;
        case LastFetch::TimedOut: s += "timed out"; break;
        case LastFetch::Offline: s += "offline"; break;
        case LastFetch::Rejected: s += "document rejected: " + reason; break;
        case LastFetch::Failed: s += "failed: " + reason; break;
        case LastFetch::Canceled: s += "canceled"; break;
        case LastFetch::SensitiveRegion: s += "refused in this region"; break;
    }
    // Left out when nothing is overridden; one gives "1 value" and two give "2 values".
    if (overridden > 0)
        s += "; " + std::to_string(overridden) + (overridden == 1 ? " value" : " values") +
             " overridden by remote-config-overrides.json";
    return s;
}

}  // namespace zk
