#pragma once
// The world area a camera shows, and zooming a camera so a layout designed for one aspect
// ratio fits the screen's width or height.
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace zk {

class CameraExtensions {
public:
    // Width and height of the visible area at `distance` in front of the camera. The
    // perspective form also gives twice the distance as z; the orthographic form gives 0.
    static engine::Vec3 GetScreenWorldSize(const engine::Camera& camera, float distance);

    // (realWidth / realHeight) / (idealWidth / idealHeight): below 1 the screen is narrower
    // than the design.
    static float GetScaleToAdjustWidth(float idealWidth, float idealHeight, float realWidth, float realHeight);
    static float GetScaleToAdjustHeight(float idealWidth, float idealHeight, float realWidth, float realHeight);

    // Above 1 zooms in, below 1 out. A scale that is not a positive number does nothing.
    static void Zoom(engine::Camera& camera, float scale);

    // The real size is the screen's size in pixels unless given.
    static void ZoomToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight);
    static void ZoomToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight, float realWidth,
                                  float realHeight);
    static void ZoomToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight);
    static void ZoomToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight, float realWidth,
                                   float realHeight);
    // Zoom only out (scale below 1); true when they zoomed.
    static bool ZoomOutToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight);
    static bool ZoomOutToAdjustWidth(engine::Camera& camera, float idealWidth, float idealHeight, float realWidth,
                                     float realHeight);
    static bool ZoomOutToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight);
    static bool ZoomOutToAdjustHeight(engine::Camera& camera, float idealWidth, float idealHeight, float realWidth,
                                      float realHeight);
};

}  // namespace zk
