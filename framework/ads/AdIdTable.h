#pragma once
// The ad-unit id records, one per (mediation, platform) for each use: the ids the settings
// asset authors ("maxAdIdsForAndroid" and the like), and the units the networks publish for
// testing, which development builds in demo mode run. A record is the mediation service
// itself (AdMediations.h), so the one chosen is the one that runs.
#include <memory>
#include <string>
#include <vector>

#include "framework/ads/AdMediations.h"

namespace zk {

enum class AdIdUse { Authored, Test, Demo };

class AdIdTable {
public:
    // The mediations with id records, in candidate order; each on Android, then iPhone.
    static constexpr AdMediationType Mediations[] = {AdMediationType::MopubWaterfall, AdMediationType::ApplovinMax,
                                                     AdMediationType::IronsouceWaterfall,
                                                     AdMediationType::AdmobOpenbidding};
    static constexpr engine::RuntimePlatform Platforms[] = {engine::RuntimePlatform::Android,
                                                            engine::RuntimePlatform::IPhonePlayer};

    AdIdTable();
    AdIdTable(const AdIdTable&) = delete;
    AdIdTable& operator=(const AdIdTable&) = delete;

    // The record, or nullptr: only MoPub publishes demo units.
    AdMediation* Find(AdIdUse use, AdMediationType type, engine::RuntimePlatform platform) const;
    // Authored and test records exist for every mediation and platform above.
    AdMediation& At(AdIdUse use, AdMediationType type, engine::RuntimePlatform platform) const;
    // The records a build chooses from, in candidate order: the authored ones, or in demo
    // mode each network's demo units where it publishes them, else its test units.
    std::vector<AdMediation*> Candidates(bool demo) const;
    // The settings asset's member for an authored record: "maxAdIdsForAndroid".
    static std::string AssetKey(AdMediationType type, engine::RuntimePlatform platform);

private:
    // The key is the slot's, fixed here: an asset may write another Type or Platform into
    // an authored record, which the ad manager's choice then reads.
    struct Row {
        AdIdUse use;
        AdMediationType type;
        engine::RuntimePlatform platform;
        std::unique_ptr<AdMediation> record;
    };
    std::vector<Row> rows;
};

}  // namespace zk
