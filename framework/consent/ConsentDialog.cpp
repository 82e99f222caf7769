/*
 * Shows, hides and fades the parts of the consent dialog: background, question and busy indicator.
 * The show and hide methods go through Fade, which animates a group's alpha and then runs a
 * finishing step that sets the exact end state. Buttons accept presses just while the question is
 * fully shown. The parts may each be unset, and the methods then skip them.
 */
#include "framework/consent/ConsentDialog.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/BackButtonStack.h"
#include "framework/core/SchedulingExtensions.h"

namespace zk {

void ConsentDialog::Awake() {
    gameObject().DontDestroyOnLoad();
    if (scaler) scaler->referenceResolution = ReferenceResolutionFor(engine::Screen::width(), engine::Screen::height());
    // A new instance starts with its question and indicator hidden; the caller then shows what it
    // needs.
    HideDialog(0);
    HideIndicator();
}

void ConsentDialog::OnDestroy() {
    rotateIndicator.Stop();
    BackButtonStack::RemoveIfAny(this);
}

// The question must be answered: the back button neither dismisses it nor reaches the game.
void ConsentDialog::OnEnable() { BackButtonStack::Instance().Push(this, nullptr); }
// Undoes the push of OnEnable, so the back button is free again.
void ConsentDialog::OnDisable() { BackButtonStack::RemoveIfAny(this); }

engine::Vec2 ConsentDialog::ReferenceResolutionFor(int width, int height) const {
    if (width < height) return ReferenceResolutionForPortrait;
    if (width == height) return ReferenceResolutionForSquare;
    return ReferenceResolutionForLandscape;
}

void ConsentDialog::Fade(engine::CanvasGroup* group, float from, float to, float duration,
                         std::function<void()> finish) {
    // The finishing step must run even without a group: HideBackground relies on it to destroy the
    // dialog.
    if (!group) {
        if (finish) finish();
        return;
    }
    // The updates run later, when the group may already be destroyed, hence the weak reference.
    engine::WeakRef<engine::CanvasGroup> g(group);
    group->alpha = from;
    SchedulingExtensions::DoOnEveryUpdate(
        *this, duration,
        [g, from, to, duration](float elapsed) {
            // From 0 to 1 over 0.5 seconds, 0.25 elapsed gives alpha 0.5, and 0.6 is capped at 1.
            // A duration of 0 goes straight to the end value without dividing by it.
            if (auto* cg = g.Get()) cg->alpha = from + (to - from) * (duration > 0 ? std::min(1.0f, elapsed / duration) : 1.0f);
        },
        std::move(finish));
}

void ConsentDialog::SetButtonsInteractable(bool on) {
    if (plivacyPolicyButton) plivacyPolicyButton->SetInteractable(on);
    if (acceptButton) acceptButton->SetInteractable(on);
    if (declineButton) declineButton->SetInteractable(on);
}

void ConsentDialog::ShowBackgrond(float duration) {
    if (background) background->gameObject().SetActive(true);
    Fade(background, 0, 1, duration, [this] {
        if (background) background->alpha = 1;
    });
}

void ConsentDialog::HideBackground(float duration, bool destroys) {
    Fade(background, 1, 0, duration, [this, destroys] {
        if (background) {
            background->alpha = 0;
            background->gameObject().SetActive(false);
        }
        // Destroys the whole dialog object, not just the background, and only once the fade has
        // finished.
        if (destroys) engine::Destroy(&gameObject());
    });
}

void ConsentDialog::ShowDialog(float duration) {
    // Its buttons need the scene's event system; a scene may have none of its own.
    engine::EventSystem::EnsureCurrent();
    if (dialog) dialog->gameObject().SetActive(true);
    // Locked until the fade ends, so a press cannot answer a question that is still appearing.
    SetButtonsInteractable(false);
    Fade(dialog, 0, 1, duration, [this] {
        if (dialog) dialog->alpha = 1;
        SetButtonsInteractable(true);
    });
}

void ConsentDialog::HideDialog(float duration) {
    // Locked before the fade begins, so a dialog on its way out takes no more answers.
    SetButtonsInteractable(false);
    Fade(dialog, 1, 0, duration, [this] {
        if (dialog) {
            dialog->alpha = 0;
            dialog->gameObject().SetActive(false);
        }
    });
}

void ConsentDialog::ShowIndicator() {
    // Ends an earlier rotation first; two running together would turn the indicator twice as fast.
    rotateIndicator.Stop();
    if (!indicator) return;
    indicator->gameObject().SetActive(true);
    engine::WeakRef<engine::RectTransform> r(indicator);
    rotateIndicator = SchedulingExtensions::DoRepeatedly(*this, 0.1f, [r](int) {
        if (auto* t = r.Get()) {
            auto& tr = t->gameObject().transform();
            // Each step adds 30 degrees to the current rotation, so twelve steps of 0.1 seconds
            // make a full turn in about 1.2 seconds.
            tr.SetLocalRotation(tr.localRotation() * engine::Quat::AngleAxis(-30, engine::Vec3::Forward()));
        }
    });
}

void ConsentDialog::HideIndicator() {
    rotateIndicator.Stop();
    if (indicator) indicator->gameObject().SetActive(false);
}

}  // namespace zk
