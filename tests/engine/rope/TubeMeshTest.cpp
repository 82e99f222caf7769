// The rope tube's mesh: rings on every particle, the thickness, winding and texture scale.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/rope/RopeModule.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

// Each inner vector is one separate run of rope points, so a case with two vectors describes two
// tubes built into a single mesh.
struct TubeCase {
    const char* name;
    std::vector<std::vector<Vec3>> pieces;
};

class TubeMeshTest : public ::testing::TestWithParam<TubeCase> {};

TEST_P(TubeMeshTest, RingsSitAtTheRadiusFaceOutwardAndTheTextureFollowsTheLength) {
    const auto& pieces = GetParam().pieces;
    const int sides = 6;
    const float radius = 0.05f * 0.7f;
    const Vec2 texture{2, 3};
    TubeMesh m = BuildTubeMesh(pieces, radius, sides, texture);
    size_t points = 0, segments = 0;
    for (auto& p : pieces) {
        points += p.size();
        // The subtraction is unsigned, so a case needs at least one point in each piece; an empty
        // piece would wrap the count. Three points give two segments.
        segments += p.size() - 1;
    }
    // A ring has one vertex more than it has sides, because its last vertex closes the circle with
    // a different u than the first. For "straight" that is 3 * 7 = 21 vertices and 2 * 6 * 6 = 72
    // indices.
    ASSERT_EQ(m.positions.size(), points * (sides + 1));
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    ASSERT_EQ(m.indices.size(), segments * sides * 6);
    // Runs on across pieces, so the check also fixes the vertex order: piece by piece, ring by
    // ring, then around the ring.
    size_t v = 0;
    for (auto& p : pieces) {
        // The length restarts with each piece. In "pieces" the second tube has arcs 0, 1 and 3, so
        // its v values are 0, 3 and 9.
        float arc = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            if (i > 0) arc += Distance(p[i - 1], p[i]);
            for (int k = 0; k <= sides; ++k, ++v) {
                EXPECT_NEAR(Distance(m.positions[v], p[i]), radius, 1e-5f);
                EXPECT_NEAR(m.normals[v].Magnitude(), 1.0f, 1e-5f);
                EXPECT_NEAR(m.uvs[v].x, texture.x * k / sides, 1e-5f);
                EXPECT_NEAR(m.uvs[v].y, texture.y * arc, 1e-4f);
            }
        }
    }
    // Every triangle faces away from the rope.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
             c = m.positions[m.indices[t + 2]];
        Vec3 n = Cross(b - a, c - a);
        // The cross product points to the side the winding faces. Its dot product with the summed
        // vertex normals must be positive, so a flipped triangle fails even when its positions are
        // right.
        EXPECT_GT(Dot(n, m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] +
                             m.normals[m.indices[t + 2]]),
                  0.0f)
            << t;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TubeMeshTest,
    ::testing::Values(TubeCase{"straight", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}},
                      TubeCase{"vertical", {{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}}},
                      TubeCase{"bend", {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1}}}},
                      TubeCase{"pieces",
                               {{{0, 0, 0}, {1, 0, 0}}, {{3, 0, 0}, {4, 0, 0}, {4, 0, 2}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One piece has no points and the other has a single point; neither has a segment to build a tube
// around, so no stray ring may remain.
TEST(TubeMesh, DegeneratePiecesAreSkipped) {
    TubeMesh m = BuildTubeMesh({{}, {{1, 1, 1}}}, 0.1f, 8, {1, 1});
    EXPECT_TRUE(m.positions.empty());
    EXPECT_TRUE(m.indices.empty());
}

class ExtrudedRopeRendererTest : public testing::EngineTest {};

TEST_F(ExtrudedRopeRendererTest, MeshFollowsThePiecesThicknessAndTextureScale) {
    GameObject* g = GameObject::Create("Rope");
    auto* rope = g->AddComponent<Rope>();
    auto* ext = g->AddComponent<ExtrudedRopeRenderer>();
    ReadContext ctx;
    ReadReflected(TypeOf<Rope>(), rope, Json::parse(R"({"path": [[0, 0, 0], [2, 0, 0]]})"), ctx);
    ext->SetThicknessScale(0.5f);
    ext->SetTextureScale({1, 4});
    ext->UpdateMesh();
    const size_t ring = static_cast<size_t>(ext->sides() + 1);
    EXPECT_EQ(ext->mesh().positions.size(), 21 * ring);
    EXPECT_NEAR(Distance(ext->mesh().positions[0], {0, 0, 0}), ext->thickness() * 0.5f, 1e-5f);
    // The last v is the rope length times the vertical texture scale: 2 * 4 = 8.
    EXPECT_NEAR(ext->mesh().uvs.back().y, 2.0f * 4, 1e-4f);
    // The tear removes one of the 20 segments but no point, so the vertex count stays at 21 rings
    // while the index count drops to 19 segments.
    rope->Tear(9);
    rope->RebuildConstraints();
    ext->UpdateMesh();
    EXPECT_EQ(ext->mesh().positions.size(), 21 * ring);  // 10 + 11 points, two tubes
    EXPECT_EQ(ext->mesh().indices.size(), (9 + 10) * static_cast<size_t>(ext->sides()) * 6);
}

}  // namespace
}  // namespace engine
