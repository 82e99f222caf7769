#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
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
