#pragma once
// Triangle meshes on the CPU. The renderer uploads a mesh when its version changes, so a
// mesh rebuilt every frame (the rope tube) only has to call MarkChanged().
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/core/Math.h"

namespace engine {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

class Mesh : public Asset {
public:
    Mesh();
    // Copies are new meshes to the renderer: they take a fresh id.
    Mesh(const Mesh& o);
    Mesh(Mesh&& o) noexcept;
    Mesh& operator=(const Mesh& o);
    Mesh& operator=(Mesh&& o) noexcept;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }
    void MarkChanged() { ++version_; }
    // Axis-aligned bounds of the vertices (zero when empty).
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;
    // Appends another mesh moved by a matrix (normals rotated with it).
    void Append(const Mesh& other, const Mat4& m);

private:
    uint64_t id_;
    uint64_t version_ = 1;
};

// Generated primitives, centred on the origin, in the sizes a commercial engine uses:
// a unit cube, a sphere of diameter 1, a capsule 2 high and 1 wide along y, a cylinder 2
// high and 1 wide along y, and a 10 x 10 plane facing up.
namespace Primitives {
Mesh Box(Vec3 size = {1, 1, 1});
// Tessellation is modest: smooth normals hide facets, and software renderers pay per triangle.
Mesh Sphere(float radius = 0.5f, int segments = 16, int rings = 10);
Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int capRings = 5);
Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
Mesh Plane(Vec2 size = {10, 10}, int subdivisions = 1);
}  // namespace Primitives

// Reads a mesh asset: {"type": "Mesh", "primitive": "Capsule", "radius": 0.5, "height": 2}.
// Unknown primitives are an error naming the value.
std::unique_ptr<Mesh> LoadMeshAsset(const Json& j, ReadContext& ctx);

}  // namespace engine
