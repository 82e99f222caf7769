#pragma once
// The rating dialog on its template's root: a title, a row of RateStars the player presses
// and drags over (the score is the last star touched, 1 to 5), and a background that
// postpones the question. Input is taken only waitTapDuration seconds after Show, so the
// tap that opened the dialog cannot answer it; a star answers only when both its press and
// its release came after that.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/rating/RateStar.h"

namespace zk {

class RateDialog : public engine::Component {
public:
    static constexpr int MinRateScore = 1;
    static constexpr int MaxRateScore = 5;

    engine::CanvasScaler* canvas = nullptr;
    engine::Button* background = nullptr;
    engine::Text* titleLabel = nullptr;
    std::vector<RateStar*> stars;  // in display order
    float waitTapDuration = 0.5f;

    static void Reflect(engine::TypeTable<RateDialog>& t) {
        t.Field("canvas", &RateDialog::canvas);
        t.Field("background", &RateDialog::background);
        t.Field("titleLabel", &RateDialog::titleLabel);
        t.Field("stars", &RateDialog::stars);
        t.Field("waitTapDuration", &RateDialog::waitTapDuration);
    }
    // The background button names "PostponeToRate" in its authored "onClick" list.
    static void RegisterButtonMethods();

    void Awake() override;
    unsigned UsedCallbacks() const override { return 0; }

    void Show(const std::string& title);
    // Stops taking input and destroys the dialog's object (at the end of the frame).
    void Hide();
    void PostponeToRate();

    void OnPointerDownAtStar(int index);
    void OnPointerEnterAtStar(int index);
    void OnPointerUpAtStar(int index);
    void OnPointerExitAtStar(int index) { (void)index; }

    int RateScore() const { return rateScore; }
    bool IsAvailable() const { return isAvailable; }
    bool IsSelecting() const { return isSelecting; }

private:
    void SetRateScore(int n, bool animate);

    bool isAvailable = false;
    bool isSelecting = false;
    int rateScore = MinRateScore;
    engine::RoutineHandle waitTap;
    std::vector<engine::Subscription> subscriptions;  // on each star's pointer events
};

}  // namespace zk
