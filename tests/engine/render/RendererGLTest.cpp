#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/GLFixture.h"

namespace engine::testing {
namespace {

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
    EXPECT_GT(ca.r, ca.b) << "the box is drawn, orange-ish, over the blue background";
    Color bg = PixelAt(px, 5, 955);
    EXPECT_NEAR(bg.b, 0.9f, 0.02f);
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
    cam->orthographicSize = 5;
    camObj->transform().SetPosition({0, 0, -10});
    // A white sprite 2 x 2 units, half transparent red.
    static Texture tex(4, 4);
    std::fill(tex.pixels.begin(), tex.pixels.end(), uint8_t{255});
    static Sprite sprite;
    sprite.texture = &tex;
    sprite.pixelsPerUnit = 2;
    auto* s = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    s->sprite = &sprite;
    s->color = {1, 0, 0, 0.5f};
    s->gameObject().transform().SetPosition({-2, 0, 0});
    auto* ps = GameObject::Create("Burst")->AddComponent<ParticleSystem>();
    ps->gameObject().transform().SetPosition({2, 0, 0});
    ps->startColor = ps->endColor = {0, 1, 0, 1};
    ps->startSpeedMin = ps->startSpeedMax = 0;
    ps->startSizeMin = ps->startSizeMax = 1.5f;
    ps->gravityModifier = 0;
    ps->burstCount = 3;
    ps->Play();
    gl->Render();
    auto px = gl->ReadPixels();
    Vec3 sp = cam->WorldToScreenPoint({-2, 0, 0});
    Color c = PixelAt(px, static_cast<int>(sp.x), static_cast<int>(sp.y));
    EXPECT_NEAR(c.r, 0.5f, 0.05f) << "half red over blue";
    EXPECT_NEAR(c.b, 0.5f, 0.05f);
    Vec3 pp = cam->WorldToScreenPoint({2, 0, 0});
    Color p = PixelAt(px, static_cast<int>(pp.x), static_cast<int>(pp.y));
    EXPECT_GT(p.g, 0.5f) << "green particles at the emitter";
    s->color.a = 0;
    gl->Render();
    px = gl->ReadPixels();
    c = PixelAt(px, static_cast<int>(sp.x), static_cast<int>(sp.y));
    EXPECT_LT(c.r, 0.05f) << "alpha 0 hides the sprite";
}

}  // namespace
}  // namespace engine::testing
