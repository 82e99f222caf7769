#pragma once
// Draws a mesh with a material at its object's transform. Content names a mesh asset
// ("Meshes/Capsule"); code may instead set `sharedMesh` to a mesh it owns and rebuilds.
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"

namespace engine {

class MeshRenderer : public Component {
public:
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    Color color = Color::White();  // multiplies the material colour
    bool castShadows = true;
    Mesh* sharedMesh = nullptr;    // not authored; wins over `mesh` when set

    static void Reflect(TypeTable<MeshRenderer>& t) {
        t.Field("mesh", &MeshRenderer::mesh);
        t.Field("material", &MeshRenderer::material);
        t.Field("color", &MeshRenderer::color);
        t.Field("castShadows", &MeshRenderer::castShadows);
    }
    unsigned UsedCallbacks() const override { return 0; }
    Mesh* drawnMesh() const { return sharedMesh ? sharedMesh : mesh; }
};

}  // namespace engine
