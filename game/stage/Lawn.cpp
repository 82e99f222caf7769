/*
 * Plants bushes and flowers as child objects, with places, sizes and colours drawn from one seeded
 * generator. The draws happen in a fixed order, so adding, removing or moving one changes whatever
 * is planted after it, even for the same seed.
 */
#include "game/stage/Lawn.h"

#include <algorithm>
#include <random>

#include "engine/render/MeshRenderer.h"

namespace game {

uint32_t Lawn::SeedFor(const std::string& stageName) {
    uint32_t h = 2166136261u;  // FNV-1a: stable across builds and platforms
    for (unsigned char c : stageName) h = (h ^ c) * 16777619u;
    // In the seed field 0 means that none was chosen, so a hash of 0 is turned into 1.
    return h ? h : 1;
}

void Lawn::Grow() {
    if (grown_) return;
    grown_ = true;
    engine::Transform* root = &transform();
    while (root->parent()) root = root->parent();
    // mt19937's sequence is fixed by the standard; the distributions are not, so the
    // numbers are drawn from its raw output.
    std::mt19937 rng(seed ? seed : SeedFor(root->gameObject().name()));
    auto uniform = [&rng](float lo, float hi) {
        // Dividing the 32-bit number by 2^32 gives a fraction from 0 to just under 1; rounding to
        // float can still make it 1, so hi itself is possible.
        return lo + (hi - lo) * static_cast<float>(static_cast<double>(rng()) / 4294967296.0);
    };
    auto plant = [this](const std::string& name, engine::Vec3 at, engine::Vec3 scale, engine::Material* m,
                        bool shadows) {
        engine::GameObject* g = engine::GameObject::Create(name, &transform());
        g->transform().SetLocalPosition(at);
        g->transform().SetLocalScale(scale);
        auto* r = g->AddComponent<engine::MeshRenderer>();
        r->mesh = mesh;
        r->material = m;
        r->castShadows = shadows;
    };
    const int n = std::max(0, bushes);
    // With the default 16 bushes from -5.6 to 7.2 this is 12.8 / 15, about 0.85, and about 1.7
    // between neighbours on one side. A single bush gets 0, which avoids dividing by 0.
    const float spacing = n > 1 ? (farZ - nearZ) / static_cast<float>(n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        float side = i % 2 == 0 ? -1.0f : 1.0f;
        float s = uniform(0.45f, 0.73f);
        float x = side * (edge + uniform(-0.28f, 0.28f));
        float z = nearZ + spacing * static_cast<float>(i) + uniform(-0.15f, 0.15f);
        plant("Bush" + std::to_string(i), {x, 0.3f * s, z}, {s, 0.75f * s, s},
              uniform(0, 1) < 0.5f ? bush : bushLight, true);
    }
    for (int i = 0; i < std::max(0, flowers); ++i) {
        float side = uniform(0, 1) < 0.5f ? -1.0f : 1.0f;
        // With edge 3.3 the flowers stand 2.6 to 3.1 from the middle.
        float x = side * uniform(edge - 0.7f, edge - 0.2f);
        float z = uniform(nearZ + 1.5f, farZ - 0.4f);
        plant("Flower" + std::to_string(i), {x, 0.06f, z}, {0.12f, 0.08f, 0.12f},
              uniform(0, 1) < 0.7f ? flowerPink : flower, false);
    }
}

}  // namespace game
