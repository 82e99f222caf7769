/*
 * Turns each ad network's consent state into one shared Status and keeps it in the local
 * preferences. A checker's Init obtains the network's state, writes the sensitivity or consent
 * keys through StoredConsent, then reports to the caller's callback; the getters read those same
 * keys, so ShouldShowIndicator follows what was last stored. The AppLovin and ironSource checkers
 * also pass the player's answer on to the AdMob checker, so one call settles both networks.
 */
#include "framework/consent/ConsentChecker.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/ProcessInstance.h"
#include "framework/consent/AdmobConsentObject.h"
#include "framework/consent/ConsentEvents.h"
#include "framework/core/MainThreadActionContainer.h"
#include "platform/ads/MaxSdk.h"

namespace zk {

void ConsentChecker::Init(std::chrono::milliseconds, Inited inited) {
    // The base class reports Insensitive, and its sensitivity of False makes it decided from the
    // start.
    if (inited) inited(GetConsent());
}

// With sensitivity stored as 1 and no consent key, GetConsent gives Unknown and the result is
// true; once Denied is stored, the same call gives false. When sensitivity is False the consent
// key is not looked at.
bool ConsentChecker::ShouldShowIndicator() const {
    switch (GetSensitivity()) {
        case Ternary::Undefined: return true;
        case Ternary::True: return GetConsent() == Status::Unknown;
        case Ternary::False: return false;
    }
    // Reached just for a value outside the enumerators, which counts as still undecided.
    return true;
}

// Three states share one integer: StoreSensitivity writes 1 or -1, and a missing key reads as 0,
// which means not known yet.
Ternary StoredConsent::Sensitivity(const char* key) {
    int v = engine::PlayerPrefs::GetInt(key, 0);
    return v > 0 ? Ternary::True : v < 0 ? Ternary::False : Ternary::Undefined;
}
ConsentChecker::Status StoredConsent::Consent(const char* key) {
    // The default has to be Unknown (3): a missing key read as 0 would pass for Insensitive, and
    // nobody would be asked.
    int v = engine::PlayerPrefs::GetInt(key, static_cast<int>(ConsentChecker::Status::Unknown));
    // A number outside 0 to 4, say 7, must not be cast to a Status; it counts as no answer.
    if (v < 0 || v > static_cast<int>(ConsentChecker::Status::Failed)) return ConsentChecker::Status::Unknown;
    return static_cast<ConsentChecker::Status>(v);
}
void StoredConsent::StoreSensitivity(const char* key, bool sensitive) {
    engine::PlayerPrefs::SetInt(key, sensitive ? 1 : -1);
    engine::PlayerPrefs::Save();
}
void StoredConsent::StoreConsent(const char* key, ConsentChecker::Status status) {
    engine::PlayerPrefs::SetInt(key, static_cast<int>(status));
    engine::PlayerPrefs::Save();
}

// ---- AdMob ----

AdmobConsentChecker& AdmobConsentChecker::Instance() { return engine::ProcessInstance<AdmobConsentChecker>::Get(); }

// The answer arrives through the plugin object's callback. The lambda holds a copy of inited and
// uses static functions and keys, so it does not depend on this checker.
void AdmobConsentChecker::Init(std::chrono::milliseconds, Inited inited) {
    AdmobConsentObject* o = AdmobConsentObject::Instance();
    if (!o) {
        // Nothing is stored here, so preferences from an earlier run keep their values.
        if (inited) inited(Status::Failed);
        return;
    }
    o->CheckConsent([inited](AdmobConsentObject::Status s) {
        using A = AdmobConsentObject::Status;
        Status report = Status::Failed;
        // The two enums number their states differently, so they are mapped by name. A plain cast
        // would turn the plugin's Unknown (0) into Insensitive (0) and its Insensitive (3) into
        // Unknown (3).
        switch (s) {
            case A::Unknown:
                // Consent is needed but not given: the consent key is left alone, so without an
                // earlier answer the checker stays undecided.
                StoredConsent::StoreSensitivity(KeyForSensitivity, true);
                report = Status::Unknown;
                break;
            case A::Personalized:
                StoredConsent::StoreSensitivity(KeyForSensitivity, true);
                // The network's answer is the player's decision: keep it, or consent would
                // never count as decided.
                StoredConsent::StoreConsent(KeyForConsent, Status::Consented);
                report = Status::Consented;
                break;
            case A::NonPersonalized:
                StoredConsent::StoreSensitivity(KeyForSensitivity, true);
                StoredConsent::StoreConsent(KeyForConsent, Status::Denied);
                report = Status::Denied;
                break;
            case A::Insensitive:
                // The consent key can stay as it is, since a sensitivity of False alone makes the
                // checker decided.
                StoredConsent::StoreSensitivity(KeyForSensitivity, false);
                report = Status::Insensitive;
                break;
            case A::Failed: report = Status::Failed; break;
        }
        if (inited) inited(report);
    });
}

void AdmobConsentChecker::SetConsentForAdmob(bool consented) {
    if (AdmobConsentObject* o = AdmobConsentObject::Instance()) o->SetConsent(consented);
    // Stored even when there is no plugin object, so the checker counts as decided either way.
    StoredConsent::StoreConsent(KeyForConsent, consented ? Status::Consented : Status::Denied);
}

// With both keys gone, sensitivity reads Undefined and the checker is undecided again.
void AdmobConsentChecker::Reset() {
    engine::PlayerPrefs::DeleteKey(KeyForSensitivity);
    engine::PlayerPrefs::DeleteKey(KeyForConsent);
}

// ---- AppLovin ----

ApplovinConsentChecker& ApplovinConsentChecker::Instance() { return engine::ProcessInstance<ApplovinConsentChecker>::Get(); }

void ApplovinConsentChecker::Init(std::chrono::milliseconds, Inited inited) {
    auto sdk = platform::AdsSdks::MaxShared();
    // The SDK reports on its own thread; the outcome is settled on the main thread, once.
    sdk->Events().OnSdkInitialized.SubscribeOnce([inited](platform::MaxSdkConfiguration c) {
        // The configuration is captured by value, because the action runs after the SDK's callback
        // has returned.
        MainThreadActionContainer::AddActionOnUpdate([c, inited] {
            using D = platform::MaxConsentDialogState;
            Status report;
            switch (c.consentDialogState) {
                case D::Applies:
                    StoredConsent::StoreSensitivity(KeyForSensitivity, true);
                    // The dialog state tells just whether consent is needed, so the answer comes
                    // from the preferences: Unknown on a first run, Consented or Denied later.
                    report = StoredConsent::Consent(KeyForConsent);
                    break;
                case D::DoesNotApply:
                    StoredConsent::StoreSensitivity(KeyForSensitivity, false);
                    report = Status::Insensitive;
                    break;
                case D::Unknown:
                    // Reported as insensitive, so stored as such: otherwise the checker stays
                    // undecided and every ad request is refused.
                    StoredConsent::StoreSensitivity(KeyForSensitivity, false);
                    report = Status::Insensitive;
                    break;
                default:
                    engine::Log::Warning("ApplovinConsentChecker: unknown consent dialog state " +
                                         std::to_string(static_cast<int>(c.consentDialogState)));
                    return;
            }
            if (inited) inited(report);
        });
    });
    // Raised after subscribing: a start that completes quickly would otherwise report before
    // anyone listens.
    ConsentEvents::Get().adsMediationNeeded.Raise();
}

// The answer goes to the MAX SDK, to AdMob and into this checker's own key; the sensitivity keys
// are not touched.
void ApplovinConsentChecker::SetConsentedAll() {
    platform::AdsSdks::Max().SetHasUserConsent(true);
    AdmobConsentChecker::Instance().SetConsentForAdmob();
    StoredConsent::StoreConsent(KeyForConsent, Status::Consented);
}

void ApplovinConsentChecker::SetDeniedAll() {
    platform::AdsSdks::Max().SetHasUserConsent(false);
    AdmobConsentChecker::Instance().SetConsentForAdmob(false);
    StoredConsent::StoreConsent(KeyForConsent, Status::Denied);
}

void ApplovinConsentChecker::Reset() {
    engine::PlayerPrefs::DeleteKey(KeyForConsent);
    engine::PlayerPrefs::DeleteKey(KeyForSensitivity);
}

// ---- ironSource ----

IronsourceConsentChecker& IronsourceConsentChecker::Instance() { return engine::ProcessInstance<IronsourceConsentChecker>::Get(); }

void IronsourceConsentChecker::Init(std::chrono::milliseconds, Inited inited) {
    // Sensitivity is fixed at False here, so this checker is decided at once, yet a first run
    // still reports Unknown. That status makes the consent manager apply the player's answer, or
    // ask for one.
    if (inited) inited(GetConsent());
}

void IronsourceConsentChecker::SetConsentedAll() {
    AdmobConsentChecker::Instance().SetConsentForAdmob();
    StoredConsent::StoreConsent(KeyForConsent, Status::Consented);
}

// The refusal is kept under both AdMob's key and this one; the next Init reports this one.
void IronsourceConsentChecker::SetDeniedAll() {
    AdmobConsentChecker::Instance().SetConsentForAdmob(false);
    StoredConsent::StoreConsent(KeyForConsent, Status::Denied);
}

void IronsourceConsentChecker::Reset() { engine::PlayerPrefs::DeleteKey(KeyForConsent); }

MopubConsentChecker& MopubConsentChecker::Instance() { return engine::ProcessInstance<MopubConsentChecker>::Get(); }

}  // namespace zk
