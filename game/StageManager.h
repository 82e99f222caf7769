#pragma once
// Builds the one stage in the scene from the player's level and rebuilds it for "next"
// and "retry". The level survives launches as the plain preference "Level".
#include <vector>

#include "engine/content/Template.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace zk {
class StageScoreManager;
}

namespace game {

class ResultDisplay;

class StageManager : public engine::Component {
public:
    static constexpr int stageNum = 12;
    static constexpr const char* LevelKey = "Level";

    static void Reflect(engine::TypeTable<StageManager>& t);

    void Start() override;
    unsigned UsedCallbacks() const override { return 0; }

    // Leaves the current level and builds the next one; stores the new level.
    void NextStage();
    // Rebuilds the current level; the stored level is left alone.
    void ResetStage();
    // Index into listStage: levels 1..12 use templates 1..12, then 2..12 repeat.
    int LevelToStageDataIndex(int level) const;

    // Plays this level at start instead of the stored one (headless replays); 0 = none.
    // The stored level is not changed by it.
    static void SetLaunchLevel(int level);
    static int LaunchLevel();

    engine::GameObject* stageObject() const { return stage.Get(); }

    // Authored.
    engine::Template* stage1 = nullptr;
    engine::Template* stage2 = nullptr;
    engine::Template* stage3 = nullptr;
    engine::Template* stage4 = nullptr;
    engine::Template* stage5 = nullptr;
    engine::Template* stage6 = nullptr;
    engine::Template* stage7 = nullptr;
    engine::Template* stage8 = nullptr;
    engine::Template* stage9 = nullptr;
    engine::Template* stage10 = nullptr;
    engine::Template* stage11 = nullptr;
    engine::Template* stage12 = nullptr;
    ResultDisplay* resDisp = nullptr;

    zk::StageScoreManager* stageScoreManager = nullptr;
    std::vector<engine::Template*> listStage;
    engine::WeakRef<engine::GameObject> stage;
    int current = 0;
    int resetCount = 0;

private:
    void BuildStage();
    void DestroyStage();
};

// Logs every required object a built stage lacks, naming template and object; returns
// how many were missing.
int ReportMissingStageObjects(const std::string& templateName, engine::GameObject& stageRoot);

}  // namespace game
