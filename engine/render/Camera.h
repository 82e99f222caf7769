#pragma once
// Perspective or orthographic camera on its object's transform, looking along +z. Screen
// points are pixels with the origin at the bottom-left; z is the distance in front of the
// camera, as the game's drag and camera code expect.
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };

class Camera : public Component {
public:
    float fieldOfView = 60;   // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;          // cameras draw in increasing depth
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.53f, 0.81f, 0.98f, 1};
    // When its alpha is above 0 the background is a vertical gradient to this colour.
    Color backgroundBottomColor{0, 0, 0, 0};
    Rect rect{0, 0, 1, 1};    // normalised viewport
    // Distance fog towards the background's bottom colour; off when end <= start.
    float fogStart = 0, fogEnd = 0;

    static void Reflect(TypeTable<Camera>& t) {
        t.Field("fieldOfView", &Camera::fieldOfView);
        t.Field("orthographic", &Camera::orthographic);
        t.Field("orthographicSize", &Camera::orthographicSize);
        t.Field("nearClipPlane", &Camera::nearClipPlane);
        t.Field("farClipPlane", &Camera::farClipPlane);
        t.Field("depth", &Camera::depth);
        t.Field("clearFlags", &Camera::clearFlags);
        t.Field("backgroundColor", &Camera::backgroundColor);
        t.Field("backgroundBottomColor", &Camera::backgroundBottomColor);
        t.Field("rect", &Camera::rect);
        t.Field("fogStart", &Camera::fogStart);
        t.Field("fogEnd", &Camera::fogEnd);
    }
    unsigned UsedCallbacks() const override { return 0; }

    // The enabled camera tagged "MainCamera", else the first enabled camera; or nothing.
    static Camera* main();

    // Pixel size of the viewport on the screen (or on the target being rendered).
    float pixelWidth() const;
    float pixelHeight() const;
    float aspect() const;
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    // A ray from the camera through a screen point: origin on the near plane, unit direction.
    void ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;

    // Set by the renderer while it draws into a target of another size than the screen.
    static void SetTargetSize(int width, int height);
};

}  // namespace engine
