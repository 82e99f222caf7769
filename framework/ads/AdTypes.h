#pragma once
// The value types that pass between the ad manager and a mediation service.
#include <cstdint>
#include <string>

namespace zk {

// Settings assets store these numbers.
enum class AdMediationType : int32_t {
    Dummy = -1,
    MopubWaterfall = 0,
    ApplovinMax = 10,
    IronsouceWaterfall = 20,
    AdmobOpenbidding = 30,
};

// 0..2 are the top row, 4..6 the bottom row.
enum class AdPosition : int32_t {
    TopLeft = 0, TopCenter = 1, TopRight = 2, Centered = 3, BottomLeft = 4, BottomCenter = 5, BottomRight = 6,
};
inline bool IsTopRow(AdPosition p) { return p >= AdPosition::TopLeft && p <= AdPosition::TopRight; }
inline bool IsBottomRow(AdPosition p) { return p >= AdPosition::BottomLeft && p <= AdPosition::BottomRight; }

// The reward a completed rewarded ad grants.
class AdReward {
public:
    AdReward() = default;
    AdReward(std::string label, float amount) : Label(std::move(label)), Amount(amount) {}
    std::string Label;
    float Amount = 0;
};

}  // namespace zk
