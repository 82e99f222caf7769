/*
 * Converts points between world, viewport and screen space. World points go through the view and
 * projection matrices to a 0 to 1 viewport, then through rect to pixels; the way back is computed
 * from the field of view or orthographic size instead of inverting the projection. Pixel sizes
 * come from one target size shared by all cameras, with the screen used while that is zero.
 */
#include "engine/render/Camera.h"

#include "engine/core/Screen.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
int targetW = 0, targetH = 0;
}

void Camera::SetTargetSize(int w, int h) {
    targetW = w;
    targetH = h;
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : World::Current().FindComponents<Camera>(false)) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::pixelWidth() const {
    float w = static_cast<float>(targetW > 0 ? targetW : Screen::width());
    return std::max(1.0f, w * rect.width);
}
float Camera::pixelHeight() const {
    float h = static_cast<float>(targetH > 0 ? targetH : Screen::height());
    return std::max(1.0f, h * rect.height);
}
float Camera::aspect() const { return pixelWidth() / pixelHeight(); }

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return Mat4::TRS(t.position(), t.rotation(), Vec3::One()).Inverse();
}

Mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return Mat4::Orthographic(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Mat4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    Vec3 view = worldToCameraMatrix().MultiplyPoint(world);
    Vec4 clip = projectionMatrix() * Vec4{view.x, view.y, view.z, 1};
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // z is the view depth, not the projected depth, so the result can go straight back into
    // ViewportToWorldPoint.
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    Vec3 v = WorldToViewportPoint(world);
    // Dividing by rect recovers the full target size: 400 pixels over a rect width of 0.5 gives
    // 800. Neither side of rect may be zero.
    float sw = pixelWidth() / rect.width, sh = pixelHeight() / rect.height;
    return {(rect.x + v.x * rect.width) * sw, (rect.y + v.y * rect.height) * sh, v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& vp) const {
    // The point at view depth z on the ray through the viewport point.
    float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1;
    Vec3 view;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        view = {nx * w, ny * h, vp.z};
    } else {
        // At a 60 degree field of view th is 0.577, so the top edge at depth 10 lies 5.77 units
        // above the axis.
        float th = std::tan(fieldOfView * Deg2Rad * 0.5f);
        view = {nx * th * aspect() * vp.z, ny * th * vp.z, vp.z};
    }
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
    float sw = pixelWidth() / rect.width, sh = pixelHeight() / rect.height;
    float vx = (s.x / sw - rect.x) / rect.width, vy = (s.y / sh - rect.y) / rect.height;
    return ViewportToWorldPoint({vx, vy, s.z});
}

void Camera::ScreenPointToRay(Vec2 s, Vec3& origin, Vec3& direction) const {
    origin = ScreenToWorldPoint({s.x, s.y, nearClipPlane});
    // A second point one unit deeper gives the direction: parallel to the view axis when
    // orthographic, fanning out from the camera in perspective.
    Vec3 far = ScreenToWorldPoint({s.x, s.y, nearClipPlane + 1});
    direction = (far - origin).Normalized();
}

}  // namespace engine
