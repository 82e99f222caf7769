#pragma once
// The value types that pass between the ad manager and a mediation service.
#include <cstdint>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Reflection.h"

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

// Content may name these values as well as give their codes.
ZK_ENUM_NAMES(zk::AdMediationType, {"Dummy", zk::AdMediationType::Dummy},
              {"MopubWaterfall", zk::AdMediationType::MopubWaterfall}, {"ApplovinMax", zk::AdMediationType::ApplovinMax},
              {"IronsouceWaterfall", zk::AdMediationType::IronsouceWaterfall},
              {"AdmobOpenbidding", zk::AdMediationType::AdmobOpenbidding})
ZK_ENUM_NAMES(zk::AdPosition, {"TopLeft", zk::AdPosition::TopLeft}, {"TopCenter", zk::AdPosition::TopCenter},
              {"TopRight", zk::AdPosition::TopRight}, {"Centered", zk::AdPosition::Centered},
              {"BottomLeft", zk::AdPosition::BottomLeft}, {"BottomCenter", zk::AdPosition::BottomCenter},
              {"BottomRight", zk::AdPosition::BottomRight})
ZK_ENUM_NAMES(engine::RuntimePlatform, {"LinuxPlayer", engine::RuntimePlatform::LinuxPlayer},
              {"LinuxEditor", engine::RuntimePlatform::LinuxEditor}, {"Android", engine::RuntimePlatform::Android},
              {"IPhonePlayer", engine::RuntimePlatform::IPhonePlayer})
