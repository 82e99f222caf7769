#pragma once
// The consent dialog (authored template, Templates/ConsentDialog): a dimmed background, the
// dialog group with the privacy-policy link and the decline and accept buttons (equal in size
// and weight: refusing is as easy as accepting), and a rotating busy indicator.
// It survives scene loads until the consent manager destroys it.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace zk {

class ConsentDialog final : public engine::Component {
public:
    engine::CanvasScaler* scaler = nullptr;
    engine::CanvasGroup* background = nullptr;
    engine::CanvasGroup* dialog = nullptr;
    engine::Button* plivacyPolicyButton = nullptr;
    engine::Button* acceptButton = nullptr;
    engine::Button* declineButton = nullptr;
    engine::RectTransform* indicator = nullptr;
    engine::Vec2 ReferenceResolutionForPortrait{800, 450};
    engine::Vec2 ReferenceResolutionForSquare{900, 900};
    engine::Vec2 ReferenceResolutionForLandscape{1600, 900};

    static void Reflect(engine::TypeTable<ConsentDialog>& t) {
        t.Field("scaler", &ConsentDialog::scaler);
        t.Field("background", &ConsentDialog::background);
        t.Field("dialog", &ConsentDialog::dialog);
        t.Field("plivacyPolicyButton", &ConsentDialog::plivacyPolicyButton);
        t.Field("acceptButton", &ConsentDialog::acceptButton);
        t.Field("declineButton", &ConsentDialog::declineButton);
        t.Field("indicator", &ConsentDialog::indicator);
        t.Field("ReferenceResolutionForPortrait", &ConsentDialog::ReferenceResolutionForPortrait);
        t.Field("ReferenceResolutionForSquare", &ConsentDialog::ReferenceResolutionForSquare);
        t.Field("ReferenceResolutionForLandscape", &ConsentDialog::ReferenceResolutionForLandscape);
    }

    engine::Button* PlivacyPolicyButton() const { return plivacyPolicyButton; }
    engine::Button* AcceptButton() const { return acceptButton; }
    engine::Button* DeclineButton() const { return declineButton; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The reference resolution for a screen of this size.
    engine::Vec2 ReferenceResolutionFor(int width, int height) const;

    void ShowBackgrond(float duration);
    // With destroys set, the component's own game object goes once the fade ends; don't use the
    // dialog after that.
    void HideBackground(float duration, bool destroys);
    void ShowDialog(float duration);
    void HideDialog(float duration);
    void ShowIndicator();
    void HideIndicator();
    bool IsIndicatorRotating() const { return rotateIndicator.IsRunning(); }

private:
    void Fade(engine::CanvasGroup* group, float from, float to, float duration, std::function<void()> finish);
    void SetButtonsInteractable(bool on);
    // Kept so that hiding, showing again or destroying the dialog can stop the rotation.
    engine::RoutineHandle rotateIndicator;
};

}  // namespace zk
