// The headless screenshot of a small scene: lit capsule and box, the rope tube, and a UI
// panel with text and a button. Rendered with whatever GL the machine has (Mesa's
// llvmpipe through SDL's offscreen driver in CI); skipped when there is none.
#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UITypes.h"
#include "engine/physics/Physics.h"
#include "engine/rope/ExtrudedRopeRenderer.h"
#include "engine/rope/RopeModule.h"
#include "tests/engine/render/GLFixture.h"

namespace engine::testing {
namespace {

// The canvas is laid out for 1080 x 1920 and drawn at 540 x 960, which halves every UI measure.
// The panel is 1080 - 200 = 880 wide and runs from y 100 to 600, so it covers x 50 to 490 and y 50
// to 300 in pixels. The button starts 60 above the panel's bottom and is 400 x 160, giving x 170
// to 370 and y 80 to 160. Zero gravity keeps the rope straight between its path points. The pixel
// checks below depend on these numbers.
const char* kScene = R"({"type": "Scene", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -9], "rotation": [30, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "#3060e0ff"}]},
  {"name": "Light", "rotation": [50, -35, 0], "components": [{"type": "Light", "shadowStrength": 0}]},
  {"name": "Capsule", "position": [-1.5, 1, 1], "components": [{"type": "MeshRenderer", "mesh": "T/Capsule", "color": "#ff3020ff"}]},
  {"name": "Box", "position": [1.5, 0.5, 1], "components": [{"type": "MeshRenderer", "mesh": "T/Box", "color": "#20e040ff"}]},
  {"name": "Rope Solver", "components": [{"type": "RopeSolver", "gravity": [0, 0, 0]},
     {"type": "Rope", "path": [[-3, 2.5, 0], [3, 2.5, 0]]},
     {"type": "ExtrudedRopeRenderer", "thickness": 0.15, "color": "#ffff00ff"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}, {"type": "StandaloneInputModule"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "CanvasScaler", "referenceResolution": [1080, 1920]}],
   "children": [
     {"name": "Panel", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
        "anchoredPosition": [0, 100], "sizeDelta": [-200, 500]},
       {"type": "Image", "color": "#ffffffff"}],
      "children": [
        {"name": "Caption", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 120]},
          {"type": "Text", "text": "Stage clear", "fontSize": 64, "bold": true, "alignment": 4, "color": "#000000ff"}]},
        {"name": "NextButton", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
           "anchoredPosition": [0, 60], "sizeDelta": [400, 160]},
          {"type": "Image", "color": "#ff00ffff"}, {"type": "Button"}]}]}]}]})";

// Loads the scene before each test and has the world draw it in each frame.
class SceneGL : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the rest
        // would go on with no renderer.
        if (IsSkipped()) return;
        // The scene names its components by type, so the types must be registered before it loads.
        RegisterUITypes();
        RegisterPhysicsTypes();
        RegisterRopeTypes();
        // The mesh names used in the scene resolve to these overrides, which must also be in place
        // before the load.
        Resources::SetOverride("T/Capsule", R"({"type": "Mesh", "primitive": "Capsule"})");
        Resources::SetOverride("T/Box", R"({"type": "Mesh", "primitive": "Box"})");
        Resources::SetOverride("Scenes/GLTest", kScene);
        ASSERT_TRUE(World::Current().LoadScene("Scenes/GLTest"));
        World::Current().SetRenderCallback([this] { gl->Render(); });
    }
    // Drops the fraction and ignores depth, so the point must lie well inside what it samples.
    Color At(const std::vector<uint8_t>& px, Vec3 p) { return PixelAt(px, static_cast<int>(p.x), static_cast<int>(p.y)); }
};

TEST_F(SceneGL, ScreenshotShowsTheSceneAndThePanelWhereItsAnchorsAre) {
    // The render callback draws during these frames, so the pixels can be read without a separate
    // Render.
    host->RunFrames(3);
    auto px = gl->ReadPixels();
    if (const char* out = std::getenv("ZK_SCREENSHOT_DIR")) gl->SavePng(std::string(out) + "/scene.png");
    // Not blank: many distinct colours.
    std::vector<uint32_t> seen;
    // Samples every 97th pixel, about 5300 of 518400. Since 97 does not divide the row length of
    // 540, the samples move across the columns instead of repeating the same ones.
    for (size_t i = 0; i < px.size(); i += 4 * 97) {
        // Alpha is left out, so pixels differing only in alpha count as one colour.
        uint32_t c = (uint32_t{px[i]} << 16) | (uint32_t{px[i + 1]} << 8) | px[i + 2];
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    EXPECT_GT(seen.size(), 50u);

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // The point is 0.6 above the capsule's centre, still inside its half height of 1.
    Color capsule = At(px, cam->WorldToScreenPoint({-1.5f, 1.6f, 1}));
    EXPECT_GT(capsule.r, capsule.g + 0.2f) << "red capsule, lit";
    Color box = At(px, cam->WorldToScreenPoint({1.5f, 0.5f, 1}));
    EXPECT_GT(box.g, box.r + 0.2f) << "green box";
    // The middle of the rope's path.
    Color tube = At(px, cam->WorldToScreenPoint({0, 2.5f, 0}));
    EXPECT_GT(tube.r, 0.5f) << "yellow tube";
    EXPECT_GT(tube.g, 0.5f);
    EXPECT_LT(tube.b, 0.4f);
    // The canvas is at scale 0.5: the panel spans x 50..490, y 50..300 on screen.
    Color inside = PixelAt(px, 60, 60), outsideLeft = PixelAt(px, 40, 60), above = PixelAt(px, 270, 310);
    EXPECT_GT(inside.r + inside.g + inside.b, 2.9f) << "white panel";
    EXPECT_LT(outsideLeft.r, 0.5f) << "background left of the panel";
    // White would give 2 here, while the background's red and green add up to only about 0.57.
    EXPECT_LT(above.r + above.g, 1.5f) << "no panel above its top";
    // The button (magenta) at 80 px above the panel's bottom, centred.
    Color button = PixelAt(px, 270, 50 + 30 + 10);
    EXPECT_GT(button.r, 0.9f);
    EXPECT_LT(button.g, 0.1f);
    EXPECT_GT(button.b, 0.9f);
    // The caption draws dark text pixels in the panel's top band.
    int dark = 0;
    // The caption is 120 high at the panel's top, so it covers y 240 to 300. The panel is white
    // and the text black, so low red can only come from glyphs.
    for (int y = 245; y < 300; ++y)
        for (int x = 60; x < 480; ++x)
            if (PixelAt(px, x, y).r < 0.3f) ++dark;
    EXPECT_GT(dark, 100);
}

TEST_F(SceneGL, SyntheticClickOnTheButtonReachesItsListener) {
    int clicks = 0;
    GameObject* b = GameObject::Find("NextButton");
    ASSERT_NE(b, nullptr);
    b->GetComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
    host->RunFrame();
    // Inside the button, which covers x 170 to 370 and y 80 to 160.
    host->Click({270, 100});
    EXPECT_EQ(clicks, 1);
    // Far above the panel's top at 300, so the count must stay at 1.
    host->Click({270, 600});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine::testing
