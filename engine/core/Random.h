#pragma once
// The process's one random source, reseeded by test fixtures.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void Seed(uint64_t seed);
    static float Value();                       // [0, 1]
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);  // max <= min gives min
    static std::mt19937_64& Engine();
};

}  // namespace engine
