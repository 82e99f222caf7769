// Tap Pop: a one-scene toy on the Zentrik framework. Everything generic (options, data
// folder, saves, SDK stand-ins, consent, ads, analytics, the loop) is zk::RunGame's.
#include <string>
#include <vector>

#include "PopGame.h"
#include "engine/core/Executable.h"
#include "framework/startup/RunGame.h"

int main(int argc, char** argv) {
    zk::GameInfo game;
    game.identifier = "com.zentrik.tappop";
    game.productName = "Tap Pop";
    game.version = TAPPOP_VERSION;
    // Installed (bin/tap-pop beside share/tap-pop/), the content is found from the
    // executable; a build tree reads the sources' content and the SDK's framework content.
    if (!engine::ContentBesideExecutable("tap-pop").empty()) {
        game.contentName = "tap-pop";
    } else {
        game.contentRoot = TAPPOP_SOURCE_CONTENT;
        game.frameworkContentRoot = TAPPOP_FRAMEWORK_CONTENT;
    }
    game.firstScene = "Scenes/Pop";
    game.registerTypes = tappop::RegisterTypes;
    game.parseOptions = [](std::vector<std::string>& args, std::string*) {
        for (auto it = args.begin(); it != args.end();) {
            if (*it == "--autoplay") {
                tappop::PopGame::autoplay = true;
                it = args.erase(it);
            } else {
                ++it;
            }
        }
        return true;
    };
    game.optionsHelp = "  --autoplay          pop the bubble every fifth frame (for headless runs)\n";
    return zk::RunGame(argc, argv, game);
}
