/*
 * Checks that a camera's projection and its inverse agree, and that field of view, orthographic
 * size and the choice of main camera behave as expected. Make places a camera on a new object, and
 * the tests then set its lens and compare points, with tolerances for rounding. Expected pixels
 * assume a 540 x 960 screen with y upwards, so its centre is (270, 480). Screen points carry depth
 * in z, which the way back to world space needs.
 */
#include "engine/render/Camera.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {
namespace {

class CameraTest : public EngineTest {
protected:
    Camera* Make(Vec3 pos, Vec3 euler) {
        GameObject* go = GameObject::Create("Cam");
        go->transform().SetPosition(pos);
        go->transform().SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    Camera* cam = Make({0, 5, -10}, {25, 10, 0});
    cam->fieldOfView = 50;
    const Vec3 points[] = {{0, 0, 0}, {2, 1, 3}, {-3, 0.5f, -2}, {1, 4, 8}};
    for (const Vec3& p : points) {
        Vec3 s = cam->WorldToScreenPoint(p);
        Vec3 back = cam->ScreenToWorldPoint(s);
        EXPECT_NEAR(Distance(back, p), 0, 1e-3f);
    }
    // The point straight ahead lands in the screen's centre at its distance.
    Vec3 ahead = cam->transform().position() + cam->transform().forward() * 7;
    Vec3 s = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(s.x, 270, 1e-2f);
    EXPECT_NEAR(s.y, 480, 1e-2f);
    EXPECT_NEAR(s.z, 7, 1e-3f);
}

TEST_F(CameraTest, FieldOfViewSetsTheVisibleHeight) {
    Camera* cam = Make({0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 90;
    // At distance 4 a 90 degree view is 8 high: the top edge is 4 above the axis.
    Vec3 top = cam->ScreenToWorldPoint({270, 960, 4});
    EXPECT_NEAR(top.y, 4, 1e-3f);
    EXPECT_NEAR(top.x, 0, 1e-3f);
    Vec3 corner = cam->ScreenToWorldPoint({540, 960, 4});
    // Width follows from height by the aspect ratio: 4 * 540 / 960 = 2.25.
    EXPECT_NEAR(corner.x, 4 * 540.0f / 960.0f, 1e-3f);
    // Orthographic: the size is half the height whatever the distance.
    cam->orthographic = true;
    cam->orthographicSize = 3;
    EXPECT_NEAR(cam->ScreenToWorldPoint({270, 960, 10}).y, 3, 1e-3f);
    EXPECT_NEAR(cam->WorldToScreenPoint({0, -3, 50}).y, 0, 1e-2f);
}

// An untagged camera serves as main until an enabled one tagged MainCamera exists, and again once
// that one is disabled.
TEST_F(CameraTest, MainIsTheTaggedCamera) {
    Camera* a = Make({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(Camera::main(), a);
    Camera* b = Make({0, 0, 0}, {0, 0, 0});
    b->gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), a);
}

TEST_F(CameraTest, RayThroughTheCentreIsTheViewAxis) {
    Camera* cam = Make({1, 2, 3}, {30, 45, 0});
    Vec3 o, d;
    cam->ScreenPointToRay({270, 480}, o, d);
    // A dot product of 1 with the forward vector checks direction and unit length together.
    EXPECT_NEAR(Dot(d, cam->transform().forward()), 1, 1e-4f);
}

}  // namespace
}  // namespace engine::testing
