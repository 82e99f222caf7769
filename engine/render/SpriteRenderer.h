#pragma once
// A sprite in its object's local x-y plane, alpha blended, drawn after opaque meshes from
// back to front (then by sorting order).
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    Sprite* sprite = nullptr;
    Color color = Color::White();
    bool flipX = false, flipY = false;
    int sortingOrder = 0;
    // Faces the camera instead of lying in the object's plane.
    bool billboard = false;

    static void Reflect(TypeTable<SpriteRenderer>& t) {
        t.Field("sprite", &SpriteRenderer::sprite);
        t.Field("color", &SpriteRenderer::color);
        t.Field("flipX", &SpriteRenderer::flipX);
        t.Field("flipY", &SpriteRenderer::flipY);
        t.Field("sortingOrder", &SpriteRenderer::sortingOrder);
        t.Field("billboard", &SpriteRenderer::billboard);
    }
    unsigned UsedCallbacks() const override { return 0; }
};

}  // namespace engine
