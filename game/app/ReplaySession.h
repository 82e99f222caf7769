#pragma once
// A session of replays: recorded replays played one after another in one game scene, each
// on its own level, going between them through the screens a player meets. After each
// outcome the result panel is looked at until its promotion card's clip plays, the rating
// prompt is put off by a tap outside it, the panel's Next (after a clear) or Retry (after a
// failure) is pressed, and an interstitial that follows is closed by its close button. Every
// press is a pointer press and release at the control's centre, as a player's would be.
//
// A file named fail_*.json is expected to fail its stage, stage*.json to clear it; any other
// name only has to be decided. One line per decided replay:
//   result level=N outcome=cleared|failed steps=K replay=FILE
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/host/HeadlessHost.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/Replay.h"

namespace engine {
class Button;
}

namespace game {

class StageManager;
class ResultDisplay;
class ReplayPlayer;
enum class StageOutcome;

enum class ExpectedOutcome { Decided, Cleared, Failed };
ExpectedOutcome ExpectedOutcomeOf(const std::filesystem::path& file);

struct SessionReplay {
    std::string file;  // as found: the folder joined with the name
    Replay replay;
    ExpectedOutcome expected = ExpectedOutcome::Decided;
};

// A replay file, or every *.json file in a folder in name order. Nothing (with the reason in
// error) when a file is not a valid replay or the folder holds none.
std::optional<std::vector<SessionReplay>> LoadReplaySession(const std::filesystem::path& path, std::string* error);

// Exit codes of a session, worst first when several apply.
enum SessionExit {
    SessionAllMatched = 0,
    SessionStuck = 1,        // a screen did not move on, or the scene lacks what a session needs
    SessionBadInput = 2,
    SessionMismatched = 3,   // a replay cleared that should fail, or the other way round
    SessionUndecided = 4,
};

class ReplaySession : public engine::Component {
public:
    // Real seconds a screen may take to move on before the session counts as stuck.
    static constexpr double StuckSeconds = 60;
    // How long the result panel is looked at before its control is pressed: long enough
    // for the rating prompt, which follows a clear a moment later, to appear first.
    static constexpr double PanelSeconds = 1.0;

    // Plays list `repeat` times; each line goes to `out`. `level` > 0 plays every replay on
    // that level. Call before the scene's first frame: the first replay plays on the stage
    // the scene builds at start, which must be launched at its level.
    void Configure(std::vector<SessionReplay> list, int repeat, int level, std::function<void(const std::string&)> out);

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;
    int ExecutionOrder() const override { return 2000; }  // after the result panel's count
    unsigned UsedCallbacks() const override { return kFixedUpdate | kUpdate; }

    bool finished() const { return phase_ == Phase::Done; }
    int exitCode() const;
    int played() const { return played_; }
    // The level the first replay needs at launch.
    int firstLevel() const;

private:
    enum class Phase { Playing, Moving, Done };
    const SessionReplay& Entry(int index) const;
    int LevelOf(int index) const;
    void Decide(int state, int steps);
    void OnBuilt();
    void Fail(SessionExit code, const std::string& why);
    // Presses what the screen offers next; true when something was pressed.
    bool PressNextControl();
    void Press(engine::Vec2 at);

    std::vector<SessionReplay> list_;
    int repeat_ = 1, level_ = 0;
    std::function<void(const std::string&)> out_;
    engine::WeakRef<StageManager> manager_;
    engine::WeakRef<ResultDisplay> display_;
    engine::WeakRef<ReplayPlayer> player_;
    engine::Subscription built_;

    Phase phase_ = Phase::Playing;
    int index_ = 0;   // into list_ repeated
    int played_ = 0;
    int worst_ = SessionAllMatched;
    bool cleared_ = false;
    double panelSince_ = 0;     // unscaled time the panel was first seen
    double movingSince_ = 0;    // real time the panel was decided
    double nextPressAt_ = 0;    // unscaled time before which nothing is pressed again
    bool releasePending_ = false;
    bool rebuildAfterConsent_ = false;  // the replay in play was held up by the consent dialog
    engine::Vec2 pressAt_;
};

// Whether the options ask for a session rather than one replay: a folder, or --repeat.
bool IsReplaySession(const std::string& replayPath, int repeat);

// The run behind RunHeadlessReplaySession on a host that exists (for tests and benches),
// drawing only what the host's render callback draws; the game scene must not be loaded yet.
int PlayReplaySession(engine::HeadlessHost& host, std::vector<SessionReplay> list, int repeat, int level,
                      const std::function<void(const std::string&)>& out);
// The headless session: every frame rendered offscreen. Returns a SessionExit code.
int RunHeadlessReplaySession(const std::string& replayPath, int repeat, int level,
                             const engine::HeadlessHost::Options& hostOptions);

// In a window: attaches the session after the scene loaded; the window closes when it ends
// (WindowedExitCode, game/app/GameApp.h, then gives the session's exit code).
bool AttachReplaySession(const std::string& replayPath, int repeat, int level, std::string* error);

}  // namespace game
