/*
 * Tests of camera helpers that work out how much world a screen shows and zoom a camera to fit a
 * design's proportions on a different screen. Each test shares one camera and a simulated 900 by
 * 1600 screen, and switches between orthographic and perspective, where the same zoom changes
 * different fields. The scale functions give the factors that the adjusting zooms then apply.
 */
#include <cmath>
#include <numbers>

#include "engine/render/Camera.h"
#include "framework/core/CameraExtensions.h"
#include "tests/support/EngineTest.h"

using engine::Camera;
using engine::Vec3;
using zk::CameraExtensions;

namespace {

class CameraExtensionsTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A 9:16 portrait screen. The expected widths below follow from this ratio.
        engine::Screen::SetSize(900, 1600);
        camera = engine::GameObject::Create("Camera")->AddComponent<Camera>();
    }
    Camera* camera = nullptr;
};

TEST_F(CameraExtensionsTest, OrthographicWorldSizeFollowsTheScreenAspect) {
    camera->orthographic = true;
    // The size is half the visible height, so 8 gives 16 units of height and 16 * 900 / 1600 = 9
    // of width. The distance of 10 plays no part.
    camera->orthographicSize = 8;
    Vec3 size = CameraExtensions::GetScreenWorldSize(*camera, 10);
    EXPECT_FLOAT_EQ(size.x, 9);
    EXPECT_FLOAT_EQ(size.y, 16);
    EXPECT_EQ(size.z, 0);
}

TEST_F(CameraExtensionsTest, PerspectiveWorldSizeIsTheFrustumAtThatDistance) {
    camera->fieldOfView = 90;  // half-height at distance d is d * tan(45 degrees) = d
    // At distance 10 this is 20 units high and 20 * 0.5625 = 11.25 wide; z is expected to be twice
    // the distance.
    const Vec3 expected{2 * 10 * 900.0f / 1600.0f, 2 * 10, 2 * 10};
    Vec3 atOrigin = CameraExtensions::GetScreenWorldSize(*camera, 10);
    EXPECT_NEAR(atOrigin.x, expected.x, 1e-3);
    EXPECT_NEAR(atOrigin.y, expected.y, 1e-3);
    EXPECT_NEAR(atOrigin.z, expected.z, 1e-3);
    // Moving or turning the camera changes where it looks, not how much it sees.
    camera->transform().SetPosition({3, 4, -20});
    camera->transform().SetEulerAngles({10, 30, 0});
    Vec3 moved = CameraExtensions::GetScreenWorldSize(*camera, 10);
    EXPECT_NEAR(moved.x, expected.x, 1e-3);
    EXPECT_NEAR(moved.y, expected.y, 1e-3);
    EXPECT_NEAR(moved.z, expected.z, 1e-3);
}

TEST_F(CameraExtensionsTest, Scales) {
    // The width scale is the real aspect divided by the design aspect: (9 / 19.5) / (9 / 16) is
    // about 0.82. The height scale is its inverse, about 1.22.
    EXPECT_NEAR(CameraExtensions::GetScaleToAdjustWidth(9, 16, 9, 19.5f), 16 / 19.5, 1e-6);
    EXPECT_NEAR(CameraExtensions::GetScaleToAdjustHeight(9, 16, 9, 19.5f), 19.5 / 16, 1e-6);
    EXPECT_NEAR(CameraExtensions::GetScaleToAdjustWidth(9, 16, 3, 4), (3.0 / 4) / (9.0 / 16), 1e-6);
}

TEST_F(CameraExtensionsTest, ZoomDividesTheSizeOrNarrowsTheFieldOfView) {
    camera->orthographic = true;
    camera->orthographicSize = 6;
    CameraExtensions::Zoom(*camera, 2);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 3);

    camera->orthographic = false;
    camera->fieldOfView = 90;
    // The tangent of the half angle is divided, not the angle: 90 degrees becomes about 53.13, not
    // 45. Zooming by 0.5 afterwards therefore restores 90 exactly, within rounding.
    CameraExtensions::Zoom(*camera, 2);  // tan(45) / 2 = 0.5
    EXPECT_NEAR(camera->fieldOfView, 2 * std::atan(0.5) * 180 / std::numbers::pi, 1e-4);
    CameraExtensions::Zoom(*camera, 0.5f);
    EXPECT_NEAR(camera->fieldOfView, 90, 1e-4);

    // Factors that are negative, zero or NaN leave the camera as it was.
    for (float bad : {-1.0f, 0.0f, std::nanf("")}) {
        CameraExtensions::Zoom(*camera, bad);
        EXPECT_NEAR(camera->fieldOfView, 90, 1e-4) << bad;
    }
}

TEST_F(CameraExtensionsTest, ZoomOutOnlyWhenTheScreenIsNarrowerThanTheDesign) {
    camera->orthographic = true;
    camera->orthographicSize = 5;
    // Design size first, then real size. The scale of about 0.82 is below 1, so the size grows
    // from 5 to about 6.09 and the full design width fits.
    EXPECT_TRUE(CameraExtensions::ZoomOutToAdjustWidth(*camera, 9, 16, 9, 19.5f));
    EXPECT_NEAR(camera->orthographicSize, 5 / (16 / 19.5), 1e-4);

    camera->orthographicSize = 5;
    // A 3:4 screen is wider than the design and already shows its full width, so the call returns
    // false and changes nothing.
    EXPECT_FALSE(CameraExtensions::ZoomOutToAdjustWidth(*camera, 9, 16, 3, 4));
    EXPECT_EQ(camera->orthographicSize, 5);

    // On a wide screen the height form zooms out instead.
    EXPECT_TRUE(CameraExtensions::ZoomOutToAdjustHeight(*camera, 9, 16, 3, 4));
    EXPECT_NEAR(camera->orthographicSize, 5 / ((9.0 / 16) / (3.0 / 4)), 1e-4);
}

TEST_F(CameraExtensionsTest, TheScreenIsTheDefaultRealSize) {
    // The same 9:19.5 ratio as the explicit sizes above, now read from the screen because the real
    // size is left out.
    engine::Screen::SetSize(900, 1950);
    camera->orthographic = true;
    camera->orthographicSize = 5;
    EXPECT_TRUE(CameraExtensions::ZoomOutToAdjustWidth(*camera, 9, 16));
    EXPECT_NEAR(camera->orthographicSize, 5 / (16 / 19.5), 1e-4);
    camera->orthographicSize = 5;
    // This form applies the scale in either direction. Here it is about 1.22, so the camera zooms
    // in and the size falls to about 4.10.
    CameraExtensions::ZoomToAdjustHeight(*camera, 9, 16);
    EXPECT_NEAR(camera->orthographicSize, 5 * (16 / 19.5), 1e-4);
    camera->orthographicSize = 5;
    CameraExtensions::ZoomToAdjustWidth(*camera, 9, 16);
    EXPECT_NEAR(camera->orthographicSize, 5 / (16 / 19.5), 1e-4);
    camera->orthographicSize = 5;
    EXPECT_FALSE(CameraExtensions::ZoomOutToAdjustHeight(*camera, 9, 16));
    EXPECT_EQ(camera->orthographicSize, 5);
}

}  // namespace
