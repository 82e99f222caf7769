#pragma once
// The rope's drawn tube: a mesh extruded along the particles of each rope piece. This
// component only builds the mesh (every frame, after LateUpdate-time changes); the render
// module draws mesh() as one of its tubes.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/render/TubeRenderer.h"

namespace engine {

class Rope;

// Builds a tube of `sides` sides and the given radius along each polyline (one per rope
// piece). Rings are oriented by parallel transport, so the tube never twists. u runs
// 0..textureScale.x around, v is the arc length times textureScale.y.
TubeMesh BuildTubeMesh(const std::vector<std::vector<Vec3>>& pieces, float radius, int sides,
                       Vec2 textureScale);

class ExtrudedRopeRenderer final : public TubeRenderer {
public:
    // Drawn radius = thickness * thicknessScale.
    float thickness() const { return thickness_; }
    void SetThickness(float t) { thickness_ = t; }
    float thicknessScale() const { return thicknessScale_; }
    void SetThicknessScale(float s) { thicknessScale_ = s; }
    Vec2 textureScale() const { return textureScale_; }
    void SetTextureScale(Vec2 s) { textureScale_ = s; }
    int sides() const { return sides_; }

    // Rebuilds the mesh from the rope on this object now.
    void UpdateMesh();
    const TubeMesh& mesh() const override { return mesh_; }

    void LateUpdate() override { UpdateMesh(); }
    unsigned UsedCallbacks() const override { return kLateUpdate; }

    static void Reflect(TypeTable<ExtrudedRopeRenderer>& t) {
        t.Field("thickness", &ExtrudedRopeRenderer::thickness_);
        t.Field("thicknessScale", &ExtrudedRopeRenderer::thicknessScale_);
        t.Field("textureScale", &ExtrudedRopeRenderer::textureScale_);
        t.Field("sides", &ExtrudedRopeRenderer::sides_);
        t.Field("color", &ExtrudedRopeRenderer::color_);
    }
    Color color() const override { return color_; }

private:
    float thickness_ = 0.05f;
    float thicknessScale_ = 1.0f;
    Vec2 textureScale_{1, 1};
    int sides_ = 8;
    Color color_{};
    TubeMesh mesh_;
};

}  // namespace engine
