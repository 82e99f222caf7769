// A rectangle laid out by the screen's format: content's placement upright (and square),
// the landscape one on its side, and again when the screen turns or is resized.
#include <gtest/gtest.h>

#include "engine/content/Template.h"
#include "engine/core/Json.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "framework/ui/FrameworkUITypes.h"
#include "framework/ui/ScreenFormatLayout.h"
#include "tests/support/EngineTest.h"

namespace zk {
namespace {

class ScreenFormatLayoutTest : public engine::testing::EngineTest {
protected:
    // Registration has to come before Build, because the JSON there names its components by type
    // string.
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        RegisterFrameworkUITypes();
    }
    // Builds a canvas holding one plate with both placements: the upright one in its
    // RectTransform, the landscape one in ScreenFormatLayout. Upright, the anchors span the
    // parent's width, so a sizeDelta of -100 means 100 narrower than the parent; on its side both
    // anchors meet in one corner, so 550 by 230 is the size itself.
    engine::RectTransform* Build() {
        auto j = engine::ParseJson(R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
            "children": [{"name": "Plate", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                 "anchoredPosition": [0, 150], "sizeDelta": [-100, 150]},
                {"type": "ScreenFormatLayout", "landscape": {"anchorMin": [0, 1], "anchorMax": [0, 1],
                 "pivot": [0, 1], "anchoredPosition": [40, -290], "sizeDelta": [550, 230]}}]}]})");
        EXPECT_TRUE(j);
        engine::GameObject* root = engine::BuildObjectTree(*j, "test", nullptr);
        EXPECT_NE(root, nullptr);
        root->SetActive(true);
        return root->transform().Find("Plate")->gameObject().GetComponent<engine::RectTransform>();
    }
};

TEST_F(ScreenFormatLayoutTest, EachFormatTakesItsPlacementAndATurnMovesItAgain) {
    struct Case {
        int width, height;
        bool landscape;
    };
    // The screen is upright before the plate exists, so the first case checks the authored
    // placement with no turn behind it.
    engine::Screen::SetSize(540, 960);
    engine::RectTransform* plate = Build();
    ASSERT_NE(plate, nullptr);
    // The order matters: 800x800 follows a landscape case, so a square screen must bring the
    // upright placement back and not just keep the last one.
    for (Case c : {Case{540, 960, false}, Case{960, 540, true}, Case{800, 800, false}, Case{2400, 1080, true},
                   Case{1080, 2400, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine::Screen::SetSize(c.width, c.height);
        // One frame is all the layout gets to notice the new size.
        host->RunFrame();
        const auto* layout = plate->GetComponent<ScreenFormatLayout>();
        EXPECT_EQ(layout->landscapeApplied(), c.landscape);
        if (c.landscape) {
            EXPECT_EQ(plate->anchorMin, (engine::Vec2{0, 1}));
            EXPECT_EQ(plate->pivot, (engine::Vec2{0, 1}));
            EXPECT_EQ(plate->anchoredPosition, (engine::Vec2{40, -290}));
            EXPECT_EQ(plate->sizeDelta, (engine::Vec2{550, 230}));
        } else {
            // These values were overwritten by the landscape case before, so they hold only if the
            // layout kept the authored ones.
            EXPECT_EQ(plate->anchorMin, (engine::Vec2{0, 0}));
            EXPECT_EQ(plate->anchorMax, (engine::Vec2{1, 0}));
            EXPECT_EQ(plate->anchoredPosition, (engine::Vec2{0, 150}));
            EXPECT_EQ(plate->sizeDelta, (engine::Vec2{-100, 150}));
        }
    }
}

}  // namespace
}  // namespace zk
