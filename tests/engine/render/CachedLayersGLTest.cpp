// The renderer's cached layers (the static scene layer and the overlay texture) against
// drawing everything every frame: two renderers see the same world frame after frame while
// things in it change, and their pixels must agree (exactly for the scene, within one 8-bit
// step where the overlay is composited).
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/rope/RopeModule.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITypes.h"
#include "tests/engine/render/GLFixture.h"

namespace engine::testing {
namespace {

// With rope: no mesh with alpha, a panel over the whole screen and a rope falling across
// it, the frames that start from the layer with the overlay already in it.
std::string SceneJson(bool ui, bool rope = false) {
    std::string objects = R"(
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 7, -9], "rotation": [35, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "#4fb0ffff", "backgroundBottomColor": "#cfeaffff", "fogStart": 10, "fogEnd": 30}]},
  {"name": "Light", "rotation": [50, -35, 0], "components": [{"type": "Light", "shadowStrength": 0.3}]},
  {"name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "T/Ground", "color": "#ffd59eff", "castShadows": false}]},)";
    if (!rope)
        objects += R"(
  {"name": "Glass", "position": [0, 1, -1], "components": [{"type": "MeshRenderer", "mesh": "T/Sphere", "color": "#80c0ff80"}]},)";
    objects += R"(
  {"name": "Mover", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "T/Box", "color": "#3050ffff"}]})";
    const char* meshes[] = {"T/Capsule", "T/Box", "T/Sphere"};
    for (int i = 0; i < 9; ++i) {
        std::string x = std::to_string((i % 3) * 2 - 2), z = std::to_string((i / 3) * 2 - 1);
        objects += R"(, {"name": "M)" + std::to_string(i) + R"(", "position": [)" + x + ", 0.6, " + z +
                   R"(], "scale": 0.7, "components": [{"type": "MeshRenderer", "mesh": ")" + meshes[i % 3] +
                   R"(", "color": "#ff7a66ff"}]})";
    }
    if (rope) {
        objects += R"(, {"name": "Rope Solver", "components": [{"type": "RopeSolver"},
       {"type": "Rope", "resolution": 0.1, "particleCapacity": 128, "path": [[-3, 2.5, -1], [3, 2.5, 1.5]]},
       {"type": "ExtrudedRopeRenderer", "thickness": 0.15}]})";
        objects += R"(, {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
       {"type": "CanvasScaler", "referenceResolution": [1080, 1920]}], "children": [
         {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]},
            {"type": "Image", "color": "#ffffffb0"}]}]})";
    } else if (ui) {
        objects += R"(, {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
       {"type": "CanvasScaler", "referenceResolution": [1080, 1920]}], "children": [
         {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
            "anchoredPosition": [0, -300], "sizeDelta": [900, 400]}, {"type": "Image", "color": "#ffffffb0"}],
          "children": [{"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"type": "Text", "text": "Level 3", "fontSize": 96, "bold": true, "alignment": 4, "color": "#2d3a5ad0"}]}]}]})";
    }
    return R"({"type": "Scene", "objects": [)" + objects + "]}";
}

struct Case {
    const char* name;
    bool ui;
    bool rope;
    // Called before each of the frames with the frame's number.
    std::function<void(int frame)> change;
};

// The name must belong to an active object in the loaded scene, because the result of the lookup
// is used directly.
void Move(const char* name, Vec3 p) { GameObject::Find(name)->transform().SetPosition(p); }

const Case kCases[] = {
    {"nothing changes", true, false, [](int) {}},
    {"a caster moves every frame", false, false, [](int f) { Move("Mover", {0.1f * static_cast<float>(f), 0.5f, 0}); }},
    {"a settled mesh moves once", false, false, [](int f) { if (f == 7) Move("M4", {0.3f, 0.6f, 0.2f}); }},
    {"a settled mesh changes colour", false, false,
     [](int f) { if (f == 7) GameObject::Find("M2")->GetComponent<MeshRenderer>()->color = {0.2f, 0.9f, 0.3f, 1}; }},
    {"a settled mesh turns transparent", false, false,
     [](int f) { if (f == 7) GameObject::Find("M5")->GetComponent<MeshRenderer>()->color = {1, 1, 1, 0.5f}; }},
    {"a settled mesh is switched off", false, false, [](int f) { if (f == 7) GameObject::Find("M0")->SetActive(false); }},
    {"the camera moves once", false, false,
     [](int f) { if (f == 7) GameObject::Find("Main Camera")->transform().SetPosition({0.5f, 7, -9}); }},
    {"the light turns", false, false,
     [](int f) { if (f == 7) GameObject::Find("Light")->transform().SetEulerAngles({60, 20, 0}); }},
    {"the background colour changes", false, false,
     [](int f) { if (f == 7) Camera::main()->backgroundColor = {0.9f, 0.3f, 0.3f, 1}; }},
    {"the overlay text changes once", true, false,
     [](int f) { if (f == 7) GameObject::Find("Label")->GetComponent<Text>()->text = "Level 4"; }},
    {"the overlay moves every frame", true, false,
     [](int f) { GameObject::Find("Panel")->GetComponent<RectTransform>()->anchoredPosition = {0, -300.0f - static_cast<float>(f)}; }},
    {"a rope falls under the overlay", true, true, [](int) {}},
    {"a rope falls and a settled mesh moves", true, true, [](int f) { if (f == 8) Move("M4", {0.3f, 0.6f, 0.2f}); }},
};

class CachedLayersGL : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        RegisterUITypes();
        RegisterPhysicsTypes();
        RegisterRopeTypes();
        Resources::SetOverride("T/Capsule", R"({"type": "Mesh", "primitive": "Capsule"})");
        Resources::SetOverride("T/Box", R"({"type": "Mesh", "primitive": "Box"})");
        Resources::SetOverride("T/Sphere", R"({"type": "Mesh", "primitive": "Sphere"})");
        Resources::SetOverride("T/Ground", R"({"type": "Mesh", "primitive": "Plane", "size": [40, 40]})");
    }
};

// Largest difference of any channel of any pixel.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Two 8-bit channels differ by 255 at most, so 256 marks a size mismatch that no tolerance
    // could let through.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    return worst;
}

TEST_F(CachedLayersGL, CachedFramesMatchFramesDrawnInFull) {
    for (int samples : {1, 4}) {
        std::string err;
        auto cached = OffscreenRenderer::Create(270, 480, &err, samples);
        auto plain = OffscreenRenderer::Create(270, 480, &err, samples);
        ASSERT_TRUE(cached && plain) << err;
        // The UI lays out for the size drawn, so the overlay is on screen where it is composited.
        Screen::SetSize(270, 480);
        plain->renderer().cacheStaticLayer = false;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", samples " + std::to_string(samples));
            Resources::SetOverride("Scenes/Cached", SceneJson(c.ui, c.rope));
            ASSERT_TRUE(World::Current().LoadScene("Scenes/Cached"));
            int fewerDraws = 0, composed = 0;
            for (int f = 0; f < 16; ++f) {
                c.change(f);
                host->RunFrame();
                cached->Render();
                plain->Render();
                int diff = MaxDifference(cached->ReadPixels(), plain->ReadPixels());
                // The scene layer is exact; the overlay composite may round one step apart.
                EXPECT_LE(diff, c.ui ? 1 : 0) << "frame " << f;
                if (cached->renderer().stats().drawCalls < plain->renderer().stats().drawCalls) ++fewerDraws;
                if (cached->renderer().stats().composedLayer) ++composed;
                if (const char* out = std::getenv("ZK_SCREENSHOT_DIR"); out && f == 15)
                    cached->SavePng(std::string(out) + "/cached-" + std::to_string(&c - kCases) + ".png");
            }
            // The caches were in use for most frames, not just drawn around.
            EXPECT_GE(fewerDraws, 4);
            // Single-sampled, the rope scenes start most frames from the composed layer;
            // anything else drawn after the layer (the glass, a moving caster) rules it out.
            if (c.rope && samples == 1) {
                EXPECT_GE(composed, 4);
            } else if (!c.rope) {
                EXPECT_EQ(composed, 0);
            }
        }
        cached.reset();
        plain.reset();
    }
}

}  // namespace
}  // namespace engine::testing
