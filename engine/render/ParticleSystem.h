#pragma once
// A CPU particle effect: Play() emits a burst (and, when looping, a steady rate), particles
// fly out from the object, fall under gravity, fade and shrink, and die. Simulated in world
// space on game time with its own seeded random source, so runs repeat exactly.
#include <random>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"

namespace engine {

enum class ParticleShape { Sphere = 0, Hemisphere = 1, Cone = 2 };

struct Particle {
    Vec3 position, velocity;
    float age = 0, lifetime = 1, size = 0.1f;
    Color color;
};

class ParticleSystem : public Component {
public:
    float duration = 1;
    bool loop = false;
    bool playOnAwake = false;
    float startLifetimeMin = 0.4f, startLifetimeMax = 0.8f;
    float startSpeedMin = 2, startSpeedMax = 4;
    float startSizeMin = 0.08f, startSizeMax = 0.16f;
    Color startColor{0.86f, 0.08f, 0.12f, 1};
    Color endColor{0.55f, 0.02f, 0.05f, 0};
    float endSizeScale = 0.4f;
    float gravityModifier = 1;
    int burstCount = 30;
    float emissionRate = 0;   // per second while playing
    int maxParticles = 200;
    ParticleShape shape = ParticleShape::Hemisphere;
    float shapeRadius = 0.1f;
    float coneAngle = 25;     // degrees, for the cone shape (around the object's up)
    Texture* texture = nullptr;  // default: a soft round dot
    int seed = 1;

    static void Reflect(TypeTable<ParticleSystem>& t) {
        t.Field("duration", &ParticleSystem::duration);
        t.Field("loop", &ParticleSystem::loop);
        t.Field("playOnAwake", &ParticleSystem::playOnAwake);
        t.Field("startLifetimeMin", &ParticleSystem::startLifetimeMin);
        t.Field("startLifetimeMax", &ParticleSystem::startLifetimeMax);
        t.Field("startSpeedMin", &ParticleSystem::startSpeedMin);
        t.Field("startSpeedMax", &ParticleSystem::startSpeedMax);
        t.Field("startSizeMin", &ParticleSystem::startSizeMin);
        t.Field("startSizeMax", &ParticleSystem::startSizeMax);
        t.Field("startColor", &ParticleSystem::startColor);
        t.Field("endColor", &ParticleSystem::endColor);
        t.Field("endSizeScale", &ParticleSystem::endSizeScale);
        t.Field("gravityModifier", &ParticleSystem::gravityModifier);
        t.Field("burstCount", &ParticleSystem::burstCount);
        t.Field("emissionRate", &ParticleSystem::emissionRate);
        t.Field("maxParticles", &ParticleSystem::maxParticles);
        t.Field("shape", &ParticleSystem::shape);
        t.Field("shapeRadius", &ParticleSystem::shapeRadius);
        t.Field("coneAngle", &ParticleSystem::coneAngle);
        t.Field("texture", &ParticleSystem::texture);
        t.Field("seed", &ParticleSystem::seed);
    }

    void Awake() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    // Starts (or restarts) the effect: emits the burst at once.
    void Play();
    // Stops emitting; live particles finish unless clear is set.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    // Advances the simulation (Update does this with the frame's game delta).
    void Simulate(float dt);

    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    bool isStopped() const { return !isPlaying(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }

private:
    float Rand(float lo, float hi);
    std::vector<Particle> particles_;
    std::mt19937 rng_{1};
    bool emitting_ = false;
    float time_ = 0;
    float emitCarry_ = 0;
};

}  // namespace engine
