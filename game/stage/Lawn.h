#pragma once
// The decoration along a stage's lawn: bushes in a row down each edge, alternating sides,
// and flowers scattered just inside them. It is grown from a seed when the stage is built,
// so the same seed always grows the same lawn and nothing of it is authored by hand.
// Decoration only: nothing grown here collides with anything.
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace game {

class Lawn : public engine::Component {
public:
    static void Reflect(engine::TypeTable<Lawn>& t) {
        t.Field("seed", &Lawn::seed);
        t.Field("bushes", &Lawn::bushes);
        t.Field("flowers", &Lawn::flowers);
        t.Field("near", &Lawn::nearZ);
        t.Field("far", &Lawn::farZ);
        t.Field("edge", &Lawn::edge);
        t.Field("mesh", &Lawn::mesh);
        t.Field("bush", &Lawn::bush);
        t.Field("bushLight", &Lawn::bushLight);
        t.Field("flower", &Lawn::flower);
        t.Field("flowerPink", &Lawn::flowerPink);
    }

    void Start() override { Grow(); }
    unsigned UsedCallbacks() const override { return 0; }

    // Adds the bushes and flowers as children of this object, once.
    void Grow();
    // The seed a stage's lawn grows from when `seed` is 0: a hash of its root's name, so
    // every stage looks different without anyone choosing numbers.
    static uint32_t SeedFor(const std::string& stageName);

    // Authored.
    uint32_t seed = 0;   // 0: from the stage's name
    int bushes = 16;     // along both edges together
    int flowers = 10;
    float nearZ = -5.6f; // the lawn's extent along z, local
    float farZ = 7.2f;
    float edge = 3.3f;   // distance of the bush rows from the middle
    engine::Mesh* mesh = nullptr;
    engine::Material* bush = nullptr;
    engine::Material* bushLight = nullptr;
    engine::Material* flower = nullptr;
    engine::Material* flowerPink = nullptr;

private:
    bool grown_ = false;
};

}  // namespace game
