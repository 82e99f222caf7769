/*
 * Draws small scenes offscreen and compares single pixels with the colours expected there. Each
 * test builds its objects, renders, reads the frame back and uses the camera's own projection to
 * find the pixel to sample. A wrong projection can therefore fail these tests as well as wrong
 * drawing. Meshes, textures, materials and sprites are static, so they outlive the objects that
 * point to them.
 */
#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/GLFixture.h"

namespace engine::testing {
namespace {

// Inherits the 540 x 960 offscreen renderer and the skip when no context can be made.
class RendererGL : public GLTest {};

TEST_F(RendererGL, LitMeshesDrawInFrontOfTheBackground) {
    auto* camObj = GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = {0.2f, 0.4f, 0.9f, 1};
    camObj->transform().SetPosition({0, 3, -8});
    camObj->transform().SetEulerAngles({15, 0, 0});
    auto* lightObj = GameObject::Create("Light");
    lightObj->AddComponent<Light>();
    lightObj->transform().SetEulerAngles({50, -30, 0});

    static Mesh box = Primitives::Box();
    static Mesh capsule = Primitives::Capsule();
    auto* a = GameObject::Create("Box");
    auto* ra = a->AddComponent<MeshRenderer>();
    ra->sharedMesh = &box;
    ra->color = {1, 0.5f, 0.3f, 1};
    a->transform().SetPosition({-1.5f, 0.5f, 0});
    auto* b = GameObject::Create("Capsule");
    auto* rb = b->AddComponent<MeshRenderer>();
    rb->sharedMesh = &capsule;
    rb->color = {0.4f, 0.9f, 0.5f, 1};
    b->transform().SetPosition({1.5f, 1, 0});
    host->RunFrame();
    gl->Render();
    auto px = gl->ReadPixels();
    if (const char* out = std::getenv("ZK_SCREENSHOT_DIR")) gl->SavePng(std::string(out) + "/lit.png");
    Vec3 sa = cam->WorldToScreenPoint(a->transform().position());
    Color ca = PixelAt(px, static_cast<int>(sa.x), static_cast<int>(sa.y));
    // The background has far more blue than red and the box the reverse, so this holds only if the
    // box covers the pixel.
    EXPECT_GT(ca.r, ca.b) << "the box is drawn, orange-ish, over the blue background";
    // Rows count from the bottom, so (5, 955) is near the top left corner, away from both meshes.
    Color bg = PixelAt(px, 5, 955);
    EXPECT_NEAR(bg.b, 0.9f, 0.02f);
}

// Each material combination has a program of its own, and every one of them must take the
// camera it is drawn for: two cameras side by side see the same meshes from different
// places, an unlit one in its exact colour and a textured one in its texture's.
TEST_F(RendererGL, MaterialCombinationsDrawWithTheCameraTheyAreDrawnFor) {
    auto* lightObj = GameObject::Create("Light");
    lightObj->AddComponent<Light>();
    lightObj->transform().SetEulerAngles({50, -30, 0});
    Camera* cams[2];
    for (int i = 0; i < 2; ++i) {
        auto* o = GameObject::Create("Cam" + std::to_string(i));
        cams[i] = o->AddComponent<Camera>();
        cams[i]->backgroundColor = {0.2f, 0.2f, 0.2f, 1};
        // Camera 0 gets the left half of the frame, x 0 to 270, and camera 1 the right half, 270
        // to 540.
        cams[i]->rect = {0.5f * static_cast<float>(i), 0, 0.5f, 1};
        cams[i]->depth = static_cast<float>(i);
        // The different x positions make the same box land at a different place within each half,
        // so a program still holding the other camera's matrices would miss the sampled pixels.
        o->transform().SetPosition({i == 0 ? -1.0f : 1.5f, 2, -7});
        o->transform().SetEulerAngles({10, 0, 0});
    }
    static Mesh box = Primitives::Box();
    static Texture green(4, 4);
    // Four bytes per pixel, in the order red, green, blue, alpha.
    for (size_t i = 0; i < green.pixels.size(); i += 4) {
        green.pixels[i] = 20;
        green.pixels[i + 1] = 230;
        green.pixels[i + 2] = 40;
        green.pixels[i + 3] = 255;
    }
    // The bytes were written directly into the array, so the texture has to be told about the
    // change.
    green.MarkChanged();
    static Material unlitRed, textured, plainBlue;
    unlitRed.color = {1, 0, 0, 1};
    unlitRed.unlit = true;
    textured.texture = &green;
    plainBlue.color = {0.2f, 0.3f, 1, 1};
    // One item for each combination: unlit colour, lit texture and lit plain colour. Boxes 0.8
    // wide at a spacing of 1.4 leave gaps of 0.6 between them.
    struct Item {
        Material* material;
        float x;
    } items[] = {{&unlitRed, -1.2f}, {&textured, 0.2f}, {&plainBlue, 1.6f}};
    GameObject* objs[3];
    for (int i = 0; i < 3; ++i) {
        objs[i] = GameObject::Create("Box" + std::to_string(i));
        auto* r = objs[i]->AddComponent<MeshRenderer>();
        r->sharedMesh = &box;
        r->material = items[i].material;
        objs[i]->transform().SetPosition({items[i].x, 0.5f, 0});
        objs[i]->transform().SetLocalScale({0.8f, 0.8f, 0.8f});
    }
    host->RunFrame();
    gl->Render();
    auto px = gl->ReadPixels();
    for (Camera* cam : cams) {
        auto at = [&](int i) {
            // The result is used as a pixel of the whole frame with no offset added, so it must
            // already include the camera's rect.
            Vec3 s = cam->WorldToScreenPoint(objs[i]->transform().position());
            return PixelAt(px, static_cast<int>(s.x), static_cast<int>(s.y));
        };
        Color red = at(0), tex = at(1), blue = at(2);
        // Half of one 8-bit step: only a stored value of 255 passes, so any lighting on the unlit
        // material would show.
        EXPECT_NEAR(red.r, 1, 0.5f / 255) << "unlit: the material's exact colour";
        EXPECT_NEAR(red.g, 0, 0.5f / 255);
        EXPECT_NEAR(red.b, 0, 0.5f / 255);
        // Light changes the brightness, so only the gap between channels is checked. Unlit, the
        // texture's gap would be (230 - 20) / 255, about 0.82.
        EXPECT_GT(tex.g, tex.r + 0.3f) << "textured: the texture's green, lit";
        EXPECT_GT(tex.g, tex.b + 0.3f);
        EXPECT_GT(blue.b, blue.r + 0.3f) << "plain: the material's blue, lit";
    }
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST_F(RendererGL, SpritesBlendByAlphaAndParticlesShow) {
    auto* camObj = GameObject::Create("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = {0, 0, 1, 1};
    cam->orthographic = true;
    // A half height of 5 makes 10 units fill 960 pixels, or 96 pixels per unit. The sprite's
    // centre is then at x = 270 - 2 * 96 = 78 and the burst's at 462.
    cam->orthographicSize = 5;
    camObj->transform().SetPosition({0, 0, -10});
    // A white sprite 2 x 2 units, half transparent red.
    static Texture tex(4, 4);
    // White texels leave the sprite's own colour as the only tint.
    std::fill(tex.pixels.begin(), tex.pixels.end(), uint8_t{255});
    static Sprite sprite;
    sprite.texture = &tex;
    // Four texels at 2 per unit give the width of 2 units.
    sprite.pixelsPerUnit = 2;
    auto* s = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    s->sprite = &sprite;
    s->color = {1, 0, 0, 0.5f};
    s->gameObject().transform().SetPosition({-2, 0, 0});
    auto* ps = GameObject::Create("Burst")->AddComponent<ParticleSystem>();
    ps->gameObject().transform().SetPosition({2, 0, 0});
    ps->startColor = ps->endColor = {0, 1, 0, 1};
    // No speed and no gravity, so nothing carries the particles away from where they were emitted.
    ps->startSpeedMin = ps->startSpeedMax = 0;
    ps->startSizeMin = ps->startSizeMax = 1.5f;
    ps->gravityModifier = 0;
    ps->burstCount = 3;
    ps->Play();
    // No frame has run since Play, so the burst must be drawable at once.
    gl->Render();
    auto px = gl->ReadPixels();
    Vec3 sp = cam->WorldToScreenPoint({-2, 0, 0});
    Color c = PixelAt(px, static_cast<int>(sp.x), static_cast<int>(sp.y));
    // Blending gives 0.5 * red + 0.5 * blue, so both channels end near 0.5.
    EXPECT_NEAR(c.r, 0.5f, 0.05f) << "half red over blue";
    EXPECT_NEAR(c.b, 0.5f, 0.05f);
    Vec3 pp = cam->WorldToScreenPoint({2, 0, 0});
    Color p = PixelAt(px, static_cast<int>(pp.x), static_cast<int>(pp.y));
    EXPECT_GT(p.g, 0.5f) << "green particles at the emitter";
    s->color.a = 0;
    // Neither the camera nor the sprite has moved, so the earlier screen position still applies.
    // Only the alpha differs between the two frames.
    gl->Render();
    px = gl->ReadPixels();
    c = PixelAt(px, static_cast<int>(sp.x), static_cast<int>(sp.y));
    EXPECT_LT(c.r, 0.05f) << "alpha 0 hides the sprite";
}

}  // namespace
}  // namespace engine::testing
