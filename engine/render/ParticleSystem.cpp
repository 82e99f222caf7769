/*
 * Spawns, moves and removes particles on the CPU. Play and Simulate both create particles through
 * Emit, and each random value comes from the one generator, so the order of the Rand calls decides
 * what a given seed produces. Simulate emits first, then moves and expires, so a particle born in
 * a step already travels for that step's whole dt.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
}

void ParticleSystem::Awake() {
    // Seeded before Play because the burst already draws random numbers. Play does not seed again,
    // so a replay continues the sequence.
    rng_.seed(static_cast<unsigned>(seed));
    if (playOnAwake) Play();
}

float ParticleSystem::Rand(float lo, float hi) {
    // An empty or reversed range yields lo and uses up no random number.
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(rng_);
}

void ParticleSystem::Play() {
    emitting_ = true;
    time_ = 0;
    emitCarry_ = 0;
    Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
    const Transform& t = transform();
    Vec3 origin = t.position();
    Quat rot = t.rotation();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // A direction in the shape, in the object's space (y is the shape's axis).
        Vec3 dir;
        if (shape == ParticleShape::Cone) {
            float a = Rand(0, coneAngle) * Deg2Rad, phi = Rand(0, 2 * Pi);
            dir = {std::sin(a) * std::cos(phi), std::cos(a), std::sin(a) * std::sin(phi)};
        } else {
            // Picking the height z evenly, not the angle, spreads directions evenly over the
            // sphere's surface; z = 0.6 gives a ring of radius 0.8.
            float z = Rand(shape == ParticleShape::Hemisphere ? 0.0f : -1.0f, 1.0f), phi = Rand(0, 2 * Pi);
            float r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(phi), z, r * std::sin(phi)};
        }
        dir = rot * dir;
        Particle p;
        p.position = origin + dir * Rand(0, shapeRadius);
        p.velocity = dir * Rand(startSpeedMin, startSpeedMax);
        // The floor keeps lifetime above zero even when both limits are 0.
        p.lifetime = std::max(Rand(startLifetimeMin, startLifetimeMax), 1e-3f);
        p.size = Rand(startSizeMin, startSizeMax);
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (emitting_) {
        time_ += dt;
        if (emissionRate > 0) {
            emitCarry_ += emissionRate * dt;
            // Whole particles are emitted and the fraction is kept: a rate of 10 with dt 0.25 adds
            // 2.5, emits 2 and carries 0.5.
            int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            Emit(n);
        }
        if (time_ >= duration) {
            if (loop) {
                // Subtracting keeps the overshoot: with duration 1, a time of 1.02 goes on from
                // 0.02.
                time_ -= duration;
                Emit(burstCount);
            } else {
                emitting_ = false;
            }
        }
    }
    Vec3 g{0, -kGravity * gravityModifier, 0};
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

}  // namespace engine
