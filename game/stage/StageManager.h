#pragma once
// Builds the one stage in the scene from the player's level and rebuilds it for "next"
// and "retry". The level survives launches as the plain preference "Level".
//
// The stages are one authored list, "stages", in play order: levels 1..N play stages 1..N,
// then stages 2..N repeat. Each new stage's StageRun is handed to OnStageBuilt; the stage
// manager itself reports every start and outcome to the stage records.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace zk {
class StageScoreManager;
}

namespace game {

class StageRun;
enum class StageOutcome;

class StageManager : public engine::Component {
public:
    static constexpr const char* LevelKey = "Level";
    // The largest level: "next" there stays there rather than wrapping round.
    static constexpr int MaxLevel = INT_MAX;

    static void Reflect(engine::TypeTable<StageManager>& t);

    void Start() override;
    unsigned UsedCallbacks() const override { return 0; }

    // Leaves the current level and builds the next one; stores the new level.
    void NextStage();
    // Rebuilds the current level; the stored level is left alone.
    void ResetStage();
    // The next NextStage or ResetStage builds this level instead of the one after or the
    // same one (a session of replays plays each on its own level); 0 takes it back.
    void PlayLevelNext(int level) { nextLevel_ = level > 0 ? level : 0; }
    // The player gives up the level in play: an undecided attempt is recorded as a failure
    // (as if it had been lost), then the level is rebuilt as ResetStage does.
    void RestartStage();
    // Index into listStage for a level: levels 1..n use stages 1..n, then 2..n repeat.
    int LevelToStageDataIndex(int level) const;

    // Plays this level at start instead of the stored one (headless replays); 0 = none.
    // The stored level is not changed by it.
    static void SetLaunchLevel(int level);
    static int LaunchLevel();

    engine::GameObject* stageObject() const { return stage.Get(); }
    // The run of the stage now in the scene; null before the first build.
    StageRun* run() const { return run_.Get(); }
    // What the level label shows for a level.
    static std::string LevelText(int level);

    // Raised after every build with the new stage's run.
    engine::Event<StageRun&> OnStageBuilt;
    // Calls `each` with the run now in the scene, if any, and with every run built later,
    // while the subscription and the owner (a component's LifeToken()) live.
    [[nodiscard]] engine::Subscription EachRun(const engine::LifeToken& owner,
                                               std::function<void(StageRun&)> each);

    // Authored.
    std::vector<engine::Template*> listStage;
    engine::Text* levelLabel = nullptr;
    engine::Text* hintLabel = nullptr;
    engine::GameObject* hintPlate = nullptr;  // behind the hint: shown while there is one

    zk::StageScoreManager* stageScoreManager = nullptr;
    engine::WeakRef<engine::GameObject> stage;
    int current = 0;
    int resetCount = 0;

private:
    void BuildStage();
    void DestroyStage();
    void ReportOutcome(int level, StageOutcome o);
    void ShowHint(const std::string& text);

    engine::WeakRef<StageRun> run_;
    engine::Subscription outcome_;
    int nextLevel_ = 0;
};

// Logs every required object a built stage lacks, naming template and object; returns
// how many were missing.
int ReportMissingStageObjects(const std::string& templateName, engine::GameObject& stageRoot);

}  // namespace game
