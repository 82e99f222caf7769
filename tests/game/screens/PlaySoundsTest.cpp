// The game's sounds as the player hears them: written to a WAV while a committed replay is
// played headless, the clear's sound begins at the step the stage was cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"
#include "game/app/GameApp.h"
#include "game/app/Replay.h"
#include "game/screens/ResultDisplay.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

constexpr int FramesPerStep = engine::Sound::SampleRate / 50;

// Left channel of a 16-bit stereo WAV.
std::vector<float> ReadLeft(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<float> out;
    for (size_t i = 44; i + 3 < b.size(); i += 4)
        out.push_back(static_cast<float>(static_cast<int16_t>(b[i] | b[i + 1] << 8)) / 32768.0f);
    return out;
}

// Strength of one frequency over a window (Goertzel).
float ToneLevel(const std::vector<float>& s, size_t from, size_t n, double hz) {
    const double w = 2 * 3.141592653589793 * hz / engine::Sound::SampleRate, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (size_t i = from; i < from + n && i < s.size(); ++i) {
        double x = s[i] + c * a - b;
        b = a;
        a = x;
    }
    return static_cast<float>(std::sqrt(a * a + b * b - c * a * b) / static_cast<double>(n));
}

class PlaySoundsTest : public testing::GameTest {};

TEST_F(PlaySoundsTest, TheClearSoundsAtTheStepTheStageIsCleared) {
    // Every other sound silent, the clear a pure 3 kHz tone, so the file shows it alone.
    const char* silent = R"({"seconds": 0.05, "gain": 0, "layers": []})";
    for (const char* s : {"Audio/Music", "Audio/Stretch", "Audio/Hook", "Audio/Squeeze", "Audio/KnockOut",
                          "Audio/Cut", "Audio/Fail", "Audio/Coin", "Audio/Button"})
        engine::Resources::SetOverride(s, silent);
    engine::Resources::SetOverride("Audio/Clear", R"({"seconds": 0.3, "layers": [{"wave": "sine", "freq": 3000}]})");
    const auto wav = dataDir / "played.wav";
    std::string error;
    ASSERT_TRUE(engine::Audio::Instance().Start({.wavPath = wav.string()}, error)) << error;
    const long long firstStep = engine::Time::fixedStepCount();

    auto replay = LoadReplayFile(testing::ReplayDir() / "stage01.json", &error);
    ASSERT_TRUE(replay) << error;
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, 1);
    ASSERT_EQ(r.state, 1) << ResultLine(r);
    const long long steps = engine::Time::fixedStepCount() - firstStep;
    engine::Audio::Instance().Close();

    auto s = ReadLeft(wav);
    ASSERT_EQ(static_cast<long long>(s.size()), steps * FramesPerStep);  // the file lasts as long as the play
    // The panel shows ResultDisplay::ShowDelaySteps after the clear; the run stops there.
    const long long clearStep = steps - ResultDisplay::ShowDelaySteps - 1;
    long long onset = -1;
    for (long long k = 0; k < steps && onset < 0; ++k)
        if (ToneLevel(s, static_cast<size_t>(k * FramesPerStep), FramesPerStep, 3000) > 0.05f) onset = k;
    ASSERT_GE(onset, 0) << "no clear sound";
    EXPECT_NEAR(static_cast<double>(onset), static_cast<double>(clearStep), 3.0);
}

}  // namespace
}  // namespace game
