#pragma once
// The material a rope tube is drawn with, when it has one: put it on the object of the
// ExtrudedRopeRenderer. Without it (or without a material) the tube keeps the renderer's
// colour and its painted twist. A textured material replaces the twist with its texture,
// tiled along the tube by the renderer's texture scale and the material's tiling.
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"

namespace engine {

class RopeLook : public Component {
public:
    Material* material = nullptr;
    static void Reflect(TypeTable<RopeLook>& t) { t.Field("material", &RopeLook::material); }
    unsigned UsedCallbacks() const override { return 0; }
};

}  // namespace engine
