/*
 * Measures the world area a camera shows and zooms a camera by the ratio between a design's aspect
 * and a real one. The short fitting forms fill in the screen's pixel size, the long ones compute a
 * scale, and Zoom writes it into orthographicSize or fieldOfView; the ZoomOut forms stop before
 * Zoom unless the scale is below 1. Zooming works on the camera's current value, so repeating a
 * call zooms again instead of settling on one view.
 */
#include "framework/core/CameraExtensions.h"

#include <cmath>

#include "engine/core/Screen.h"

namespace zk {

namespace {
float ScreenWidth() { return static_cast<float>(engine::Screen::width()); }
float ScreenHeight() { return static_cast<float>(engine::Screen::height()); }
}  // namespace

engine::Vec3 CameraExtensions::GetScreenWorldSize(const engine::Camera& camera, float distance) {
    const float sw = ScreenWidth(), sh = ScreenHeight();
    if (camera.orthographic) {
        // orthographicSize is half the visible height. With size 5 on a 1920 by 1080 screen the
        // height is 10 and the width about 17.8; a screen height of 0 gives width 0 instead of a
        // division by zero.
        float height = 2 * camera.orthographicSize;
        float width = sh > 0 ? height * sw / sh : 0;
        return {width, height, 0};
    }
    // The screen's top-right corner is half the visible size away from the view axis.
    // Measured in the camera's own frame, so the answer does not depend on where the
    // camera stands or how it is turned.
    const engine::Transform& t = camera.transform();
    engine::Vec3 corner = camera.ScreenToWorldPoint({sw, sh, distance});
    // Undoing the rotation splits the offset from camera to corner into the camera's own right, up
    // and forward parts, and doubling turns the half extents into full ones.
    return (t.rotation().Inverse() * (corner - t.position())) * 2.0f;
}

float CameraExtensions::GetScaleToAdjustWidth(float idealWidth, float idealHeight, float realWidth,
                                              float realHeight) {
    // A 1080 by 1920 design on a 1080 by 2340 screen gives 0.4615 / 0.5625, about 0.82. Zooming by
    // that takes an orthographic size of 5 to about 6.09, which keeps the visible width at 5.625.
    // A zero among the sizes gives zero, infinity or NaN, and Zoom ignores each of them.
    return (realWidth / realHeight) / (idealWidth / idealHeight);
}

float CameraExtensions::GetScaleToAdjustHeight(float idealWidth, float idealHeight, float realWidth,
                                               float realHeight) {
    return 1.0f / GetScaleToAdjustWidth(idealWidth, idealHeight, realWidth, realHeight);
}

void CameraExtensions::Zoom(engine::Camera& camera, float scale) {
    // Zero would mean an infinite view and NaN an unreadable one: both leave the camera as is.
    if (!(scale > 0) || !std::isfinite(scale)) return;
    if (camera.orthographic) {
        camera.orthographicSize = camera.orthographicSize / scale;
    } else {
        // The visible size follows the tangent of half the angle, not the angle, so the tangent is
        // what gets divided. A 60 degree view at scale 2 becomes 2 * atan(0.577 / 2), about 32.2
        // degrees, not 30.
        const double halfFov = camera.fieldOfView * engine::Pi / 180.0 * 0.5;
        camera.fieldOfView = static_cast<float>(2.0 * std::atan(std::tan(halfFov) / scale) * 180.0 / engine::Pi);
    }
}

void CameraExtensions::ZoomToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight) {
    ZoomToAdjustWidth(camera, idealWidth, idealHeight, ScreenWidth(), ScreenHeight());
}
void CameraExtensions::ZoomToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight,
                                         float realWidth, float realHeight) {
    Zoom(camera, GetScaleToAdjustWidth(idealWidth, idealHeight, realWidth, realHeight));
}
void CameraExtensions::ZoomToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight) {
    ZoomToAdjustHeight(camera, idealWidth, idealHeight, ScreenWidth(), ScreenHeight());
}
void CameraExtensions::ZoomToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight,
                                          float realWidth, float realHeight) {
    Zoom(camera, GetScaleToAdjustHeight(idealWidth, idealHeight, realWidth, realHeight));
}

bool CameraExtensions::ZoomOutToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight) {
    return ZoomOutToAdjustWidth(camera, idealWidth, idealHeight, ScreenWidth(), ScreenHeight());
}
bool CameraExtensions::ZoomOutToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight,
                                            float realWidth, float realHeight) {
    float scale = GetScaleToAdjustWidth(idealWidth, idealHeight, realWidth, realHeight);
    // The negated test makes a NaN scale return false too.
    if (!(scale < 1)) return false;
    Zoom(camera, scale);
    return true;
}
bool CameraExtensions::ZoomOutToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight) {
    return ZoomOutToAdjustHeight(camera, idealWidth, idealHeight, ScreenWidth(), ScreenHeight());
}
bool CameraExtensions::ZoomOutToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight,
                                             float realWidth, float realHeight) {
    float scale = GetScaleToAdjustHeight(idealWidth, idealHeight, realWidth, realHeight);
    if (!(scale < 1)) return false;
    Zoom(camera, scale);
    return true;
}

}  // namespace zk
