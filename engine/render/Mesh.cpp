/*
 * Builds triangle meshes on the CPU and keeps the id and version by which the renderer tells them
 * apart. The shape builders clamp their counts, lay out faces or a profile, and hand these to
 * helpers that append to whatever the mesh already holds, so one mesh can be put together from
 * several pieces. LoadMeshAsset picks a builder by name from JSON and moves its arrays into a heap
 * mesh. Winding goes with the normals: the cross product of a triangle's edges points to its outer
 * side, which back-face culling depends on.
 */
#include "engine/render/Mesh.h"

#include <atomic>

namespace engine {

namespace {
// Atomic, so meshes constructed on different threads still get different ids. Counting starts at
// 1.
std::atomic<uint64_t> nextMeshId{1};

// The corners run o, o+u, o+u+v, o+v and are split along the diagonal from o. The caller must pass
// n along u x v, as nothing here checks that they agree.
void AddQuad(Mesh& m, Vec3 o, Vec3 u, Vec3 v, Vec3 n) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({o, n, {0, 0}});
    m.vertices.push_back({o + u, n, {1, 0}});
    m.vertices.push_back({o + u + v, n, {1, 1}});
    m.vertices.push_back({o + v, n, {0, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A surface of revolution about y from a profile of (radius, y, normal) rings.
struct Ring {
    // The radius may be zero, which closes the surface in a point at a pole.
    float radius, y;
    Vec2 normal;  // (outward, up)
    // Texture coordinate along the profile; u comes from the angle.
    float v;
};
// Joins each ring to the next with two triangles per segment. The rings must be listed from the
// bottom up, or the faces turn inwards.
void Revolve(Mesh& m, const std::vector<Ring>& rings, int segments) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (const Ring& r : rings) {
        // One vertex more than there are segments: the last repeats the first position with u = 1
        // instead of 0, so a texture does not run backwards across the seam. With 16 segments a
        // ring has 17 vertices, which is also the stride below.
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * Pi * static_cast<float>(s) / static_cast<float>(segments);
            float c = std::cos(a), sn = std::sin(a);
            m.vertices.push_back({{r.radius * c, r.y, r.radius * sn},
                                  Vec3{r.normal.x * c, r.normal.y, r.normal.x * sn}.Normalized(),
                                  {static_cast<float>(s) / static_cast<float>(segments), r.v}});
        }
    }
    auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t i = 0; i + 1 < rings.size(); ++i) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            uint32_t a = base + i * stride + s, b = a + stride;
            // Rings go upwards and angles turn from +x to +z: (a, b, a+1) faces outwards.
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
}

// A fan around a centre vertex, with its own vertices so that the flat normal does not mix with
// that of the side it closes.
void Disc(Mesh& m, float radius, float y, bool up, int segments) {
    auto centre = static_cast<uint32_t>(m.vertices.size());
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * Pi * static_cast<float>(s) / static_cast<float>(segments);
        m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, n,
                              {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        uint32_t a = centre + 1 + s;
        // Angles turn from +x to +z, and z x x is +y, so the upper face takes the rim backwards
        // and the lower one forwards.
        if (up) m.indices.insert(m.indices.end(), {centre, a + 1, a});
        else m.indices.insert(m.indices.end(), {centre, a, a + 1});
    }
}
}  // namespace

// The version starts at 1 here and in the copy and move constructors, whatever the source's
// version was.
Mesh::Mesh() : id_(nextMeshId++) {}
Mesh::Mesh(const Mesh& o) : Asset(o), vertices(o.vertices), indices(o.indices), id_(nextMeshId++) {}
Mesh::Mesh(Mesh&& o) noexcept
    : Asset(o), vertices(std::move(o.vertices)), indices(std::move(o.indices)), id_(nextMeshId++) {}
// Assignment keeps this mesh's id and raises its version, so to the renderer it is the same mesh
// with new content. The Asset part is left as it was.
Mesh& Mesh::operator=(const Mesh& o) {
    vertices = o.vertices;
    indices = o.indices;
    MarkChanged();
    return *this;
}
Mesh& Mesh::operator=(Mesh&& o) noexcept {
    vertices = std::move(o.vertices);
    indices = std::move(o.indices);
    MarkChanged();
    return *this;
}

// Walks all vertices on each call and caches nothing, so keep the result when it is needed more
// than once.
Vec3 Mesh::boundsMin() const {
    if (vertices.empty()) return {};
    Vec3 r = vertices[0].position;
    for (auto& v : vertices) r = {std::min(r.x, v.position.x), std::min(r.y, v.position.y), std::min(r.z, v.position.z)};
    return r;
}
Vec3 Mesh::boundsMax() const {
    if (vertices.empty()) return {};
    Vec3 r = vertices[0].position;
    for (auto& v : vertices) r = {std::max(r.x, v.position.x), std::max(r.y, v.position.y), std::max(r.z, v.position.z)};
    return r;
}

// The appended indices are shifted past the vertices already here: after a box of 24 vertices,
// index 0 becomes 24. The other mesh must not be this one, since its arrays are read while these
// grow.
void Mesh::Append(const Mesh& o, const Mat4& m) {
    auto base = static_cast<uint32_t>(vertices.size());
    for (const MeshVertex& v : o.vertices)
        vertices.push_back({m.MultiplyPoint(v.position), m.MultiplyVector(v.normal).Normalized(), v.uv});
    for (uint32_t i : o.indices) indices.push_back(base + i);
    MarkChanged();
}

namespace Primitives {

// Each face has four vertices of its own, 24 in all, because a shared corner could carry only one
// normal and the edges would shade as if rounded.
Mesh Box(Vec3 s) {
    Mesh m;
    Vec3 h = s * 0.5f;
    // Each face: origin corner and two edges u, v with u x v pointing outwards.
    AddQuad(m, {h.x, -h.y, -h.z}, {0, s.y, 0}, {0, 0, s.z}, {1, 0, 0});
    AddQuad(m, {-h.x, -h.y, -h.z}, {0, 0, s.z}, {0, s.y, 0}, {-1, 0, 0});
    AddQuad(m, {-h.x, h.y, -h.z}, {0, 0, s.z}, {s.x, 0, 0}, {0, 1, 0});
    AddQuad(m, {-h.x, -h.y, -h.z}, {s.x, 0, 0}, {0, 0, s.z}, {0, -1, 0});
    AddQuad(m, {-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1});
    AddQuad(m, {-h.x, -h.y, -h.z}, {0, s.y, 0}, {s.x, 0, 0}, {0, 0, -1});
    return m;
}

// Rings go from the south pole (phi = -90 degrees) to the north pole. The defaults give 11 rings
// of 17 vertices, 187 in all. The pole rings shrink to a point but keep all their vertices, so
// each has its own u.
Mesh Sphere(float radius, int segments, int rings) {
    Mesh m;
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<Ring> rs;
    for (int i = 0; i <= rings; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rings);
        float phi = -Pi / 2 + Pi * t;
        rs.push_back({radius * std::cos(phi), radius * std::sin(phi), {std::cos(phi), std::sin(phi)}, t});
    }
    Revolve(m, rs, segments);
    return m;
}

Mesh Capsule(float radius, float height, int segments, int capRings) {
    Mesh m;
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    // Half the length of the straight side. Radius 0.5 and height 2 give 0.5; a height below the
    // diameter gives 0, and the shape becomes a sphere of the full radius, taller than asked.
    float half = std::max(height * 0.5f - radius, 0.0f);
    float total = 2 * half + 2 * radius;
    std::vector<Ring> rs;
    for (int i = 0; i <= capRings; ++i) {
        float phi = -Pi / 2 + (Pi / 2) * static_cast<float>(i) / static_cast<float>(capRings);
        float y = -half + radius * std::sin(phi);
        // v follows height, not arc length. With the default sizes the bottom is at 0 and the
        // lower equator at (-0.5 + 1) / 2 = 0.25.
        rs.push_back({radius * std::cos(phi), y, {std::cos(phi), std::sin(phi)}, (y + total / 2) / total});
    }
    // The equator is added a second time at +half; the strip between the two equators is the
    // straight side.
    for (int i = 0; i <= capRings; ++i) {
        float phi = (Pi / 2) * static_cast<float>(i) / static_cast<float>(capRings);
        float y = half + radius * std::sin(phi);
        rs.push_back({radius * std::cos(phi), y, {std::cos(phi), std::sin(phi)}, (y + total / 2) / total});
    }
    Revolve(m, rs, segments);
    return m;
}

Mesh Cylinder(float radius, float height, int segments) {
    Mesh m;
    segments = std::max(segments, 3);
    float h = height * 0.5f;
    // Two rings with level normals make the side. The discs repeat the rim with vertical normals,
    // which keeps the edge sharp.
    Revolve(m, {{radius, -h, {1, 0}, 0}, {radius, h, {1, 0}, 1}}, segments);
    Disc(m, radius, h, true, segments);
    Disc(m, radius, -h, false, segments);
    return m;
}

// A grid of (n + 1) squared vertices, with u along x and v along z.
Mesh Plane(Vec2 size, int subdivisions) {
    Mesh m;
    int n = std::max(subdivisions, 1);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(z) / static_cast<float>(n);
            m.vertices.push_back({{(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, {0, 1, 0}, {u, v}});
        }
    auto stride = static_cast<uint32_t>(n + 1);
    for (uint32_t z = 0; z < static_cast<uint32_t>(n); ++z)
        for (uint32_t x = 0; x < static_cast<uint32_t>(n); ++x) {
            uint32_t a = z * stride + x, b = a + stride;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

}  // namespace Primitives

std::unique_ptr<Mesh> LoadMeshAsset(const Json& j, ReadContext& ctx) {
    // A missing key gives the default silently; a value of the wrong type is reported under its
    // key and also gives the default, so loading goes on and can report further errors.
    auto num = [&](const char* key, float def) {
        auto it = j.find(key);
        if (it == j.end()) return def;
        if (!it->is_number()) {
            ReadContext::Scope s(ctx, key);
            ctx.Error("expected a number");
            return def;
        }
        return it->get<float>();
    };
    // Goes through float and drops the fraction, so 16.9 becomes 16. Counts that are too small are
    // raised by the builders.
    auto integer = [&](const char* key, int def) { return static_cast<int>(num(key, static_cast<float>(def))); };
    std::string prim = j.value("primitive", std::string());
    Mesh m;
    if (prim == "Box") {
        Vec3 size{1, 1, 1};
        if (auto it = j.find("size"); it != j.end()) {
            ReadContext::Scope s(ctx, "size");
            JsonTraits<Vec3>::Read(*it, size, ctx);
        }
        m = Primitives::Box(size);
    } else if (prim == "Sphere") {
        m = Primitives::Sphere(num("radius", 0.5f), integer("segments", 16), integer("rings", 10));
    } else if (prim == "Capsule") {
        m = Primitives::Capsule(num("radius", 0.5f), num("height", 2.0f), integer("segments", 16), integer("capRings", 5));
    } else if (prim == "Cylinder") {
        m = Primitives::Cylinder(num("radius", 0.5f), num("height", 2.0f), integer("segments", 16));
    } else if (prim == "Plane") {
        Vec2 size{10, 10};
        if (auto it = j.find("size"); it != j.end()) {
            ReadContext::Scope s(ctx, "size");
            JsonTraits<Vec2>::Read(*it, size, ctx);
        }
        m = Primitives::Plane(size, integer("subdivisions", 1));
    } else {
        ctx.Error("unknown mesh primitive \"" + prim + "\" (Box, Sphere, Capsule, Cylinder, Plane)");
        return nullptr;
    }
    auto out = std::make_unique<Mesh>();
    out->vertices = std::move(m.vertices);
    out->indices = std::move(m.indices);
    return out;
}

}  // namespace engine
