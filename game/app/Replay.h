#pragma once
// Recorded pointer input, one sample per physics step, with the screen size it was
// recorded at so it plays the same in any window and headless.
//   {"level": 3, "width": 540, "height": 960, "samples": [[x, y, held], ...]}
// held is 0 or 1; x and y are pixels with the origin at the bottom-left.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/rope/PointerFeed.h"

namespace game {

struct Replay {
    int level = 0;  // 0: not recorded
    int width = 0;
    int height = 0;
    std::vector<PointerSample> samples;
};

// Nothing (with the reason in error) when the text is not a valid replay.
std::optional<Replay> ParseReplay(const std::string& text, std::string* error);
std::string SerializeReplay(const Replay& r);
std::optional<Replay> LoadReplayFile(const std::filesystem::path& file, std::string* error);

// Feeds a replay to PointerFeed, one sample per physics step, scaled to this screen.
// Runs before every other component's step so the sample is there when they read it.
class ReplayPlayer : public engine::Component {
public:
    void FixedUpdate() override;
    void OnDestroy() override;
    int ExecutionOrder() const override { return -1000; }
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    // Plays r from its first sample at the next physics step.
    void SetReplay(Replay r) {
        replay_ = std::move(r);
        step_ = 0;
    }
    const Replay& replay() const { return replay_; }
    // Physics steps played so far, including those after the last sample.
    int steps() const { return step_; }
    bool finished() const { return step_ >= static_cast<int>(replay_.samples.size()); }

private:
    Replay replay_;
    int step_ = 0;
};

// Records the pointer of every physics step since the current stage was built. The file
// keeps the latest attempt whose outcome was decided: it is written when an outcome is
// decided (and again, with the steps after it, when the recorder goes away); an attempt
// left undecided is only written when no attempt was decided yet.
class ReplayRecorder : public engine::Component {
public:
    void FixedUpdate() override;
    void OnDestroy() override { Save(); }
    void OnApplicationQuit() override { Save(); }
    int ExecutionOrder() const override { return 1000; }
    unsigned UsedCallbacks() const override { return kFixedUpdate; }

    void SetFile(std::filesystem::path f) { file_ = std::move(f); }
    bool Save();
    const Replay& recorded() const { return replay_; }

private:
    std::filesystem::path file_;
    Replay replay_;
    engine::WeakRef<engine::GameObject> stage_;
    int lastState_ = 0;
    bool dirty_ = false;
    bool savedDecided_ = false;  // the file holds a decided attempt
};

}  // namespace game
