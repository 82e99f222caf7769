/*
 * Turns the rope's current particle positions into a triangle tube. UpdateMesh walks the elements,
 * splits them into one polyline per connected piece and hands those to BuildTubeMesh, which places
 * a ring of vertices at each point and joins successive rings with triangles. The result replaces
 * mesh_ as a whole, so references into its arrays do not outlive an update.
 */
#include "engine/rope/ExtrudedRopeRenderer.h"

#include <cmath>

#include "engine/rope/Rope.h"
#include "engine/scene/GameObject.h"

namespace engine {

TubeMesh BuildTubeMesh(const std::vector<std::vector<Vec3>>& pieces, float radius, int sides,
                       Vec2 textureScale) {
    TubeMesh mesh;
    sides = std::max(3, sides);
    const int ring = sides + 1;  // the seam vertex repeats with u = textureScale.x
    for (const auto& pts : pieces) {
        const int n = static_cast<int>(pts.size());
        if (n < 2) continue;
        const auto base = static_cast<uint32_t>(mesh.positions.size());
        Vec3 normal{};
        Vec3 lastTangent{1, 0, 0};
        float arc = 0;
        for (int i = 0; i < n; ++i) {
            // The direction runs from the previous point to the next one; the clamped indices make
            // it one-sided at both ends.
            Vec3 t = (pts[std::min(i + 1, n - 1)] - pts[std::max(i - 1, 0)]).Normalized();
            // Coinciding neighbours give no direction, so the last good one is reused to keep the
            // ring from collapsing.
            if (t == Vec3{}) t = lastTangent;
            lastTangent = t;
            if (i == 0) {
                // Start from the world axis least aligned with the tube.
                Vec3 axis = std::fabs(t.y) < 0.9f ? Vec3::Up() : Vec3::Right();
                // The double cross product leaves the part of the axis perpendicular to the tube.
                normal = Cross(Cross(t, axis), t).Normalized();
            } else {
                // Parallel transport: carry the previous frame over, so the tube never twists.
                Vec3 nn = (normal - t * Dot(normal, t)).Normalized();
                // The carried normal vanishes when the tube turns right onto it, so a new one is
                // derived from the right axis.
                if (nn == Vec3{}) nn = Cross(Cross(t, Vec3::Right()), t).Normalized();
                normal = nn;
                arc += Distance(pts[i - 1], pts[i]);
            }
            const Vec3 binormal = Cross(t, normal);
            for (int k = 0; k <= sides; ++k) {
                const float a = 2.0f * Pi * static_cast<float>(k) / static_cast<float>(sides);
                const Vec3 dir = normal * std::cos(a) + binormal * std::sin(a);
                mesh.positions.push_back(pts[i] + dir * radius);
                mesh.normals.push_back(dir);
                mesh.uvs.push_back(
                    {static_cast<float>(k) / static_cast<float>(sides) * textureScale.x,
                     arc * textureScale.y});
            }
        }
        for (int i = 0; i + 1 < n; ++i) {
            for (int k = 0; k < sides; ++k) {
                // With 8 sides a ring holds 9 vertices, so in the first piece ring 1 starts at a =
                // 9 and its partner b is 18.
                const uint32_t a = base + static_cast<uint32_t>(i * ring + k);
                const uint32_t b = a + static_cast<uint32_t>(ring);
                mesh.indices.insert(mesh.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
            }
        }
    }
    return mesh;
}

void ExtrudedRopeRenderer::UpdateMesh() {
    Rope* rope = GetComponent<Rope>();
    if (!rope || !rope->EnsureBuilt()) {
        mesh_ = TubeMesh{};
        return;
    }
    std::vector<std::vector<Vec3>> pieces;
    int last = -1;
    for (const RopeElement& e : rope->elements()) {
        // A break shows as an element not starting where the last one ended: (0,1), (1,2), (3,4)
        // give the pieces 0-1-2 and 3-4.
        if (e.particle1 != last || pieces.empty())
            pieces.push_back({rope->GetParticlePosition(e.particle1)});
        pieces.back().push_back(rope->GetParticlePosition(e.particle2));
        last = e.particle2;
    }
    mesh_ = BuildTubeMesh(pieces, thickness_ * thicknessScale_, sides_, textureScale_);
}

}  // namespace engine
