/*
 * Carries text messages from plugin calls to named receivers: Send queues them, and Deliver later
 * runs the matching receiver. The consent plugins answer through this queue, so a receiver must be
 * registered by the time of delivery, not of the call. The queue, the receivers and the region
 * override share one State and its mutex, which is not held while a receiver runs.
 */
#include "platform/consent/ConsentPlugin.h"

#include <cstdlib>
#include <deque>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"

namespace platform {

namespace {
struct Message {
    std::string object, method, text;
};
// What this file keeps for the process besides the installed plugin: the message queue, the
// receivers and the region override.
struct State {
    std::mutex mutex;
    std::deque<Message> pending;
    std::vector<std::pair<std::string, PluginMessages::Receiver>> receivers;
    std::string regionOverride;
};
State& M() { return engine::ProcessInstance<State, PluginMessages>::Get(); }
}  // namespace

void PluginMessages::Register(const std::string& name, Receiver r) {
    std::lock_guard<std::mutex> lock(M().mutex);
    auto& rs = M().receivers;
    // Keeps at most one entry per name, which the lookup in Deliver relies on.
    std::erase_if(rs, [&](auto& e) { return e.first == name; });
    rs.emplace_back(name, std::move(r));
}

void PluginMessages::Unregister(const std::string& name) {
    std::lock_guard<std::mutex> lock(M().mutex);
    std::erase_if(M().receivers, [&](auto& e) { return e.first == name; });
}

void PluginMessages::Send(const std::string& object, const std::string& method, const std::string& message) {
    std::lock_guard<std::mutex> lock(M().mutex);
    M().pending.push_back({object, method, message});
}

int PluginMessages::Deliver() {
    std::deque<Message> batch;
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        // Taking the whole queue at once leaves messages sent by a receiver for the next Deliver,
        // so a receiver that keeps sending cannot hold this loop forever.
        batch.swap(M().pending);
    }
    int n = 0;
    for (const Message& m : batch) {
        Receiver r;
        {
            // Looked up afresh for each message, so a receiver removed by one message no longer
            // gets the next. The copy lets it run unlocked; calling it under this non-recursive
            // mutex would deadlock as soon as it used Send or Register.
            std::lock_guard<std::mutex> lock(M().mutex);
            for (auto& e : M().receivers)
                if (e.first == m.object) r = e.second;
        }
        if (!r) {
            engine::Log::Warning("PluginMessages: no object named \"" + m.object + "\" receives " + m.method);
            continue;
        }
        engine::SafeCall("plugin message", [&] { r(m.method, m.text); });
        ++n;
    }
    return n;
}

bool PluginMessages::HasPending() {
    std::lock_guard<std::mutex> lock(M().mutex);
    return !M().pending.empty();
}

void PluginMessages::Reset() { engine::ProcessInstance<State, PluginMessages>::Reset(); }

void DesktopConsentPlugin::CallStatic(const std::string& method, const std::string&) {
    engine::Log::Warning(std::string(ClassName) + "." + method + " is not available on the desktop");
    PluginMessages::Send("AdmobConsentObject", "OnRecievePluginCallback", method + ":NOT_AVAILABLE");
}

void SimulatedConsentPlugin::CallStatic(const std::string& method, const std::string& argument) {
    // Built at call time: changing word later does not alter an answer already held back.
    std::string answer = method + ":" + word;
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(method + "(" + argument + ")");
    // Send takes the queue's mutex while mutex_ is held, so code holding the queue's mutex must
    // not call into this plugin.
    if (timing == Timing::AtOnce) PluginMessages::Send("AdmobConsentObject", "OnRecievePluginCallback", answer);
    else if (timing == Timing::Late) held_.push_back(answer);
}

void SimulatedConsentPlugin::Answer() {
    std::vector<std::string> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The swap makes each held answer go out once; a second Answer() sends nothing.
        held.swap(held_);
    }
    for (auto& a : held) PluginMessages::Send("AdmobConsentObject", "OnRecievePluginCallback", a);
}

std::vector<std::string> SimulatedConsentPlugin::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

IConsentPlugin& ConsentSdks::Plugin() {
    return engine::Installed<IConsentPlugin>::Get([] { return std::make_shared<DesktopConsentPlugin>(); });
}

void ConsentSdks::SetPlugin(std::shared_ptr<IConsentPlugin> p) {
    engine::Installed<IConsentPlugin>::Install(std::move(p));
}

std::string DeviceRegion::FromLocaleName(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    auto us = locale.find('_');
    if (us == std::string::npos) return {};
    auto end = locale.find_first_of(".@", us + 1);
    // For "de_DE.UTF-8", us is 2 and end is 5, so two characters from index 3 give "DE". "C" has
    // no underscore and "es_419" has a three-character territory, so both give an empty result.
    std::string territory = locale.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
    if (territory.size() != 2) return {};
    return territory;
}

std::string DeviceRegion::Code() {
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        if (!M().regionOverride.empty()) return M().regionOverride;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // The first non-empty variable decides even if it names no region: LC_ALL=C gives an empty
        // code whatever LANG says.
        if (v && *v) return FromLocaleName(v);
    }
    return {};
}

void DeviceRegion::SetOverride(std::string code) {
    std::lock_guard<std::mutex> lock(M().mutex);
    M().regionOverride = std::move(code);
}

}  // namespace platform
