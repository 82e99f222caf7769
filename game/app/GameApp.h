#pragma once
// The game's entry points for the executable: its own command-line options, type
// registration, and the headless replay run.
//   --record FILE   record the pointer of every physics step of the latest stage attempt
//   --replay FILE   play a recorded pointer back instead of the live one
//   --level N       play level N (the stored level is not changed by it); with --replay and
//                   no --level, the level written in the replay
//   --repeat N      with --replay: play the replays N times over in one session
//   --time-scale X  game time runs X times as fast as the clock (long unattended runs)
// --replay may name a folder: a session of every replay in it (game/app/ReplaySession.h).
// Headless with --replay: plays until the result panel would show, or 20 seconds after the
// replay ends, and prints "result level=N outcome=cleared|failed|undecided steps=K".
#include <string>
#include <vector>

#include "engine/host/HeadlessHost.h"

namespace game {

// The scene the game runs in.
inline constexpr const char* GameScene = "Scenes/Game";

struct GameOptions {
    std::string recordFile;
    std::string replayFile;  // a replay file, or a folder of them
    int level = 0;   // 0: the stored level
    int repeat = 0;  // 0: not asked for (a folder plays once)
    float timeScale = 0;  // 0: game time runs with the clock
};

// Exit codes of the headless replay run.
enum ReplayExit { ExitCleared = 0, ExitBadInput = 2, ExitFailed = 3, ExitUndecided = 4 };

// Registers every game component type so content can name it (idempotent).
void RegisterGameTypes();

// Removes the game's options from args (the host's options stay) and fills out. False
// with a message in error when a value is missing or not a level number.
bool ParseGameOptions(std::vector<std::string>& args, GameOptions& out, std::string* error);
// One line per option, for --help.
std::string GameOptionsHelp();

// Applies the options before the game scene loads: the level to play.
void ApplyGameOptions(const GameOptions& o);
// After the game scene loaded: attaches the replay player or recorder the options ask for.
// False (with the reason in error) when the replay file cannot be used.
bool AttachReplayComponents(const GameOptions& o, std::string* error);
// The exit code of a windowed run whose host returned hostStatus: a session's, if one ran.
int WindowedExitCode(int hostStatus);

// The headless replay run; returns a ReplayExit code, or for a session a SessionExit code.
// Messages go to stderr, the result lines to stdout.
int RunHeadlessReplay(const GameOptions& o, const engine::HeadlessHost::Options& host);

struct ReplayOutcome {
    int level = 0;
    int state = 0;  // StageOutcome: 0 undecided, 1 cleared, 2 failed
    int steps = 0;
};
// The run behind RunHeadlessReplay on a host that already exists, for tests and benches.
// The game scene must not be loaded yet.
ReplayOutcome PlayReplayHeadless(engine::HeadlessHost& host, const struct Replay& replay, int level);
std::string ResultLine(const ReplayOutcome& o);

}  // namespace game
