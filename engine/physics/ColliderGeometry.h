#pragma once
// A collider's shape in world space, and the closest-surface query the rope's contacts use.
// Plain data: no scene objects, so solvers and tests can build it directly.
#include "engine/core/Math.h"

namespace engine {

struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Sphere;
    Vec3 center;              // world centre of the shape
    Quat rotation;            // world orientation (boxes)
    Vec3 halfExtents;         // boxes, world units
    float radius = 0.5f;      // spheres and capsules, world units
    Vec3 segmentA, segmentB;  // capsules: the ends of the inner segment

    static ColliderGeometry Box(const Vec3& center, const Vec3& halfExtents,
                                const Quat& rotation = Quat::Identity());
    static ColliderGeometry Sphere(const Vec3& center, float radius);
    static ColliderGeometry Capsule(const Vec3& a, const Vec3& b, float radius);

    // World bounds, grown by margin on every side.
    void Bounds(float margin, Vec3& min, Vec3& max) const;
    bool IsFinite() const;
};

struct SurfacePoint {
    float distance = 0;  // signed: negative inside the shape
    Vec3 normal;         // outward unit normal at the closest surface point
    Vec3 point;          // the closest surface point
};

// The closest surface point of g to p. Inside a box, the nearest face wins.
SurfacePoint ClosestSurface(const ColliderGeometry& g, const Vec3& p);

}  // namespace engine
