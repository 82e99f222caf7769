#pragma once
// Surface look of a mesh: colour, optional texture with tiling, lit or unlit.
//   {"type": "Material", "color": "#ff8a5cff", "texture": "Textures/Rope", "tiling": [1, 4]}
#include "engine/content/Resources.h"
#include "engine/render/Texture.h"

namespace engine {

class Material : public Asset {
public:
    Color color = Color::White();
    Texture* texture = nullptr;
    Vec2 tiling{1, 1};
    Vec2 offset{0, 0};
    bool unlit = false;
    float specular = 0.25f;  // strength of the soft highlight
    float rim = 0.2f;        // strength of the light rim at grazing angles

    static void Reflect(TypeTable<Material>& t) {
        t.Field("color", &Material::color);
        t.Field("texture", &Material::texture);
        t.Field("tiling", &Material::tiling);
        t.Field("offset", &Material::offset);
        t.Field("unlit", &Material::unlit);
        t.Field("specular", &Material::specular);
        t.Field("rim", &Material::rim);
    }
};

}  // namespace engine
