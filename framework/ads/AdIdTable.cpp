/*
 * Builds the table of ad-unit records and answers lookups on it. The constructor first makes an
 * authored and a test record for each mediation and platform, then lays the published ids over
 * them, adding demo rows where the list has them. Find searches by the row's key, At turns a miss
 * into an exception, and Candidates combines both into the list the ad manager chooses from.
 */
#include "framework/ads/AdIdTable.h"

#include <stdexcept>

namespace zk {

namespace {
using P = engine::RuntimePlatform;
using T = AdMediationType;

// The concrete class must match the type: the constructor and AdManager::ReflectIds cast records
// down to it without a check. A type outside the four gives null.
std::unique_ptr<AdMediation> MakeRecord(T type, P platform) {
    switch (type) {
        case T::MopubWaterfall: return std::make_unique<MopubAdMediation>(platform);
        case T::ApplovinMax: return std::make_unique<ApplovinAdMediation>(platform);
        case T::IronsouceWaterfall: return std::make_unique<IronsourceAdMediation>(platform);
        case T::AdmobOpenbidding: return std::make_unique<AdmobAdMediation>(platform);
        default: return nullptr;
    }
}

// Published test and demo ad units of the networks (build settings).
struct Published {
    AdIdUse use;
    T type;
    P platform;
    const char* banner;
    const char* interstitial;
    const char* rewarded;
    const char* appKey;  // ironSource's app key; its units have no ids of their own
};
constexpr Published kPublished[] = {
    {AdIdUse::Demo, T::MopubWaterfall, P::Android, "b195f8dd8ded45fe847ad89ed1d016da",
     "24534e1901884e398f1253216226017e", "920b6145fb1546cf8b5cf2ac34638bb7", nullptr},
    {AdIdUse::Demo, T::MopubWaterfall, P::IPhonePlayer, "0ac59b0996d947309c33f59d6676399f",
     "4f117153f5c24fa6a3a92b818a5eb630", "8f000bd5e00246de9c789eed39ff6096", nullptr},
    {AdIdUse::Test, T::MopubWaterfall, P::Android, "c9c2ea9a8e1249b68496978b072d2fd2",
     "c3a0ef5c9a8b4bd5a8d2b3b1b2a2c5c3", "e2a7ce0f9d9b4c4f8c5c8a2a4a3c1e4d", nullptr},
    {AdIdUse::Test, T::MopubWaterfall, P::IPhonePlayer, "2aae44d2ab91424d9850870af33e5af7",
     "3aba0056add211e281c11231392559e4", "b5a1d2c3e4f5a6b7c8d9e0f1a2b3c4d5", nullptr},
    {AdIdUse::Test, T::ApplovinMax, P::Android, "a1b2c3d4e5f60718", "b2c3d4e5f6071829", "c3d4e5f60718293a", nullptr},
    {AdIdUse::Test, T::ApplovinMax, P::IPhonePlayer, "d4e5f60718293a4b", "e5f60718293a4b5c", "f60718293a4b5c6d",
     nullptr},
    {AdIdUse::Test, T::IronsouceWaterfall, P::Android, nullptr, nullptr, nullptr, "85460dcd"},
    {AdIdUse::Test, T::IronsouceWaterfall, P::IPhonePlayer, nullptr, nullptr, nullptr, "8545d445"},
    {AdIdUse::Test, T::AdmobOpenbidding, P::Android, "ca-app-pub-3940256099942544/6300978111",
     "ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/5224354917", nullptr},
    {AdIdUse::Test, T::AdmobOpenbidding, P::IPhonePlayer, "ca-app-pub-3940256099942544/2934735716",
     "ca-app-pub-3940256099942544/4411468910", "ca-app-pub-3940256099942544/1712485313", nullptr},
};
}  // namespace

AdIdTable::AdIdTable() {
    // Makes 2 uses x 4 mediations x 2 platforms = 16 rows, which is why At can count on authored
    // and test records.
    for (AdIdUse use : {AdIdUse::Authored, AdIdUse::Test})
        for (T type : Mediations)
            for (P platform : Platforms) rows.push_back({use, type, platform, MakeRecord(type, platform)});
    for (const Published& p : kPublished) {
        // Test entries find the row made above; demo entries do not, so each adds its own.
        AdMediation* record = Find(p.use, p.type, p.platform);
        if (!record) {
            rows.push_back({p.use, p.type, p.platform, MakeRecord(p.type, p.platform)});
            record = rows.back().record.get();
        }
        // A null id in the list leaves the record's field as it was built.
        if (p.banner) record->BannerId = p.banner;
        if (p.interstitial) record->InterstitialId = p.interstitial;
        if (p.rewarded) record->RewardedVideoId = p.rewarded;
        // The cast holds because only entries of the ironSource type carry an app key, and
        // MakeRecord gave those that class.
        if (p.appKey) static_cast<IronsourceAdMediation&>(*record).IronsourceAppKey = p.appKey;
    }
}

AdMediation* AdIdTable::Find(AdIdUse use, T type, P platform) const {
    for (const Row& r : rows)
        if (r.use == use && r.type == type && r.platform == platform) return r.record.get();
    return nullptr;
}

AdMediation& AdIdTable::At(AdIdUse use, T type, P platform) const {
    AdMediation* record = Find(use, type, platform);
    if (!record) throw std::logic_error("AdIdTable: no record for " + AssetKey(type, platform));
    return *record;
}

std::vector<AdMediation*> AdIdTable::Candidates(bool demo) const {
    std::vector<AdMediation*> out;
    for (T type : Mediations)
        for (P platform : Platforms) {
            AdMediation* demoRecord = demo ? Find(AdIdUse::Demo, type, platform) : nullptr;
            // In demo mode MoPub on Android yields its demo record, while MAX on Android has none
            // and yields the test one. The list always has 8 entries, and the table keeps
            // ownership of them.
            out.push_back(demoRecord ? demoRecord : &At(demo ? AdIdUse::Test : AdIdUse::Authored, type, platform));
        }
    return out;
}

// AdManager::ReflectIds uses the result as a field name, so changing a piece here changes which
// asset member is read. A platform other than Android gets the "Ios" ending.
std::string AdIdTable::AssetKey(T type, P platform) {
    const char* name = "";
    switch (type) {
        case T::MopubWaterfall: name = "mopub"; break;
        case T::ApplovinMax: name = "max"; break;
        case T::IronsouceWaterfall: name = "ironsource"; break;
        case T::AdmobOpenbidding: name = "admob"; break;
        default: name = "dummy"; break;
    }
    return std::string(name) + "AdIdsFor" + (platform == P::Android ? "Android" : "Ios");
}

}  // namespace zk
