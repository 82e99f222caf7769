/*
 * Builds plain shape records, bounds them and finds the surface point nearest to a given point.
 * The factories fill the fields their kind uses and leave the rest at the defaults. ClosestSurface
 * treats a capsule as a sphere around the nearest point of its inner segment, so both go through
 * AroundPoint; a box is solved in its own frame and the result is turned back into world space.
 */
#include "engine/physics/ColliderGeometry.h"

#include <cmath>

namespace engine {

ColliderGeometry ColliderGeometry::Box(const Vec3& center, const Vec3& halfExtents,
                                       const Quat& rotation) {
    ColliderGeometry g;
    g.kind = Kind::Box;
    g.center = center;
    g.halfExtents = halfExtents;
    g.rotation = rotation;
    return g;
}

ColliderGeometry ColliderGeometry::Sphere(const Vec3& center, float radius) {
    ColliderGeometry g;
    g.kind = Kind::Sphere;
    g.center = center;
    g.radius = radius;
    return g;
}

ColliderGeometry ColliderGeometry::Capsule(const Vec3& a, const Vec3& b, float radius) {
    ColliderGeometry g;
    g.kind = Kind::Capsule;
    g.center = (a + b) * 0.5f;
    g.segmentA = a;
    g.segmentB = b;
    g.radius = radius;
    return g;
}

void ColliderGeometry::Bounds(float margin, Vec3& min, Vec3& max) const {
    Vec3 ext;
    switch (kind) {
        case Kind::Box: {
            // Extent of a rotated box along each world axis.
            Vec3 ax = rotation * Vec3{halfExtents.x, 0, 0};
            Vec3 ay = rotation * Vec3{0, halfExtents.y, 0};
            Vec3 az = rotation * Vec3{0, 0, halfExtents.z};
            // Sums the absolute parts of the three turned half axes. A box with half extents of 1,
            // turned 45 degrees about z, reaches 0.707 + 0.707 = 1.414 along x.
            ext = {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                   std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                   std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
            min = center - ext;
            max = center + ext;
            break;
        }
        case Kind::Sphere:
            ext = {radius, radius, radius};
            min = center - ext;
            max = center + ext;
            break;
        case Kind::Capsule:
            ext = {radius, radius, radius};
            // The box around the two segment ends, grown by the radius, holds both caps.
            min = Vec3{std::min(segmentA.x, segmentB.x), std::min(segmentA.y, segmentB.y),
                       std::min(segmentA.z, segmentB.z)} -
                  ext;
            max = Vec3{std::max(segmentA.x, segmentB.x), std::max(segmentA.y, segmentB.y),
                       std::max(segmentA.z, segmentB.z)} +
                  ext;
            break;
    }
    Vec3 m{margin, margin, margin};
    min -= m;
    max += m;
}

bool ColliderGeometry::IsFinite() const {
    // Tests the numeric fields whatever the kind, so a bad value in a field the kind does not use
    // fails too.
    return center.IsFinite() && halfExtents.IsFinite() && std::isfinite(radius) &&
           segmentA.IsFinite() && segmentB.IsFinite() && std::isfinite(rotation.x) &&
           std::isfinite(rotation.y) && std::isfinite(rotation.z) && std::isfinite(rotation.w);
}

namespace {

SurfacePoint AroundPoint(const Vec3& p, const Vec3& c, float radius) {
    SurfacePoint s;
    Vec3 d = p - c;
    float len = d.Magnitude();
    // At the centre there is no direction to leave by, so up is chosen instead of dividing by
    // almost zero.
    s.normal = len > 1e-9f ? d / len : Vec3::Up();
    // With radius 1, a point 0.25 from the centre gets -0.75.
    s.distance = len - radius;
    s.point = c + s.normal * radius;
    return s;
}

}  // namespace

SurfacePoint ClosestSurface(const ColliderGeometry& g, const Vec3& p) {
    switch (g.kind) {
        case ColliderGeometry::Kind::Sphere:
            return AroundPoint(p, g.center, g.radius);
        case ColliderGeometry::Kind::Capsule: {
            Vec3 ab = g.segmentB - g.segmentA;
            float len2 = ab.SqrMagnitude();
            // Projects p onto the segment as a fraction from A (0) to B (1), clamped so that a
            // point past an end uses that end's cap. When the ends coincide the division is
            // skipped and A serves as the centre.
            float t = len2 > 1e-12f ? Clamp01(Dot(p - g.segmentA, ab) / len2) : 0.0f;
            return AroundPoint(p, g.segmentA + ab * t, g.radius);
        }
        case ColliderGeometry::Kind::Box:
        default: {
            // Axis-aligned boxes (floors, walls) skip the rotations.
            const bool aligned = g.rotation == Quat::Identity();
            Quat inv = g.rotation.Inverse();
            Vec3 lp = aligned ? p - g.center : inv * (p - g.center);
            const Vec3& h = g.halfExtents;
            SurfacePoint s;
            bool inside =
                std::fabs(lp.x) <= h.x && std::fabs(lp.y) <= h.y && std::fabs(lp.z) <= h.z;
            if (!inside) {
                // Clamping gives the nearest point of the box: with h = (1, 1, 1), lp = (3, 0.5,
                // 0) goes to (1, 0.5, 0), at distance 2 with normal +x. At least one axis is
                // clamped here, so d is not the zero vector.
                Vec3 q{Clamp(lp.x, -h.x, h.x), Clamp(lp.y, -h.y, h.y), Clamp(lp.z, -h.z, h.z)};
                Vec3 d = lp - q;
                float len = d.Magnitude();
                s.distance = len;
                s.normal = aligned ? d / len : g.rotation * (d / len);
                s.point = g.center + (aligned ? q : g.rotation * q);
                return s;
            }
            // Inside: leave through the nearest face.
            int axis = 0;
            // The smallest gap wins, and a tie stays with the lower axis because the test is
            // strict. With h = (1, 1, 1), lp = (0.2, -0.9, 0) has gaps 0.8, 0.1 and 1, so it
            // leaves through -y at distance -0.1.
            float best = h.x - std::fabs(lp.x);
            for (int i = 1; i < 3; ++i) {
                float gap = h[i] - std::fabs(lp[i]);
                if (gap < best) {
                    best = gap;
                    axis = i;
                }
            }
            Vec3 n{};
            // Zero counts as the positive side, so a point in the middle still gets a unit normal.
            n[axis] = lp[axis] >= 0 ? 1.0f : -1.0f;
            Vec3 q = lp;
            q[axis] = n[axis] * h[axis];
            s.distance = -best;
            s.normal = aligned ? n : g.rotation * n;
            s.point = g.center + (aligned ? q : g.rotation * q);
            return s;
        }
    }
}

}  // namespace engine
