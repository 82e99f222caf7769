// The game executable: Cinch Garden described for the framework's entry point. With a
// window (the default) it runs the desktop host; with --headless the headless host on its
// virtual clock, and with --replay the game's own replay run.
#include "framework/startup/RunGame.h"
#include "game/app/GameApp.h"

namespace {
game::GameOptions gameOptions;
}  // namespace

int main(int argc, char** argv) {
    zk::GameInfo game;
    game.identifier = "com.zentrik.cinchgarden";
    game.productName = "Cinch Garden";
    game.version = ZK_GAME_VERSION;
    game.contentName = "cinch-garden";
    game.firstScene = game::GameScene;
    game.registerTypes = [] { game::RegisterGameTypes(); };
    // The data folder of the game's releases under its former name; moved once when found.
    game.legacyDataFolder = "com.zentrik.ropehero";
    game.parseOptions = [](std::vector<std::string>& args, std::string* error) {
        return game::ParseGameOptions(args, gameOptions, error);
    };
    game.optionsHelp = game::GameOptionsHelp();
    game.beforeFirstScene = [] { game::ApplyGameOptions(gameOptions); };
    game.afterSceneLoad = [](std::string* error) { return game::AttachReplayComponents(gameOptions, error); };
    game.headlessRun = [](const engine::HeadlessHost::Options& host) -> std::optional<int> {
        if (gameOptions.replayFile.empty()) return std::nullopt;
        return game::RunHeadlessReplay(gameOptions, host);
    };
    // A session of replays ends the windowed run when it is done and decides the exit code.
    game.windowedExit = [](int status) { return game::WindowedExitCode(status); };
    return zk::RunGame(argc, argv, game);
}
