// What a headless replay loads: the libraries opened when first needed (SDL for a window,
// sound or a controller, FFmpeg for a clip, libcurl, libnotify) stay closed in a run that
// needs none of them. The dynamic loader itself says what it loaded (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "tests/app/GameProcess.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedEnv.h"

namespace {

class HeadlessLibrariesTest : public engine::testing::EngineTest {};

TEST_F(HeadlessLibrariesTest, AReplayThroughToTheResultPanelOpensNoWindowSoundClipOrNetworkLibrary) {
    const std::string log = (dataDir / "run.log").string();
    int code = -1;
    {
        engine::testing::ScopedEnv env({"LD_DEBUG", "LD_DEBUG_OUTPUT"});
        env.Set("LD_DEBUG", "files");
        env.Unset("LD_DEBUG_OUTPUT");
        code = engine::testing::WaitGame(engine::testing::LaunchGame(
            {"--headless", "--data-dir", (dataDir / "game").string(), "--region", "US", "--replay",
             std::string(ZK_REPLAY_DIR) + "/stage01.json"},
            log));
    }
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(code, 0) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    ASSERT_NE(text.find("outcome=cleared"), std::string::npos);
    std::set<std::string> loaded;
    static const std::regex file(R"(file=([^ ]+) \[0\];  (needed|dynamically loaded) by)");
    for (std::sregex_iterator it(text.begin(), text.end(), file), end; it != end; ++it) loaded.insert((*it)[1]);
    ASSERT_TRUE(loaded.count("libc.so.6")) << "the loader's report was not read";
    for (const char* unused : {"libSDL2-2.0.so.0", "libavcodec", "libavformat", "libswscale", "libavutil",
                               "libcurl", "libnotify"}) {
        for (const std::string& l : loaded) EXPECT_EQ(l.rfind(unused, 0), std::string::npos) << l;
    }
}

}  // namespace
