/*
 * Checks generated meshes for size, unit normals and outward winding, then the loading of mesh
 * assets and the identity of copies. One parameterized test runs over a table of primitives, so a
 * new shape needs only a new row. The other two tests call the loader and the Mesh type directly.
 */
#include <gtest/gtest.h>

#include "engine/render/Mesh.h"

namespace engine {
namespace {

struct PrimitiveCase {
    const char* name;
    // A plain function pointer, which the table's lambdas can convert to because they capture
    // nothing.
    Mesh (*make)();
    Vec3 min, max;
    bool closed;  // every normal points away from the centre
};

const PrimitiveCase kPrimitives[] = {
    {"Box", [] { return Primitives::Box(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"Sphere", [] { return Primitives::Sphere(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"Capsule", [] { return Primitives::Capsule(); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {"Cylinder", [] { return Primitives::Cylinder(); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {"Plane", [] { return Primitives::Plane(); }, {-5, 0, -5}, {5, 0, 5}, false},
};

// Carries one table row into each run of the test below.
class Primitive : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitive, SizeNormalsAndWindingAreConsistent) {
    const PrimitiveCase& c = GetParam();
    Mesh m = c.make();
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo = m.boundsMin(), hi = m.boundsMax();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], c.min[a], 1e-4f) << c.name << " axis " << a;
        EXPECT_NEAR(hi[a], c.max[a], 1e-4f) << c.name << " axis " << a;
    }
    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(v.normal.Magnitude(), 1, 1e-4f);
        // The closed shapes are centred on the origin, so a vertex position doubles as the
        // direction from the centre. The small negative limit allows for rounding.
        if (c.closed) EXPECT_GT(Dot(v.normal, v.position), -1e-4f) << c.name;
        else EXPECT_NEAR(v.normal.y, 1, 1e-5f);
    }
    // Every triangle's edge cross product agrees with its vertex normals: outward faces.
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& d = m.vertices[m.indices[i + 2]];
        // The cross product's length is twice the triangle's area, so a near-zero result has no
        // usable direction and is skipped below.
        Vec3 n = Cross(b.position - a.position, d.position - a.position);
        if (n.Magnitude() < 1e-6f) continue;  // degenerate triangles at the poles
        EXPECT_GT(Dot(n, a.normal + b.normal + d.normal), 0) << c.name << " triangle " << i / 3;
    }
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(All, Primitive, ::testing::ValuesIn(kPrimitives),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshAsset, ReadsPrimitiveSizesAndRejectsUnknownOnes) {
    ReadContext ctx;
    // The Teapot below fails on purpose; its error is checked through the counter.
    ctx.quiet = true;
    auto capsule = LoadMeshAsset(Json{{"primitive", "Capsule"}, {"radius", 0.25}, {"height", 3}}, ctx);
    ASSERT_NE(capsule, nullptr);
    // Height is the full extent and the shape is centred, so a height of 3 puts the top at 1.5.
    EXPECT_NEAR(capsule->boundsMax().y, 1.5f, 1e-4f);
    EXPECT_NEAR(capsule->boundsMax().x, 0.25f, 1e-4f);
    auto box = LoadMeshAsset(Json{{"primitive", "Box"}, {"size", {2, 4, 6}}}, ctx);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->boundsMax().z, 3, 1e-4f);
    EXPECT_EQ(ctx.errors, 0);
    EXPECT_EQ(LoadMeshAsset(Json{{"primitive", "Teapot"}}, ctx), nullptr);
    EXPECT_EQ(ctx.errors, 1);
}

TEST(MeshIdentity, CopiesAreNewMeshesAndChangesBumpTheVersion) {
    Mesh a = Primitives::Box();
    Mesh b = a;
    EXPECT_NE(a.id(), b.id());
    // Taken after the copy, so only Append can account for the increase.
    uint64_t v = b.version();
    b.Append(Primitives::Sphere(), Mat4::TRS({0, 2, 0}, Quat::Identity(), Vec3::One()));
    EXPECT_GT(b.version(), v);
    // The sphere's radius of 0.5, lifted by 2, puts the new top at 2.5.
    EXPECT_NEAR(b.boundsMax().y, 2.5f, 1e-4f);
}

}  // namespace
}  // namespace engine
