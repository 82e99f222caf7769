#pragma once
// The maker's Android consent plugin (class com.quarvelin.admobconsent.AdmobConsent): three
// static calls, each answered later by a text message "<call>:<status word>" sent to the
// scene object named "AdmobConsentObject" (entry OnRecievePluginCallback).
//
// Messages go through PluginMessages: a receiver registers under its object name, and a
// message sent from any thread is delivered on the main thread when the host drains it
// (the framework's main-thread queue does, every frame).
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class PluginMessages {
public:
    using Receiver = std::function<void(const std::string& method, const std::string& message)>;
    // Replaces any receiver of that name.
    static void Register(const std::string& objectName, Receiver receiver);
    static void Unregister(const std::string& objectName);
    // Any thread. A message for a name with no receiver at delivery is logged and dropped.
    static void Send(const std::string& objectName, const std::string& method, const std::string& message);
    // Main thread: delivers what was sent so far; how many were delivered.
    static int Deliver();
    static bool HasPending();
    static void Reset();
};

class IConsentPlugin {
public:
    static constexpr const char* ClassName = "com.quarvelin.admobconsent.AdmobConsent";
    virtual ~IConsentPlugin() = default;
    // "CheckConsent" (publisher id), "SetConsent" ("true"/"false"), "GetConsent" ("").
    virtual void CallStatic(const std::string& method, const std::string& argument) = 0;
};

// The desktop has no such plugin: each call is logged as not available and answered with
// a failure word, so a flow that waits for it ends instead of hanging.
class DesktopConsentPlugin final : public IConsentPlugin {
public:
    void CallStatic(const std::string& method, const std::string& argument) override;
};

// A scriptable plugin for tests: answers each call with the word set for it, right away,
// only when Answer() is called (late), or never. Records every call.
class SimulatedConsentPlugin final : public IConsentPlugin {
public:
    enum class Timing { AtOnce, Late, Never };
    std::string word = "INSENSITIVE";
    Timing timing = Timing::AtOnce;

    void CallStatic(const std::string& method, const std::string& argument) override;
    // Sends the held-back answers (Late).
    void Answer();
    std::vector<std::string> Calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> held_;
};

class ConsentSdks {
public:
    static IConsentPlugin& Plugin();
    static void SetPlugin(std::shared_ptr<IConsentPlugin> plugin);
};

// The device's region: the two-letter country code as the platform's locale reports it.
// On the desktop, the country part of LC_ALL, LC_MESSAGES or LANG (the first that is set),
// "de_DE.UTF-8" -> "DE"; an override (--region) wins. Empty when unknown.
class DeviceRegion {
public:
    static std::string Code();
    static void SetOverride(std::string code);  // empty clears it
    // The country part of a POSIX locale name, as written (no case change).
    static std::string FromLocaleName(const std::string& locale);
};

}  // namespace platform
