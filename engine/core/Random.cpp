#include "engine/core/Random.h"

namespace engine {

std::mt19937_64& Random::Engine() {
    static std::mt19937_64 e(20261222);
    return e;
}
void Random::Seed(uint64_t seed) { Engine().seed(seed); }
float Random::Value() {
    // 24 random bits over 2^24 - 1 so both ends are reachable, like a [0, 1] source.
    return static_cast<float>(Engine()() >> 40) / 16777215.0f;
}
float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(Engine());
}

}  // namespace engine
