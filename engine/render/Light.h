#pragma once
// The scene's one directional light (along its object's forward) and the ambient light:
// a sky colour from above blending to a ground colour from below, which keeps shadowed
// sides soft and coloured instead of black. Renderers without a light use a default.
#include "engine/scene/GameObject.h"

namespace engine {

class Light : public Component {
public:
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 0.75f;
    Color ambientSky{0.58f, 0.62f, 0.72f, 1};
    Color ambientGround{0.4f, 0.36f, 0.34f, 1};
    // Soft shadows on a horizontal ground plane at this height (blobs under meshes, the
    // rope flattened onto it); 0 strength: none.
    float shadowStrength = 0.25f;
    float shadowPlaneY = 0;

    static void Reflect(TypeTable<Light>& t) {
        t.Field("color", &Light::color);
        t.Field("intensity", &Light::intensity);
        t.Field("ambientSky", &Light::ambientSky);
        t.Field("ambientGround", &Light::ambientGround);
        t.Field("shadowStrength", &Light::shadowStrength);
        t.Field("shadowPlaneY", &Light::shadowPlaneY);
    }
    unsigned UsedCallbacks() const override { return 0; }
};

}  // namespace engine
