/*
 * Turns pointer events on a row of stars into one score and hands it to RateManager. Awake wires
 * the stars, Show opens the dialog and starts the wait, and a press, drag and release then settle
 * the score. Rating and postponing both end in Hide.
 */
#include "framework/rating/RateDialog.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/PersistentCall.h"
#include "framework/core/SchedulingExtensions.h"
#include "framework/rating/RateManager.h"
#include "framework/ui/InputUtility.h"

namespace zk {

void RateDialog::RegisterButtonMethods() {
    engine::MethodRegistry::Register<RateDialog>("PostponeToRate", [](RateDialog& d) { d.PostponeToRate(); });
}

void RateDialog::Awake() {
    for (RateStar* star : stars) {
        if (!star) continue;
        const engine::LifeToken me = LifeToken();
        // The index comes from the star's event and is read as score index + 1, so it must match
        // the star's place in the list, by which SetRateScore lights them.
        subscriptions.push_back(star->onPointerDown.Connect(me, [this](int i) { OnPointerDownAtStar(i); }));
        subscriptions.push_back(star->onPointerEnter.Connect(me, [this](int i) { OnPointerEnterAtStar(i); }));
        subscriptions.push_back(star->onPointerExit.Connect(me, [this](int i) { OnPointerExitAtStar(i); }));
        subscriptions.push_back(star->onPointerUp.Connect(me, [this](int i) { OnPointerUpAtStar(i); }));
    }
    SetRateScore(1, false);
    if (canvas) {
        bool portrait = engine::Screen::height() > engine::Screen::width();
        canvas->referenceResolution = portrait ? engine::Vec2{900, 1600} : engine::Vec2{1600, 900};
    }
    InputUtility::CreateEventSystem(-1);
}

void RateDialog::Show(const std::string& title) {
    gameObject().SetActive(true);
    if (titleLabel) titleLabel->text = title;
    isAvailable = false;
    isSelecting = false;
    // A wait left over from an earlier Show would otherwise end the new guard too soon.
    if (waitTap.IsRunning()) waitTap.Stop();
    waitTap = SchedulingExtensions::DoAfterSeconds(*this, waitTapDuration, [this] { isAvailable = true; });
}

void RateDialog::Hide() {
    // The object lives on until the end of the frame, so clearing the flags keeps a further event
    // in that frame from answering twice.
    isAvailable = false;
    isSelecting = false;
    engine::Destroy(&gameObject());
}

void RateDialog::PostponeToRate() {
    if (!isAvailable) return;
    RateManager::Instance().Postpone();
    Hide();
}

void RateDialog::OnPointerDownAtStar(int index) {
    if (!isAvailable) return;
    isSelecting = true;
    SetRateScore(index + 1, true);
}

void RateDialog::OnPointerEnterAtStar(int index) {
    if (!isAvailable || !isSelecting) return;
    SetRateScore(index + 1, true);
}

void RateDialog::OnPointerUpAtStar(int index) {
    (void)index;  // the score is the last star touched, not the one released over
    // A press that began inside the guard was not taken, so its release answers nothing.
    if (!isAvailable || !isSelecting) return;
    isSelecting = false;
    RateManager::Instance().Rate(rateScore);
    Hide();
}

// A score of 3 lights positions 0 to 2 and turns off the rest. An empty entry is skipped but still
// takes up its position, so the stars after it keep their scores.
void RateDialog::SetRateScore(int n, bool animate) {
    rateScore = std::clamp(n, MinRateScore, MaxRateScore);
    for (size_t i = 0; i < stars.size(); ++i) {
        RateStar* star = stars[i];
        if (!star) continue;
        if (static_cast<int>(i) + 1 > rateScore)
            star->TurnOff();
        else
            star->TurnOn(animate);
    }
}

}  // namespace zk
