/*
 * Drives the rating dialog with simulated pointer input and checks which stars light up, how they
 * pulse and what a release or a click on the background leaves in the manager. Tests show the
 * dialog through RateManager and, where input has to count, first run 0.6 s of frames to pass the
 * guard that ignores early presses. Positions are read from the live stars, so a dialog must exist
 * whenever Star is called. An answer destroys the dialog, which is why it is fetched again from
 * the manager afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/EventSystem.h"
#include "tests/framework/rating/RateTestSupport.h"

namespace zk::testing {
namespace {

class RateDialogTest : public RateTest {
protected:
    RateDialog* ShowDialog() {
        EXPECT_TRUE(Rate().ShowRateDialog());
        return Rate().Dialog();
    }
    // Every star shows the sprite and colour of its state, at rest scale once no pulse runs.
    static void ExpectStarsMatchTheirState(RateDialog* d, int on) {
        for (size_t i = 0; i < d->stars.size(); ++i) {
            RateStar* s = d->stars[i];
            SCOPED_TRACE(i);
            // The parameter is a count and i an index: with on = 2, stars 0 and 1 must be on and
            // stars 2 to 4 off.
            bool shouldBeOn = static_cast<int>(i) < on;
            EXPECT_EQ(s->IsOn(), shouldBeOn);
            EXPECT_EQ(s->image->sprite, shouldBeOn ? s->onSprite : s->offSprite);
            if (!s->IsPulsing()) {
                EXPECT_FLOAT_EQ(s->transform().localScale().x, 1.0f);
            }
        }
    }
};

TEST_F(RateDialogTest, StarsAreWhereThePointerFindsThem) {
    RateDialog* d = ShowDialog();
    ASSERT_EQ(d->stars.size(), 5u);
    host->RunFrame();
    for (int i = 0; i < 5; ++i) {
        auto hits = engine::EventSystem::RaycastAll(Star(i));
        ASSERT_FALSE(hits.empty());
        // Only the front hit counts: a graphic covering the star would leave it in the list, but
        // behind the front.
        EXPECT_EQ(hits.front().gameObject, &d->stars[static_cast<size_t>(i)]->gameObject());
    }
    ExpectStarsMatchTheirState(d, 1);
}

TEST_F(RateDialogTest, PressingTheSecondStarAndDraggingToTheFourthRatesFour) {
    ShowDialog();
    Seconds(0.6);
    size_t before = Opened().size();
    Press(Star(1));
    EXPECT_EQ(Rate().Dialog()->RateScore(), 2);
    // No release has been sent since the press, so these moves are a drag and the score follows
    // the star under the pointer.
    Move(Star(2));
    Move(Star(3));
    EXPECT_EQ(Rate().Dialog()->RateScore(), 4);
    ExpectStarsMatchTheirState(Rate().Dialog(), 4);
    Release(Star(3));
    host->RunFrame();
    EXPECT_EQ(Rate().Dialog(), nullptr);
    EXPECT_EQ(Rate().Data().State, RateState::Rated);
    EXPECT_EQ(Rate().RateScore(), 4);
    ASSERT_EQ(Opened().size(), before + 1);
    EXPECT_EQ(Opened().back(), "market://details?id=com.zentrik.rope");
}

TEST_F(RateDialogTest, HoveringWithoutAPressSelectsNothing) {
    ShowDialog();
    Seconds(0.6);
    Move(Star(4));
    // The dialog opens with one star chosen, so an ignored hover leaves 1, not 0.
    EXPECT_EQ(Rate().Dialog()->RateScore(), 1);
}

TEST_F(RateDialogTest, TheGuardAfterShowing) {
    struct Case {
        const char* name;
        double pressAt, releaseAt;  // seconds after showing
        bool answered;
    } cases[] = {
        {"tap within the guard", 0.1, 0.2, false},
        // The press was not taken, so its release must not rate one star and open the mail.
        {"press within, release after", 0.3, 0.8, false},
        {"press and release after", 0.6, 0.7, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ShowDialog();
        size_t before = Opened().size();
        // Times become whole frames at 60 per second, and Press runs one more. In the second case
        // the press comes after 18 frames and the release after 18 + 1 + 30 = 49, about 0.82 s.
        Seconds(c.pressAt);
        Press(Star(0));
        Seconds(c.releaseAt - c.pressAt);
        Release(Star(0));
        host->RunFrame();
        EXPECT_EQ(Rate().Data().State == RateState::Rated, c.answered);
        EXPECT_EQ(Opened().size(), before + (c.answered ? 1 : 0));
        EXPECT_EQ(Rate().Dialog() != nullptr, !c.answered);
        // An unanswered dialog is still up and would stay in the scene for the next case.
        if (Rate().Dialog()) engine::DestroyImmediate(&Rate().Dialog()->gameObject());
    }
}

TEST_F(RateDialogTest, TheBackgroundPostponesOnlyAfterTheGuard) {
    RateDialog* d = ShowDialog();
    engine::Vec2 outside = CentreOf(d->background) + engine::Vec2{0, 400};
    // Makes sure that 400 pixels above the centre is clear of the panel; otherwise the clicks
    // below would test something else.
    ASSERT_EQ(engine::EventSystem::RaycastAll(outside).front().gameObject, &d->background->gameObject());
    host->Click(outside);
    ASSERT_NE(Rate().Dialog(), nullptr);
    EXPECT_EQ(Rate().CountToShow(), 0);
    Seconds(0.6);
    host->Click(outside);
    host->RunFrame();
    EXPECT_EQ(Rate().Dialog(), nullptr);
    EXPECT_EQ(Rate().CountToShow(), 1);
    EXPECT_EQ(Rate().Data().State, RateState::Unrated);
    EXPECT_TRUE(Opened().empty());
}

TEST_F(RateDialogTest, AQuickDragBackAndForthLeavesEveryStarAsItShows) {
    ShowDialog();
    Seconds(0.6);
    Press(Star(0));
    // Far quicker than a pulse: each star turns on, off and on again while pulsing.
    for (int round = 0; round < 3; ++round) {
        for (int i = 1; i < 5; ++i) Move(Star(i));
        for (int i = 3; i >= 1; --i) Move(Star(i));
    }
    RateDialog* d = Rate().Dialog();
    // The last move of each round ends on star index 1, which is a score of 2.
    EXPECT_EQ(d->RateScore(), 2);
    ExpectStarsMatchTheirState(d, 2);
    Seconds(1);
    ExpectStarsMatchTheirState(d, 2);
    for (RateStar* s : d->stars) EXPECT_FALSE(s->IsPulsing());
}

TEST_F(RateDialogTest, ATurnedOnStarPulsesOnceBackToRestScale) {
    ShowDialog();
    Seconds(0.6);
    RateStar* third = Rate().Dialog()->stars[2];
    Press(Star(2));
    EXPECT_TRUE(third->IsPulsing());
    EXPECT_GT(third->transform().localScale().x, 1.05f);
    Seconds(0.25);  // halfway: 1 + 0.1 x 0.5^2
    EXPECT_NEAR(third->transform().localScale().x, 1.025f, 0.01f);
    // If 0.25 s is halfway, the pulse lasts 0.5 s, and 0.25 + 0.3 s is past its end.
    Seconds(0.3);
    EXPECT_FALSE(third->IsPulsing());
    EXPECT_FLOAT_EQ(third->transform().localScale().x, 1.0f);
}

TEST_F(RateDialogTest, ReferenceResolutionFollowsTheScreen) {
    struct Case {
        int w, h;
        engine::Vec2 reference;
    } cases[] = {{540, 960, {900, 1600}}, {960, 540, {1600, 900}}, {800, 800, {1600, 900}}};
    // The reference is portrait only when the height exceeds the width; the square 800 x 800
    // screen gets the landscape one.
    for (auto& c : cases) {
        SCOPED_TRACE(c.w);
        Restart();
        engine::Screen::SetSize(c.w, c.h);
        RateDialog* d = ShowDialog();
        EXPECT_EQ(d->canvas->referenceResolution.x, c.reference.x);
        EXPECT_EQ(d->canvas->referenceResolution.y, c.reference.y);
        engine::DestroyImmediate(&d->gameObject());
    }
}

}  // namespace
}  // namespace zk::testing
