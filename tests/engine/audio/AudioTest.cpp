/*
 * Tests sound from recipe to file: rendering JSON recipes into samples, mixing voices through
 * buses into interleaved stereo, and writing what the engine's steps played to a WAV. The Sound
 * and Mixer tests use those classes directly, with no engine running. The AudioTest cases share
 * one Audio instance: they register a recipe under a resource name, start an output, play, and let
 * the host run its steps. Those that inspect the WAV close the output before reading it back.
 * Expected numbers rest on 48,000 frames a second, so 0.01 s is 480 samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Audio;
using engine::AudioBus;
using engine::Json;
using engine::Mixer;
using engine::Sound;

// A recipe error is recorded as a failure that quotes the recipe, but the test goes on with
// whatever sound came back.
std::shared_ptr<const Sound> Make(const std::string& recipe) {
    std::string error;
    std::shared_ptr<const Sound> s = Sound::FromRecipe(Json::parse(recipe), error);
    EXPECT_EQ(error, "") << recipe;
    return s;
}

// The largest distance from zero on either side; an empty vector gives 0.
float Peak(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

TEST(Sound, RecipesRenderTheSameSamplesAtTheirLengthAndGain) {
    const char* recipe = R"({"seconds": 0.5, "gain": 0.7, "layers": [
        {"wave": "sine", "freq": 440, "freqEnd": 220, "decay": 0.3},
        {"wave": "noise", "start": 0.1, "length": 0.1, "lowpass": 2000, "gain": 0.5},
        {"wave": "square", "notes": [60, 0, 67], "step": 0.1, "decay": 0.05}]})";
    auto a = Make(recipe), b = Make(recipe);
    ASSERT_EQ(a->Samples().size(), static_cast<size_t>(Sound::SampleRate / 2));
    EXPECT_EQ(a->Samples(), b->Samples());  // noise is seeded: replays sound the same
    // The outer gain sets the peak of the finished sound, however the three layers add up.
    EXPECT_NEAR(Peak(a->Samples()), 0.7f, 1e-6);
    EXPECT_EQ(a->Samples().back(), 0.0f);  // faded out, no click at the end
    // The rest in the note layer: only the other layers sound between 0.3 s and 0.4 s.
    auto rest = Make(R"({"seconds": 0.3, "layers": [{"wave": "sine", "notes": [69, 0, 69], "step": 0.1}]})");
    // Cuts out the samples between two times in seconds: 0.1 to 0.2 is samples 4800 up to, but not
    // including, 9600.
    auto span = [&](double from, double to) {
        return std::vector<float>(rest->Samples().begin() + static_cast<long>(from * Sound::SampleRate),
                                  rest->Samples().begin() + static_cast<long>(to * Sound::SampleRate));
    };
    EXPECT_GT(Peak(span(0.0, 0.1)), 0.5f);
    // Each note lasts one step of 0.1 s and the 0 in the middle is a rest, so this stretch must be
    // exactly zero, not just quiet, while the notes on both sides sound.
    EXPECT_EQ(Peak(span(0.1, 0.2)), 0.0f);
    EXPECT_GT(Peak(span(0.2, 0.29)), 0.5f);
}

TEST(Sound, BadRecipesSayWhichField) {
    // Each text is well-formed JSON, so parsing succeeds and the refusal has to come from
    // FromRecipe: a wrong type, a missing field, an unknown wave or a number out of range.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "not an object"},
        {R"({"seconds": 1})", "\"layers\""},
        {R"({"seconds": 1e9, "layers": []})", "\"seconds\""},
        {R"({"seconds": 1, "layers": [{"wave": "organ"}]})", "\"wave\""},
        {R"({"seconds": 1, "layers": [{"freq": "high"}]})", "\"freq\""},
        {R"({"seconds": 1, "layers": [{"freq": 1e6}]})", "\"freq\""},
        {R"({"seconds": 1, "layers": [{"notes": [60, 200]}]})", "\"notes\""},
        {R"({"seconds": 1, "gain": 3, "layers": []})", "\"gain\""},
        {R"({"seconds": 1, "loop": "yes", "layers": []})", "\"loop\""},
    };
    for (auto [recipe, field] : cases) {
        std::string error;
        auto s = Sound::FromRecipe(Json::parse(recipe), error);
        EXPECT_NE(error.find(field), std::string::npos) << recipe << ": " << error;
        // A refused recipe still yields a Sound object, one with no frames, so the pointer can be
        // used here without a null check.
        EXPECT_EQ(s->Frames(), 0u) << recipe;
        EXPECT_TRUE(s->Samples().empty()) << recipe;
    }
}

TEST(Mixer, ManyLoudVoicesStayUnderTheirBusAndNothingClips) {
    auto loud = Make(R"({"seconds": 0.2, "layers": [{"wave": "square", "freq": 110}]})");
    Mixer m;
    m.SetBusGain(AudioBus::Effects, 0.5f);
    m.SetBusGain(AudioBus::Music, 0.0f);
    // The pan runs through -1, 0 and 1, so the voices pile up on both sides and in the centre.
    for (int i = 0; i < 40; ++i) m.Start(loud, {.gain = 1, .pan = (i % 3) - 1.0f});
    std::vector<float> out(4800 * 2);
    m.Mix(out.data(), 4800);
    EXPECT_LE(Peak(out), 0.5f + 1e-6f);
    // The lower bound matters too: the limit has to hold the sum near the bus gain, not squash it
    // to something faint.
    EXPECT_GT(Peak(out), 0.45f);
    // Both buses full: the master keeps the sum below full scale.
    Mixer both;
    for (int i = 0; i < 20; ++i) {
        both.Start(loud, {.bus = AudioBus::Music});
        both.Start(loud, {.bus = AudioBus::Effects});
    }
    both.Mix(out.data(), 4800);
    EXPECT_LE(Peak(out), Mixer::MasterCeiling + 1e-6f);
    // A muted bus is silent.
    both.SetBusMuted(AudioBus::Music, true);
    both.SetBusMuted(AudioBus::Effects, true);
    // The sounds last 9600 frames and the mix above used 4800, so the voices are still running
    // here. The silence therefore comes from muting and not from sounds that have ended.
    both.Mix(out.data(), 4800);
    EXPECT_EQ(Peak(out), 0.0f);
}

TEST(Mixer, VoicesEndLoopStopAndGiveWay) {
    auto tone = Make(R"({"seconds": 0.01, "layers": [{"wave": "sine", "freq": 1000}]})");  // 480 samples
    Mixer m;
    Mixer::VoiceId once = m.Start(tone, {});
    Mixer::VoiceId fast = m.Start(tone, {.pitch = 2});
    Mixer::VoiceId loop = m.Start(tone, {.loop = true});
    std::vector<float> out(300 * 2);
    m.Mix(out.data(), 300);
    EXPECT_FALSE(m.Playing(fast));  // 480 samples at twice the rate: gone after 240 frames
    EXPECT_TRUE(m.Playing(once));
    // Skip moves voices on without producing samples. The single voice had 180 of its 480 frames
    // left after the mix of 300, so 200 more end it, while the loop carries on from frame 20 of
    // its second pass.
    m.Skip(200);
    EXPECT_FALSE(m.Playing(once));
    EXPECT_TRUE(m.Playing(loop));
    m.Mix(out.data(), 300);
    EXPECT_GT(Peak(out), 0.1f);  // the loop wrapped round
    m.Stop(loop);
    // Stopping takes effect at once, with no further mix needed, and voices that ran out are no
    // longer counted either.
    EXPECT_EQ(m.VoiceCount(), 0u);
    // Id 0 stands for no voice, which is what a null sound gets.
    EXPECT_EQ(m.Start(nullptr, {}), 0u);
    // Every voice busy: the oldest that does not loop gives way to the newest.
    Mixer full;
    Mixer::VoiceId first = full.Start(tone, {.loop = true});
    Mixer::VoiceId second = full.Start(tone, {});
    // Counting starts at 2 because two voices are already in, so this fills the mixer exactly. The
    // looping voice is the oldest of all, yet the second one has to make room for the newest.
    for (size_t i = 2; i < Mixer::MaxVoices; ++i) full.Start(tone, {});
    Mixer::VoiceId newest = full.Start(tone, {});
    EXPECT_NE(newest, 0u);
    EXPECT_TRUE(full.Playing(first));
    EXPECT_FALSE(full.Playing(second));
    EXPECT_EQ(full.VoiceCount(), Mixer::MaxVoices);
}

class AudioTest : public engine::testing::EngineTest {
protected:
    std::string WavPath() { return (dataDir / "out.wav").string(); }
    // Reads the WAV as a 44-byte header followed by 16-bit samples, checking the sample rate at
    // offset 24 and that the size at offset 4 is the data size plus 36. The samples come back
    // interleaved, two to a frame, so a frame number is the index divided by 2.
    static std::vector<int16_t> Samples(const std::string& path, uint32_t& dataBytes) {
        std::ifstream f(path, std::ios::binary);
        std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
        EXPECT_GE(b.size(), 44u);
        // Header numbers are stored low byte first. The top byte is widened to unsigned before the
        // shift, so a value with its highest bit set does not run into the sign of an int.
        auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; };
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(u32(24), static_cast<uint32_t>(Sound::SampleRate));
        dataBytes = u32(40);
        EXPECT_EQ(u32(4), 36 + dataBytes);
        std::vector<int16_t> s((b.size() - 44) / 2);
        // The cast restores the sign: bytes FF FF make 65535, which becomes -1.
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[44 + i * 2] | b[45 + i * 2] << 8);
        return s;
    }
};

// What is written is what the steps played: its length is the steps' time, and a sound
// played during a step starts in that step's samples.
TEST_F(AudioTest, TheFileFollowsTheStepClock) {
    engine::Resources::SetOverride("Audio/Beep", R"({"seconds": 0.05, "layers": [{"wave": "sine", "freq": 600}]})");
    std::string error;
    ASSERT_TRUE(Audio::Instance().Start({.wavPath = WavPath()}, error)) << error;
    host->RunSeconds(0.5);  // silence first
    const auto stepsBefore = engine::Time::fixedStepCount();
    // Stops as soon as one more step has run, which places the Play call between two steps.
    host->RunUntil([&] { return engine::Time::fixedStepCount() > stepsBefore; }, 10);
    // Played between steps: the next step carries it.
    Audio::Instance().Play("Audio/Beep");
    // Frames already played when the beep is asked for, and so the earliest frame where it may be
    // heard.
    const auto playedAtFrame = static_cast<size_t>(Audio::Instance().PlayedSeconds() * Sound::SampleRate);
    host->RunSeconds(0.5);
    const double played = Audio::Instance().PlayedSeconds();
    Audio::Instance().Close();

    uint32_t dataBytes = 0;
    auto s = Samples(WavPath(), dataBytes);
    ASSERT_EQ(s.size() * 2, dataBytes);
    EXPECT_EQ(s.size() / 2, static_cast<size_t>(std::lround(played * Sound::SampleRate)));
    // One step is 960 frames, or 0.02 s at 48,000 a second; the file must hold that much for each
    // step since the start, silent ones included.
    EXPECT_EQ(std::lround(played * Sound::SampleRate), engine::Time::fixedStepCount() * 960);
    auto first = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
    ASSERT_NE(first, s.end());
    size_t frame = static_cast<size_t>(first - s.begin()) / 2;
    EXPECT_GE(frame, playedAtFrame);
    // The beep has to begin within the next step's 960 frames. The 10 spare ones leave room for
    // the first samples of a sine, which can round to 0.
    EXPECT_LT(frame, playedAtFrame + 960 + 10);
}

TEST_F(AudioTest, MissingAndBadSoundsAreReportedOnceAndPlayNothing) {
    engine::Resources::SetOverride("Audio/Bad", R"({"seconds": 1, "layers": [{"wave": "kazoo"}]})");
    EXPECT_EQ(Audio::Instance().Play("Audio/Nope"), 0u);
    EXPECT_EQ(Audio::Instance().Play("Audio/Nope"), 0u);
    EXPECT_EQ(Audio::Instance().Play("Audio/Bad"), 0u);
    // Counts the captured log entries that contain the text, so a repeated report shows up as 2.
    auto count = [](const std::string& text) {
        auto all = engine::Log::Captured();
        return std::count_if(all.begin(), all.end(),
                             [&](const engine::LogEntry& e) { return e.text.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("no sound Audio/Nope"), 1);
    EXPECT_EQ(count("\"wave\""), 1);
    std::string error;
    // A file that cannot be created makes Start return false, with the path in the error text for
    // the caller.
    EXPECT_FALSE(Audio::Instance().Start({.wavPath = (dataDir / "no/such/folder/out.wav").string()}, error));
    EXPECT_NE(error.find("out.wav"), std::string::npos);
}

// With neither a device nor a file nothing is mixed: voices still start, run their length
// and end, but no sound is rendered until something mixes it.
TEST_F(AudioTest, SoundsNobodyHearsAreNotRendered) {
    engine::Resources::SetOverride("Audio/Beep", R"({"seconds": 0.1, "layers": [{"wave": "sine", "freq": 600}]})");
    std::string error;
    ASSERT_TRUE(Audio::Instance().Start({}, error)) << error;
    Mixer::VoiceId v = Audio::Instance().Play("Audio/Beep");
    ASSERT_NE(v, 0u);
    auto beep = Audio::Instance().Find("Audio/Beep");
    ASSERT_TRUE(beep);
    // The length is known from the recipe before any sample exists: 0.1 s is 4800 frames.
    EXPECT_EQ(beep->Frames(), static_cast<size_t>(Sound::SampleRate / 10));
    // At 0.06 s the 0.1 s beep is still running; 0.1 s later, at 0.16 s, it must have ended
    // although no mixing took place.
    host->RunSeconds(0.06);
    EXPECT_TRUE(Audio::Instance().mixer().Playing(v));
    host->RunSeconds(0.1);
    EXPECT_FALSE(Audio::Instance().mixer().Playing(v)) << "a voice nobody hears still ends on time";
    EXPECT_FALSE(beep->Rendered());
    // Once something listens, the same sound is rendered as it is mixed.
    ASSERT_TRUE(Audio::Instance().Start({.wavPath = WavPath()}, error)) << error;
    Audio::Instance().Play("Audio/Beep");
    host->RunSeconds(0.05);
    EXPECT_TRUE(beep->Rendered());
    EXPECT_EQ(beep->Samples().size(), beep->Frames());
    Audio::Instance().Close();
    uint32_t dataBytes = 0;
    auto s = Samples(WavPath(), dataBytes);
    EXPECT_TRUE(std::any_of(s.begin(), s.end(), [](int16_t x) { return x != 0; }));
}

TEST_F(AudioTest, MutedStartWritesSilenceOfTheSameLength) {
    engine::Resources::SetOverride("Audio/Beep", R"({"seconds": 0.05, "layers": [{"wave": "sine", "freq": 600}]})");
    std::string error;
    ASSERT_TRUE(Audio::Instance().Start({.wavPath = WavPath(), .muted = true}, error)) << error;
    Audio::Instance().Play("Audio/Beep");
    host->RunSeconds(0.2);
    Audio::Instance().Close();
    uint32_t dataBytes = 0;
    auto s = Samples(WavPath(), dataBytes);
    // Checked first because all_of is true for an empty range, so a file without samples would
    // otherwise pass as silence.
    EXPECT_GT(s.size(), 0u);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
}

}  // namespace
