/*
 * Passes consent requests to the platform plugin and routes its text answers back to callbacks. A
 * request stores its callback, renews the message registration and then calls the plugin; Update
 * later delivers the messages, and the method name in each picks the callback to run. There is one
 * slot per kind of request, so a repeated request replaces a callback still waiting.
 */
#include "framework/consent/AdmobConsentObject.h"

#include "engine/core/Log.h"
#include "platform/consent/ConsentPlugin.h"

namespace zk {

void AdmobConsentObject::AwakeValidly() {
    gameObject().SetName(ObjectName);
    DontDestroyOnLoad();
    Listen();
}

// Every call makes sure the answers find this object (it may have been registered before a
// reset of the message table).
void AdmobConsentObject::Listen() {
    // The registered handler can outlive this object, so it holds a weak reference and ignores
    // messages once the object is gone.
    engine::WeakRef<AdmobConsentObject> self(this);
    platform::PluginMessages::Register(ObjectName, [self](const std::string& method, const std::string& message) {
        AdmobConsentObject* o = self.Get();
        if (!o) return;
        if (method == "OnRecievePluginCallback") o->OnRecievePluginCallback(message);
        else engine::Log::Warning("AdmobConsentObject: no entry named " + method);
    });
}

void AdmobConsentObject::OnDestroy() {
    // A duplicate going away leaves the live instance its messages.
    if (!IsInstantiated()) platform::PluginMessages::Unregister(ObjectName);
}

// Plugin answers arrive as messages; they are handed over here, on the main thread.
void AdmobConsentObject::Update() { platform::PluginMessages::Deliver(); }

void AdmobConsentObject::CheckConsent(Callback cb) {
    engine::Log::Info("AdmobConsentObject.CheckConsent");
    // Stored and registered before the plugin is called, so an answer finds both in place however
    // soon it comes.
    onChecked = std::move(cb);
    Listen();
    platform::ConsentSdks::Plugin().CallStatic(CheckConsentMethod, PublisherId);
}

// Passing no callback also clears one still waiting from an earlier SetConsent.
void AdmobConsentObject::SetConsent(bool consented) { SetConsent(nullptr, consented); }

void AdmobConsentObject::SetConsent(Callback cb, bool consented) {
    engine::Log::Info("AdmobConsentObject.SetConsent");
    onSet = std::move(cb);
    Listen();
    platform::ConsentSdks::Plugin().CallStatic(SetConsentMethod, consented ? "true" : "false");
}

void AdmobConsentObject::GetConsent(Callback cb) {
    engine::Log::Info("AdmobConsentObject.GetConsent");
    onGot = std::move(cb);
    Listen();
    platform::ConsentSdks::Plugin().CallStatic(GetConsentMethod, "");
}

// Matching is exact and case-sensitive; any other word, including an empty one, becomes Failed.
AdmobConsentObject::Status AdmobConsentObject::ParseStatus(const std::string& word) {
    if (word == "INSENSITIVE") return Status::Insensitive;
    if (word == "UNKNOWN") return Status::Unknown;
    if (word == "PERSONALIZED") return Status::Personalized;
    if (word == "NON_PERSONALIZED") return Status::NonPersonalized;
    return Status::Failed;
}

void AdmobConsentObject::OnRecievePluginCallback(const std::string& message) {
    engine::Log::Info("OnRecievePluginCallback: " + message);
    // The message is a method name, a colon and a status word, and anything after a second colon
    // is ignored: "X:UNKNOWN:more" gives X and UNKNOWN. Without a colon the whole text is the
    // method and the word stays empty.
    auto colon = message.find(':');
    const std::string method = message.substr(0, colon);
    std::string word;
    if (colon != std::string::npos) {
        auto next = message.find(':', colon + 1);
        word = message.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    }
    Callback* slot = method == CheckConsentMethod ? &onChecked
                     : method == SetConsentMethod ? &onSet
                     : method == GetConsentMethod ? &onGot
                                                  : nullptr;
    if (!slot) {
        engine::Log::Error("OnRecievePluginCallback: Error: Invalid callback");
        return;
    }
    // Taken before the call: an answer settles its request once.
    Callback cb = std::move(*slot);
    *slot = nullptr;
    // The slot is already empty here, so the callback may start the same request again without its
    // new callback being wiped.
    if (cb) cb(ParseStatus(word));
}

}  // namespace zk
