#pragma once
// Settles consent before anything else starts: decides whether the player must be asked
// (privacy-sensitive region), shows the consent dialog when needed, stores the answer
// (accepted or declined, either counts as decided) encrypted under "consent", then starts, in order, the ad mediation and ad units (through
// the network's consent checker), analytics, and the remote-config A/B-test fetch: it raises
// ConsentEvents, which those services follow.
// Settings asset: Settings/ConsentManager. Main thread only.
#include <memory>
#include <string>

#include "engine/content/Template.h"
#include "engine/core/LifeGuard.h"
#include "engine/scene/Object.h"
#include "framework/consent/ConsentChecker.h"
#include "framework/core/SerializableTimeSpan.h"
#include "framework/core/SettingsObject.h"
#include "framework/core/Ternary.h"

namespace zk {

class ConsentDialog;

// The stored decision.
struct ConsentData {
    Ternary IsSensitiveRegionForQuarvelin = Ternary::Undefined;
    Ternary ConsentToQuarvelin = Ternary::Undefined;

    bool IsDecided() const {
        return IsSensitiveRegionForQuarvelin == Ternary::False ||
               (IsSensitiveRegionForQuarvelin == Ternary::True && ConsentToQuarvelin != Ternary::Undefined);
    }
    static void Reflect(engine::TypeTable<ConsentData>& t) {
        t.Field("IsSensitiveRegionForQuarvelin", &ConsentData::IsSensitiveRegionForQuarvelin);
        t.Field("ConsentToQuarvelin", &ConsentData::ConsentToQuarvelin);
    }
};

class ConsentManager final : public SettingsObject<ConsentManager> {
public:
    static constexpr const char* ConsentKey = "consent";
    ~ConsentManager() override { life.End(); }

    static void Reflect(engine::TypeTable<ConsentManager>& t) {
        t.Field("consentDialogTemplate", &ConsentManager::consentDialogTemplate);
        t.Field("timeoutSpan", &ConsentManager::timeoutSpan);
        t.Field("isSensitiveRegionForDebug", &ConsentManager::isSensitiveRegionForDebug);
        t.Field("privacyPolicyUrl", &ConsentManager::privacyPolicyUrl);
    }

    // The consent flow. Does nothing while it runs or once it has finished.
    void Init() override;
    bool IsDecided();
    bool IsSensitiveRegionForQuarvelin();
    Ternary IsConsentedToQuarvelin();
    // Clears the stored decision and the checkers' keys, then runs Init (which does nothing
    // after a finished flow: the cleared state counts from the next start).
    void Reset();
    void ResetConsentData();
    void OpenPrivacyPolicy() const;
    // "Privacy choices": once the flow has finished, in a privacy-sensitive region, asks
    // again. The new answer is stored and applied at once (analytics and the A/B fetch follow
    // it; a new consent is passed on to the ad networks).
    bool CanShowPrivacyChoices();
    void ShowPrivacyChoices();

    bool IsInitializing() const { return isInitializing; }
    ConsentChecker* Checker() const { return consentChecker; }
    ConsentDialog* Dialog() const { return dialog.Get(); }
    const std::string& PrivacyPolicyUrl() const { return privacyPolicyUrl; }

private:
    ConsentData& Consent();
    void SaveConsent();
    ConsentDialog* GetDialog();
    void ShowDialogForConsentToQuarvelin(std::function<void()> answered);
    void SetConsentToQuarvelin(Ternary state);
    void ShowIndicator();
    void ActivateManagers();
    void ActivateAdManager(std::function<void()> done);
    void StartAds();
    void HideAll();
    void ResumeGame();

    engine::Template* consentDialogTemplate = nullptr;
    SerializableTimeSpan timeoutSpan = SerializableTimeSpan::CreateFromTotalSeconds(10);
    bool isSensitiveRegionForDebug = false;
    std::string privacyPolicyUrl = "https://www.quarvelin.com/privacy-policy";

    std::unique_ptr<ConsentData> _consent;
    engine::WeakRef<ConsentDialog> dialog;
    bool isInitializing = false;
    ConsentChecker* consentChecker = nullptr;
    // Callbacks handed out (buttons, checkers) check it: a late answer after this manager is
    // gone (a reset) does nothing.
    engine::LifeGuard life;
    bool pausedGame = false;
    float timeScaleBeforeDialog = 1;
};

}  // namespace zk
