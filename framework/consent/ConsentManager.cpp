/*
 * Runs the consent flow from the stored decision to the start of the gated services. Init finds
 * the network's checker, asks the player if the region requires it and no answer is stored, then
 * ActivateManagers starts the ads through the checker and raises the decision for the others. The
 * steps are chained by callbacks, since the dialog and the networks may answer much later. HideAll
 * is the common exit: it resumes the game, removes the dialog and marks the flow finished.
 */
#include "framework/consent/ConsentManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/consent/ConsentDialog.h"
#include "framework/consent/ConsentEvents.h"
#include "framework/consent/SensitiveResion.h"
#include "framework/storage/IOUtility.h"

namespace zk {

using Prefs = IOUtility::EncryptedPrefs;

namespace {
ConsentAds AskAds() {
    ConsentAds ads;
    // Subscribers fill in the struct through the reference; with none, its defaults stand and
    // present stays false.
    ConsentEvents::Get().askAds.Raise(ads);
    return ads;
}
}  // namespace

// Loaded on first use and kept in memory. If nothing can be loaded, both fields start as
// Undefined, so the player counts as not yet asked.
ConsentData& ConsentManager::Consent() {
    if (!_consent) {
        auto loaded = Prefs::LoadEncryptedObjectOrSetAside<ConsentData>(ConsentKey);
        _consent = std::make_unique<ConsentData>(loaded ? *loaded : ConsentData{});
    }
    return *_consent;
}

void ConsentManager::SaveConsent() { Prefs::SaveEncryptedObject(ConsentKey, Consent()); }

void ConsentManager::Init() {
    if (IsInitialized() || isInitializing) return;
    // Set before any event is raised or dialog shown, so a nested call to Init returns at once.
    isInitializing = true;
    // The dummy service asks no network, so it has no checker (in the editor, too).
    if (const ConsentAds ads = AskAds(); ads.present && !ads.usesDummyAds) consentChecker = ads.checker;
    // The region check comes first and also stores its result; outside a sensitive region this
    // question is skipped.
    if (IsSensitiveRegionForQuarvelin() && Consent().ConsentToQuarvelin == Ternary::Undefined) {
        ConsentEvents::Get().asking.Raise();
        // Either answer goes on the same way; the stored answer decides what may start.
        ShowDialogForConsentToQuarvelin([this] {
            if (ConsentDialog* d = dialog.Get()) {
                d->HideDialog(0);
                d->ShowIndicator();
            }
            ActivateManagers();
        });
        return;
    }
    // No question is due here, but the network's state may still be open; the indicator shows
    // until HideAll removes it.
    if (consentChecker && consentChecker->ShouldShowIndicator()) ShowIndicator();
    ActivateManagers();
}

bool ConsentManager::IsDecided() {
    // Both sides must be settled: a stored refusal with a checker whose sensitivity is still
    // Undefined gives false.
    return Consent().IsDecided() && (!consentChecker || consentChecker->IsDecided());
}

// The region is worked out once and stored, so later calls and later runs return the first result.
// A changed debug flag therefore has no effect until the stored data is cleared.
bool ConsentManager::IsSensitiveRegionForQuarvelin() {
    ConsentData& c = Consent();
    if (c.IsSensitiveRegionForQuarvelin != Ternary::Undefined) return c.IsSensitiveRegionForQuarvelin == Ternary::True;
    const bool sensitive = engine::Application::isDevelopmentBuild() ? isSensitiveRegionForDebug
                                                                     : SensitiveResion::IsInPrivacySensitiveRegion();
    c.IsSensitiveRegionForQuarvelin = sensitive ? Ternary::True : Ternary::False;
    SaveConsent();
    return sensitive;
}

Ternary ConsentManager::IsConsentedToQuarvelin() { return Consent().ConsentToQuarvelin; }

void ConsentManager::Reset() {
    ResetConsentData();
    Init();
}

void ConsentManager::ResetConsentData() {
    Prefs::DeleteEncryptedKey(ConsentKey);
    // Clears the checkers of all networks, not just the one in use, so no old answer remains if
    // the mediation type changes.
    MopubConsentChecker::Instance().Reset();
    ApplovinConsentChecker::Instance().Reset();
    IronsourceConsentChecker::Instance().Reset();
    AdmobConsentChecker::Instance().Reset();
    // The copy in memory must go too; otherwise Consent would keep returning the old decision, and
    // the next save would write it back.
    _consent.reset();
}

ConsentDialog* ConsentManager::GetDialog() {
    // Reuses the living dialog, so the question and the indicator share one instance; a new one is
    // made when that is gone.
    if (ConsentDialog* d = dialog.Get()) return d;
    if (!consentDialogTemplate) {
        engine::Log::Error("ConsentManager: no consent dialog template is set");
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(*consentDialogTemplate);
    dialog = go ? go->GetComponent<ConsentDialog>() : nullptr;
    if (!dialog.Get()) engine::Log::Error("ConsentManager: the consent dialog template has no ConsentDialog");
    return dialog.Get();
}

void ConsentManager::ShowDialogForConsentToQuarvelin(std::function<void()> answered) {
    ConsentDialog* d = GetDialog();
    if (!d) {
        // Without a dialog nobody can answer: the flow ends here without ads, analytics
        // or remote config, and the question is asked again at the next start.
        HideAll();
        return;
    }
    // The game waits while the player is asked: its clock stands still until the answer.
    if (!pausedGame) {
        pausedGame = true;
        // Remembered on the first pause only: a second call during the pause would save 0, and the
        // game would never resume.
        timeScaleBeforeDialog = engine::Time::timeScale();
        engine::Time::SetTimeScale(0);
    }
    if (auto* b = d->PlivacyPolicyButton()) b->onClick.Subscribe(life.Guard([this] { OpenPrivacyPolicy(); }));
    // One answer per dialog: a second press of either button while the flow goes on does
    // nothing.
    auto once = std::make_shared<bool>(false);
    // Both button handlers copy this lambda but share the flag behind the pointer, so accept
    // followed by decline counts as accept.
    auto answer = [this, answered, once](Ternary state) {
        if (*once) return;
        *once = true;
        // Stored before the continuation runs, because the callers' continuations read the answer
        // back from Consent.
        SetConsentToQuarvelin(state);
        ResumeGame();
        if (answered) answered();
    };
    if (auto* b = d->AcceptButton()) b->onClick.Subscribe(life.Guard([answer] { answer(Ternary::True); }));
    if (auto* b = d->DeclineButton()) b->onClick.Subscribe(life.Guard([answer] { answer(Ternary::False); }));
    d->ShowBackgrond(0);
    d->ShowDialog(0);
}

bool ConsentManager::CanShowPrivacyChoices() {
    // The finished flag stays true while the choices are open, so isInitializing is what refuses a
    // second opening.
    return IsInitialized() && !isInitializing && IsSensitiveRegionForQuarvelin();
}

void ConsentManager::ShowPrivacyChoices() {
    if (!CanShowPrivacyChoices()) return;
    // Marks the flow as busy again until HideAll clears it.
    isInitializing = true;
    // Kept for comparison: going from True to False raises decided with false, while choosing True
    // again raises nothing. The checker is told in both cases.
    const Ternary before = Consent().ConsentToQuarvelin;
    ShowDialogForConsentToQuarvelin([this, before] {
        const bool consented = Consent().ConsentToQuarvelin == Ternary::True;
        // The networks hear the new answer: a refusal means no personalised ads.
        if (consentChecker) {
            if (consented)
                consentChecker->SetConsentedAll();
            else
                consentChecker->SetDeniedAll();
        }
        if (Consent().ConsentToQuarvelin != before) ConsentEvents::Get().decided.Raise(consented);
        HideAll();
    });
}

void ConsentManager::SetConsentToQuarvelin(Ternary state) {
    Consent().ConsentToQuarvelin = state;
    SaveConsent();
    if (state == Ternary::Undefined) {
        engine::Log::Error("Consent.ConsentToQuarvelin must not be Ternary.Undefined.");
        HideAll();
    }
}

void ConsentManager::ShowIndicator() {
    ConsentDialog* d = GetDialog();
    if (!d) return;
    d->ShowBackgrond(0);
    // Leaves just the background and the turning indicator, with no question to answer.
    d->HideDialog(0);
    d->ShowIndicator();
}

void ConsentManager::ActivateManagers() {
    // This may return before the network has answered; the decision below is raised without
    // waiting for it. In a sensitive region with a refusal it is false, and outside one it is
    // true.
    ActivateAdManager([this] { HideAll(); });
    // Analytics, then the remote-config A/B fetch.
    ConsentEvents::Get().decided.Raise(!IsSensitiveRegionForQuarvelin() ||
                                       Consent().ConsentToQuarvelin == Ternary::True);
}

void ConsentManager::StartAds() { ConsentEvents::Get().adsAllowed.Raise(); }

// Calls done when the ads' turn is over, whether or not ads were started; the caller uses it to
// close the dialog and finish the flow.
void ConsentManager::ActivateAdManager(std::function<void()> done) {
    const ConsentAds ads = AskAds();
    if (!ads.present) return done();
    if (engine::Application::isEditor() || !consentChecker || ads.usesDummyAds) {
        // There is no network status to wait for on this path, so the ads start at once.
        StartAds();
        return done();
    }
    consentChecker->Init(timeoutSpan.ToTimeSpan(), life.Guard([this, done](ConsentChecker::Status status) {
        using S = ConsentChecker::Status;
        // The first three statuses mean the network is settled. Unknown means it still needs an
        // answer, taken from the stored decision if there is one and otherwise from the player.
        switch (status) {
            case S::Insensitive:
            case S::Consented:
            case S::Denied:
                // A player who refused gets no personalised ads, whatever the network thinks.
                if (Consent().ConsentToQuarvelin == Ternary::False) consentChecker->SetDeniedAll();
                StartAds();
                done();
                break;
            case S::Unknown:
                if (Consent().ConsentToQuarvelin == Ternary::True) {
                    // The player has already agreed, so the network is given that answer before
                    // the ads start.
                    consentChecker->SetConsentedAll();
                    StartAds();
                    done();
                } else if (Consent().ConsentToQuarvelin == Ternary::False) {
                    // The player has refused: the networks hear it (no personalised ads)
                    // and the question is not asked twice.
                    consentChecker->SetDeniedAll();
                    StartAds();
                    done();
                } else {
                    // Init asks first in a sensitive region, so this is for a player whose region
                    // did not call for the question but whose network does. The dialog stores the
                    // answer before this callback reads it.
                    ShowDialogForConsentToQuarvelin([this, done] {
                        if (Consent().ConsentToQuarvelin == Ternary::True)
                            consentChecker->SetConsentedAll();
                        else
                            consentChecker->SetDeniedAll();
                        StartAds();
                        done();
                    });
                }
                break;
            // Without a usable status no ads are started, but the flow still finishes.
            case S::Failed: done(); break;
        }
    }));
}

void ConsentManager::ResumeGame() {
    // Both an answer and HideAll end up here; the flag makes the second call do nothing.
    if (!pausedGame) return;
    pausedGame = false;
    // Someone else may have paused it meanwhile; only our own pause is lifted.
    if (engine::Time::timeScale() == 0) engine::Time::SetTimeScale(timeScaleBeforeDialog);
}

void ConsentManager::HideAll() {
    ResumeGame();
    if (ConsentDialog* d = dialog.Get()) {
        d->HideIndicator();
        d->HideBackground(0, true);
    }
    // Dropped at once, because the object is destroyed only after its fade; GetDialog could
    // otherwise hand out a dialog that is about to go.
    dialog = nullptr;
    isInitializing = false;
    SetIsInitialized(true);
}

void ConsentManager::OpenPrivacyPolicy() const { engine::Application::OpenURL(privacyPolicyUrl); }

}  // namespace zk
