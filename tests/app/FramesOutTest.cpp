// The game binary's --frames-out: every frame drawn in a headless run, as raw RGB, the
// same pixels a screenshot of that frame holds; and a clear refusal when it cannot be used.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "tests/app/GameProcess.h"
#include "tests/support/EngineTest.h"

namespace {

class FramesOutTest : public engine::testing::EngineTest {
protected:
    // Runs the game with args; its output goes to `log`. Returns the exit code, -1 for a signal.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", (dataDir / "game").string(), "--region", "US"});
        log = (dataDir / "run.log").string();
        return engine::testing::WaitGame(engine::testing::LaunchGame(args, log));
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string log;
};

TEST_F(FramesOutTest, EveryFrameIsWrittenAndTheLastIsTheScreenshot) {
    const std::string frames = (dataDir / "frames.rgb").string(), shot = (dataDir / "shot.png").string();
    ASSERT_EQ(Run({"--headless", "--size", "96x64", "--level", "1", "--frames", "5", "--frames-out", frames,
                   "--screenshot", shot}),
              0)
        << Read(log);
    const std::string raw = Read(frames);
    const size_t frameBytes = 96 * 64 * 3;
    ASSERT_EQ(raw.size(), 5 * frameBytes);
    auto png = engine::Texture::LoadFile(shot);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->width, 96);
    // The texture's row 0 is the bottom; the raw frame's is the top.
    const char* last = raw.data() + 4 * frameBytes;
    int differing = 0, lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const uint8_t* want = &png->pixels[(static_cast<size_t>(63 - y) * 96 + static_cast<size_t>(x)) * 4];
            const auto* got = reinterpret_cast<const uint8_t*>(last + (static_cast<size_t>(y) * 96 + static_cast<size_t>(x)) * 3);
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++differing;
            if (got[0] + got[1] + got[2] > 60) ++lit;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 96 * 64 / 2) << "the stage is drawn, not a black frame";
}

TEST_F(FramesOutTest, AFileThatCannotBeUsedIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    const std::string missing = (dataDir / "no" / "frames.rgb").string();
    const std::vector<Case> cases = {
        {"a folder that does not exist", {"--headless", "--frames", "2", "--frames-out", missing}, 1, "No such file"},
        {"a device that is full", {"--headless", "--size", "32x32", "--frames", "2", "--frames-out", "/dev/full"}, 1,
         "No space left"},
        {"a window", {"--frames", "2", "--frames-out", (dataDir / "w.rgb").string()}, 2, "--frames-out needs --headless"},
        {"no file named", {"--headless", "--frames-out"}, 2, "--frames-out needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.args), c.exit);
        const std::string out = Read(log);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

}  // namespace
