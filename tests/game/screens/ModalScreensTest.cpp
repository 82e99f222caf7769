// The framework's screens that must be answered or closed (consent, the rating prompt, the
// dummy ad) keep the player's finger from the stage beneath them: a press on one does not
// drag the rope, and a drag already held lets go when one opens.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/content/Template.h"
#include "framework/ads/DummyAds.h"
#include "framework/consent/ConsentDialog.h"
#include "framework/rating/RateDialog.h"
#include "game/app/GameApp.h"
#include "game/rope/ManualRopeController.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

struct Modal {
    const char* name;
    // Opens the screen over the game; nullptr: nothing opens (the control case).
    std::function<engine::GameObject*()> open;
};

engine::GameObject* Open(const std::string& path, const std::function<void(engine::GameObject&)>& show) {
    auto* t = engine::Resources::Load<engine::Template>(path);
    EXPECT_NE(t, nullptr) << path;
    engine::GameObject* go = t ? engine::Instantiate(*t) : nullptr;
    if (go) show(*go);
    return go;
}

const Modal kModals[] = {
    {"ConsentDialog",
     [] {
         return Open("Templates/ConsentDialog", [](engine::GameObject& go) {
             auto* d = go.GetComponent<zk::ConsentDialog>();
             ASSERT_NE(d, nullptr);
             d->ShowBackgrond(0);
             d->ShowDialog(0);
         });
     }},
    {"RateDialog",
     [] {
         return Open("Templates/RateDialog", [](engine::GameObject& go) {
             auto* d = go.GetComponent<zk::RateDialog>();
             ASSERT_NE(d, nullptr);
             d->Show("Enjoying the game?");
         });
     }},
    {"DummyAds",
     [] {
         return Open("Templates/DummyAds", [](engine::GameObject& go) {
             auto* d = go.GetComponent<zk::DummyAds>();
             ASSERT_NE(d, nullptr);
             d->Show(zk::DummyAds::AdType::Interstitial);
         });
     }},
};

class ModalScreensTest : public testing::GameTest, public ::testing::WithParamInterface<Modal> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(host->LoadScene(GameScene));
        host->RunFrames(2);
        rope = engine::GameObject::FindObjectOfType<ManualRopeController>();
        ASSERT_NE(rope, nullptr);
    }
    void TearDown() override {
        host->PointerUp(kAt);
        GameTest::TearDown();
    }
    // Low on the screen, beside the dialogs' panels and buttons, where the game takes drags.
    static constexpr engine::Vec2 kAt{60, 150};
    ManualRopeController* rope = nullptr;
};

// The control: the same press on the bare stage drags the rope, so the cases below can fail.
TEST_F(ModalScreensTest, APressOnTheBareStageDragsTheRope) {
    host->PointerDown(kAt);
    Steps(3);
    EXPECT_TRUE(rope->isTouching);
}

TEST_P(ModalScreensTest, APressOnTheScreenDoesNotReachTheStage) {
    ASSERT_NE(GetParam().open(), nullptr);
    host->RunFrame();
    const engine::Vec3 before = rope->transform().position();
    host->PointerDown(kAt);
    Steps(3);
    host->PointerMove({kAt.x + 200, kAt.y + 200});
    Steps(3);
    EXPECT_FALSE(rope->isTouching);
    EXPECT_EQ(rope->transform().position(), before);
}

TEST_P(ModalScreensTest, ADragHeldWhenTheScreenOpensLetsGoUntilTheFingerIsLifted) {
    host->PointerDown(kAt);
    Steps(3);
    ASSERT_TRUE(rope->isTouching);
    engine::GameObject* screen = GetParam().open();
    ASSERT_NE(screen, nullptr);
    Steps(3);
    EXPECT_FALSE(rope->isTouching);
    // Closed while the finger is still down: the rope waits for a new press.
    engine::Destroy(screen);
    Steps(3);
    EXPECT_FALSE(rope->isTouching);
    host->PointerUp(kAt);
    Steps(1);
    host->PointerDown(kAt);
    Steps(3);
    EXPECT_TRUE(rope->isTouching);
}

INSTANTIATE_TEST_SUITE_P(FrameworkScreens, ModalScreensTest, ::testing::ValuesIn(kModals),
                         [](const ::testing::TestParamInfo<Modal>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace game
