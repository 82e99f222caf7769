#pragma once
// A tube the opaque pass draws from a mesh its component rebuilds (the rope module's
// renderer is one): the render module draws tubes without knowing what made them, so a game
// without the rope links neither the rope nor the physics beneath it.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

struct TubeMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;  // u around the tube, v along it (rope length times textureScale.y)
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
};

class TubeRenderer : public Component {
public:
    virtual const TubeMesh& mesh() const = 0;
    // Alpha 0: the renderer's default colour.
    virtual Color color() const = 0;
};

}  // namespace engine
