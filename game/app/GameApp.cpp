/*
 * Turns the command line into a running game or a replay run. ParseGameOptions takes the game's
 * own arguments out of the list and leaves the rest. A windowed run then uses ApplyGameOptions
 * before the scene loads and AttachReplayComponents after it, because the launch level has to be
 * set first while the player and recorder are objects added to the loaded scene. RunHeadlessReplay
 * needs neither call: it reads the replay, starts its own host and leaves the stepping to
 * PlayReplayHeadless. Folders and repeated replays branch off to the session functions in both
 * ways of running.
 */
#include "game/app/GameApp.h"

#include <charconv>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/rope/ExtrudedRopeRenderer.h"
#include "engine/scene/World.h"
#include "game/app/Replay.h"
#include "game/app/ReplaySession.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

namespace {
// Accepts the whole string or nothing and leaves out untouched on failure: "7" gives 7, "7x" fails
// because parsing stops before the end, "0" and "-3" fail the lower bound, and a number too large
// for int fails through ec. The --repeat count goes through here too.
bool ParseLevel(const std::string& s, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 1) return false;
    out = v;
    return true;
}

constexpr int kStepsAfterReplay = 1000;  // 20 seconds of physics steps
}  // namespace

// Walks the arguments once and copies the unknown ones to rest in their order. args is replaced
// only when everything parsed, so a failure leaves it unchanged, though out may already hold
// options read before the bad one. An option given twice keeps its last value.
bool ParseGameOptions(std::vector<std::string>& args, GameOptions& out, std::string* error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= args.size()) {
                if (error) *error = a + " needs a value";
                return false;
            }
            // Moving i on here keeps the loop from reading the value as an argument of its own.
            dst = args[++i];
            return true;
        };
        if (a == "--record") {
            if (!value(out.recordFile)) return false;
        } else if (a == "--replay") {
            if (!value(out.replayFile)) return false;
        } else if (a == "--repeat") {
            std::string v;
            if (!value(v)) return false;
            if (!ParseLevel(v, out.repeat)) {
                if (error) *error = "--repeat " + v + ": expected how many times to play the replays (1 or more)";
                return false;
            }
        } else if (a == "--time-scale") {
            std::string v;
            if (!value(v)) return false;
            float x = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
            // Written as a negated accept so that NaN, which from_chars can parse and which fails
            // both comparisons, is refused along with 0, negative factors and infinity.
            if (ec != std::errc() || p != v.data() + v.size() || !(x > 0 && x <= 100)) {
                if (error) *error = "--time-scale " + v + ": expected a factor above 0, at most 100";
                return false;
            }
            out.timeScale = x;
        } else if (a == "--level") {
            std::string v;
            if (!value(v)) return false;
            if (!ParseLevel(v, out.level)) {
                if (error) *error = "--level " + v + ": level " + v + " does not exist (levels are 1, 2, 3, ...)";
                return false;
            }
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    return true;
}

std::string GameOptionsHelp() {
    return "  --record FILE   record the pointer of the latest stage attempt to FILE\n"
           "  --replay FILE   play the pointer recorded in FILE (with --headless: print the\n"
           "                  outcome; exit 0 cleared, 3 failed, 4 undecided, 2 bad input)\n"
           "  --replay DIR    a session: every replay in DIR in name order, in one process, each\n"
           "                  on its own level, through the result panel, ads and prompts as a\n"
           "                  player goes (a consent dialog is accepted); every frame drawn\n"
           "                  (offscreen with --headless). One line per replay:\n"
           "                  result level=N outcome=... steps=K replay=FILE.\n"
           "                  fail_*.json must fail, stage*.json clear. Exit 0 when all did, 3 one\n"
           "                  ended otherwise, 4 one was undecided, 1 the screens got stuck\n"
           "  --repeat N      with --replay: a session playing the replays N times over\n"
           "  --time-scale X  game time runs X times as fast as the clock (0 < X <= 100), for\n"
           "                  long sessions in a window\n"
           "  --level N       play level N (1, 2, ...); the stored level is not changed;\n"
           "                  with --replay and no --level, the level written in the replay\n";
}

void ApplyGameOptions(const GameOptions& o) {
    int level = o.level;
    if (level == 0 && !o.replayFile.empty()) {
        // A replay plays the level it was recorded on unless --level says otherwise (a
        // session starts on its first replay's); an unusable file is reported when the
        // replay is attached.
        if (auto list = LoadReplaySession(o.replayFile, nullptr)) level = list->front().replay.level;
    }
    // A level that is still 0 here, with no --level and no usable replay, stands for the stored
    // level.
    StageManager::SetLaunchLevel(level);
    // 0 means the option was not given; the engine's time scale is then left as it is.
    if (o.timeScale > 0) engine::Time::SetTimeScale(o.timeScale);
}

// Needs the loaded scene: a session looks up the stage manager and the result panel as soon as it
// is configured. When a replay cannot be used it returns before making the recorder.
bool AttachReplayComponents(const GameOptions& o, std::string* error) {
    if (IsReplaySession(o.replayFile, o.repeat)) {
        if (!AttachReplaySession(o.replayFile, o.repeat, o.level, error)) return false;
    } else if (!o.replayFile.empty()) {
        auto replay = LoadReplayFile(o.replayFile, error);
        if (!replay) return false;
        engine::GameObject* go = engine::GameObject::Create("Replay");
        go->AddComponent<ReplayPlayer>()->SetReplay(std::move(*replay));
    }
    // Recording can run beside a replay. The recorder's execution order is 1000 against the
    // player's -1000, so within one step it reads the pointer after the player has set it.
    if (!o.recordFile.empty()) {
        engine::GameObject* go = engine::GameObject::Create("Recorder");
        go->AddComponent<ReplayRecorder>()->SetFile(o.recordFile);
    }
    return true;
}

std::string ResultLine(const ReplayOutcome& o) {
    const char* outcome = o.state == static_cast<int>(StageOutcome::Cleared)  ? "cleared"
                          : o.state == static_cast<int>(StageOutcome::Failed) ? "failed"
                                                                               : "undecided";
    return engine::Format("result level={0} outcome={1} steps={2}", o.level, outcome, o.steps);
}

ReplayOutcome PlayReplayHeadless(engine::HeadlessHost& host, const Replay& replay, int level) {
    // Both the types and the launch level have to be in place before LoadScene: the scene's
    // content names the types.
    RegisterGameTypes();
    StageManager::SetLaunchLevel(level);
    // One physics step per frame, so the replay's steps line up with frames exactly.
    host.SetFrameDelta(engine::Time::FixedDeltaTime);
    // Its level stays 0 when the scene does not load, which is how RunHeadlessReplay recognises
    // that failure.
    ReplayOutcome out;
    if (!host.LoadScene(GameScene)) return out;
    engine::GameObject* go = engine::GameObject::Create("Replay");
    auto* player = go->AddComponent<ReplayPlayer>();
    player->SetReplay(replay);
    // The overlay lives in the scene for the whole run: look it up once.
    auto all = engine::GameObject::FindObjectsOfType<ResultDisplay>(true);
    engine::WeakRef<ResultDisplay> display = all.empty() ? nullptr : all.front();
    // The cap on steps: 500 samples give 1500, where the run ends even if the result panel has not
    // shown.
    const int limit = static_cast<int>(replay.samples.size()) + kStepsAfterReplay;
    bool tubesOff = false;
    host.RunUntil([&] {
        if (!tubesOff && player->steps() > 0) {
            // Nothing draws in this run: the rope keeps its look settings but builds no
            // tube mesh. The stage is built in the first frame and never rebuilt here.
            for (auto* tube : engine::GameObject::FindObjectsOfType<engine::ExtrudedRopeRenderer>()) tube->SetEnabled(false);
            tubesOff = true;
        }
        // Resolved again at each check, so a destroyed panel reads as null and the step limit
        // alone ends the run.
        ResultDisplay* d = display.Get();
        return (d && d->panelShown()) || player->steps() >= limit;
    }, limit * 4 + 100);
    StageManager* manager = engine::GameObject::FindObjectOfType<StageManager>();
    // The level the manager really has is reported, not the one asked for; the argument only fills
    // in when there is no manager.
    out.level = manager ? manager->current : level;
    StageRun* run = manager ? manager->run() : nullptr;
    // Without a stage run the state is 0, which ResultLine and the exit code both treat as
    // undecided.
    out.state = run ? static_cast<int>(run->outcome()) : 0;
    out.steps = player->steps();
    return out;
}

int RunHeadlessReplay(const GameOptions& o, const engine::HeadlessHost::Options& hostOptions) {
    if (IsReplaySession(o.replayFile, o.repeat))
        return RunHeadlessReplaySession(o.replayFile, o.repeat, o.level, hostOptions);
    std::string error;
    auto replay = LoadReplayFile(o.replayFile, &error);
    if (!replay) {
        std::fprintf(stderr, "zentrik: bad replay: %s\n", error.c_str());
        return ExitBadInput;
    }
    engine::HeadlessHost host(hostOptions);
    // A level on the command line wins over the one in the file, as it does for a windowed replay.
    ReplayOutcome r = PlayReplayHeadless(host, *replay, o.level > 0 ? o.level : replay->level);
    if (r.level == 0) {
        std::fprintf(stderr, "zentrik: the game scene \"%s\" could not be loaded\n", GameScene);
        return ExitBadInput;
    }
    std::printf("%s\n", ResultLine(r).c_str());
    std::fflush(stdout);
    return r.state == static_cast<int>(StageOutcome::Cleared)  ? ExitCleared
           : r.state == static_cast<int>(StageOutcome::Failed) ? ExitFailed
                                                                : ExitUndecided;
}

}  // namespace game
