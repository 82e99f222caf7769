#pragma once
// The player's rewards and looks in the game scene: coins for every clear, the best level
// reached, and the selected skins on the stage (the rope's material, the enemies' outfit)
// at every build and at once when another skin is selected. The overlay's skins button
// calls "ShowSkins"; its badge shows while a skin is newly available.
//
// Authored: the stage manager it follows, the outfit material the enemy template wears
// (the renderers the enemy skins replace), the coins per clear, and the button's badge.
#include <string>

#include "engine/core/Event.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace zk {
class Skin;
}

namespace game {

class StageManager;
class StageRun;

class PlayerLooks : public engine::Component {
public:
    static constexpr const char* RopePart = "Rope";
    static constexpr const char* EnemyPart = "Enemy";
    static constexpr const char* CoinKind = "default";
    // The named counter of the best level cleared (achievements read its best).
    static constexpr const char* LevelCounter = "level";

    static void Reflect(engine::TypeTable<PlayerLooks>& t) {
        t.Field("stageManager", &PlayerLooks::stageManager);
        t.Field("outfitMaterial", &PlayerLooks::outfitMaterial);
        t.Field("coinsPerClear", &PlayerLooks::coinsPerClear);
        t.Field("newBadge", &PlayerLooks::newBadge);
    }
    // The overlay button's "ShowSkins"; called once with the game's types.
    static void RegisterButtonMethods();
    void Awake() override;
    void Start() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    void ShowSkins();
    // Puts the selected skins on the stage now in the scene.
    void ApplyLooks();

    StageManager* stageManager = nullptr;
    engine::Material* outfitMaterial = nullptr;
    int coinsPerClear = 10;
    engine::GameObject* newBadge = nullptr;

private:
    void OnStageBuilt(StageRun& run);
    bool IsOutfit(const engine::Material* m) const;

    engine::Subscription built_, skin_, outcome_;
    engine::WeakRef<StageRun> run_;
};

}  // namespace game
