#pragma once
// The entry point of a game on the framework: main() describes the game and hands over.
//
//   int main(int argc, char** argv) {
//       zk::GameInfo game;
//       game.identifier = "com.example.tappop";  // names the data folder, records, ad ids
//       game.productName = "Tap Pop";
//       game.version = "1.0.0";
//       game.contentName = "tap-pop";            // share/tap-pop/ beside bin/
//       game.firstScene = "Scenes/Pop";
//       game.registerTypes = [] { tappop::RegisterTypes(); };
//       return zk::RunGame(argc, argv, game);
//   }
//
// RunGame reads the standard options (--help lists them), sets the identity and the content
// (the game's over the framework's), takes the data folder (made ready, locked for this
// process, stale temporary files removed), starts the save writer, installs the desktop
// stand-ins of the SDKs and the URL opener, registers the framework's start-up, opens the
// sound (--audio-out, --mute), then runs the first scene in a window, or headless with
// --headless. Its return value is the process's exit status: 0, 1 (the data folder, the
// display, the content, the scene or the sound file cannot be used), 2 (bad options or an
// incomplete GameInfo), or the game's own.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/HeadlessHost.h"

namespace zk {

struct GameInfo {
    // Required: who the game is. The identifier names the data folder under the XDG data
    // home and goes to the ad, analytics and store services.
    std::string identifier;
    std::string productName;
    std::string version;
    // Required, one of them: the game's content folder (holding Resources/), or the name of
    // its folder in share/ beside the executable's bin/ (an installed or extracted tree).
    // $ZK_CONTENT_DIR (a colon-separated list) stands in for both when set.
    std::filesystem::path contentRoot;
    std::string contentName;
    // The framework's content (its screens and sprites), which the game's lies over.
    // Default: Zentrik/ inside the game's content folder, else share/zentrik beside bin/.
    std::filesystem::path frameworkContentRoot;
    // Required: the scene the game starts in (--scene chooses another).
    std::string firstScene;
    // The game's component and asset types, registered after the framework's.
    std::function<void()> registerTypes;
    // A data folder of the game's earlier identifier, moved to the new one once.
    std::string legacyDataFolder;

    // The game's own options, taken out of the arguments before the standard ones are read:
    // false, with a message in error, for a bad one.
    std::function<bool(std::vector<std::string>& args, std::string* error)> parseOptions;
    std::string optionsHelp;  // lines for --help
    // After the services are set up, before the first scene loads.
    std::function<void()> beforeFirstScene;
    // After the first scene loaded: false, with the reason in error, ends the run (exit 2
    // headless).
    std::function<bool(std::string* error)> afterSceneLoad;
    // A headless run of the game's own instead of the standard one (a replay): its exit
    // status, or nothing to run the standard one. Not used with --screenshot or --frames-out.
    std::function<std::optional<int>(const engine::HeadlessHost::Options& host)> headlessRun;
    // The exit status of a windowed run from the window host's (a run of the game's own
    // may decide it); unset: the host's.
    std::function<int(int status)> windowedExit;
};

// The standard options, for --help and the README.
std::string StandardOptionsHelp(const std::string& firstScene);

int RunGame(int argc, char** argv, const GameInfo& game);

}  // namespace zk
