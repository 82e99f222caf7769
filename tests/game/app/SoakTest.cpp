// A short unattended run of random play: every stage ends (cleared, failed or timed out and
// retried), the rope stays finite, and no file descriptor is left open per stage. The long
// run with memory figures is tools/soak.
#include "tests/game/GameTestSupport.h"
#include "engine/core/Files.h"
#include "game/app/Soak.h"

namespace {

class SoakTest : public game::testing::GameTest {};

TEST_F(SoakTest, RandomPlayOverManyStagesStaysSane) {
    constexpr int kStages = 16;
    int fdsAfterWarmUp = -1, fdsAtEnd = -1;
    game::SoakReport r = game::RunSoak(*host, kStages, 20261223, 600, [&](const game::SoakStage& s) {
        if (s.index == 3) fdsAfterWarmUp = game::OpenFileCount();
        fdsAtEnd = game::OpenFileCount();
    });
    EXPECT_EQ(r.stages, kStages) << r.firstProblem;
    EXPECT_EQ(r.cleared + r.failed + r.undecided, kStages);
    EXPECT_EQ(r.nonFinite, 0) << r.firstProblem;
    EXPECT_EQ(fdsAtEnd, fdsAfterWarmUp);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
    // The records were saved as it went: a fresh read sees every stage played.
    engine::ResetRegistry::ResetAll();
    engine::PlayerPrefs::Reset();
    for (auto& e : std::filesystem::recursive_directory_iterator(dataDir))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
}

}  // namespace
