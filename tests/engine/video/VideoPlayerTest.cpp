// The video player against the committed clips and against files that are not videos.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Shutdown.h"
#include "engine/render/RenderTypes.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Threads.h"

namespace engine::testing {
namespace {

// Holds one player whose events are tallied into counters and an error list, so a test can compare
// how often each was raised. The callbacks capture the fixture, which outlives each test body.
class VideoPlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterRenderTypes();
        RegisterVideoTypes();
        player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
        player->prepareCompleted += [this] { ++prepared; };
        player->started += [this] { ++started; };
        player->loopPointReached += [this] { ++loops; };
        player->errorReceived += [this](const std::string& e) { errors.push_back(e); };
    }
    // Each call takes a new number for its path, Test/1, Test/2 and so on, so no clip replaces an
    // earlier one. The resource store takes ownership, and the file is not checked here, which
    // lets bad paths reach the player.
    VideoClip* ClipFor(const std::string& file) {
        auto clip = std::make_unique<VideoClip>();
        clip->file = file;
        return Resources::Add<VideoClip>("Test/" + std::to_string(++clips), std::move(clip));
    }
    // Frames run on the virtual clock while the worker decodes in real time: yield between
    // frames so the outcome never depends on how busy the machine is; the bound only stops
    // a broken player from hanging the suite.
    bool RunUntil(const std::function<bool()>& pred) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The predicate is tested before the first frame and again before the time-out check, so a
        // condition that already holds costs no frame and one met by the last frame still counts.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            host->RunFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    std::string Meadow() const { return (Resources::ContentRoot() / "Resources/CrossPromotion/Clips/Meadow.mp4").string(); }

    VideoPlayer* player = nullptr;
    int prepared = 0, started = 0, loops = 0, clips = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, PreparesTheFirstFrameThenPlaysThroughTheClipAndLoops) {
    player->clip = ClipFor(Meadow());
    player->Prepare();
    ASSERT_TRUE(player->WaitUntilPrepared(std::chrono::seconds(20)));
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(started, 0);
    ASSERT_NE(player->texture(), nullptr);
    EXPECT_EQ(player->texture()->width, 384);
    EXPECT_EQ(player->texture()->height, 256);
    // The stage is not black: the first frame really arrived.
    const auto& px = player->texture()->pixels;
    EXPECT_GT(std::count_if(px.begin(), px.end(), [](uint8_t b) { return b > 32; }), 1000);
    const uint64_t firstVersion = player->texture()->version();

    player->Play();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(RunUntil([&] { return player->time() > 1.0; }));
    EXPECT_GT(player->texture()->version(), firstVersion);
    // The clip of a few seconds wraps and keeps playing.
    ASSERT_TRUE(RunUntil([&] { return loops >= 1; }));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(errors.empty());
}

// An image keeps pointing at the player's texture: the next clip plays into the same object.
TEST_F(VideoPlayerTest, TheNextClipPlaysIntoTheSameTexture) {
    player->clip = ClipFor(Meadow());
    player->Play();
    ASSERT_TRUE(player->WaitUntilPrepared(std::chrono::seconds(20)));
    Texture* shown = player->texture();
    ASSERT_NE(shown, nullptr);
    const uint64_t version = shown->version();
    player->Stop();
    EXPECT_EQ(player->texture(), nullptr);  // nothing on show until the next clip is prepared
    player->clip = ClipFor((Resources::ContentRoot() / "Resources/CrossPromotion/Clips/Orbit.mp4").string());
    player->Play();
    ASSERT_TRUE(player->WaitUntilPrepared(std::chrono::seconds(20)));
    EXPECT_EQ(player->texture(), shown);
    EXPECT_GT(shown->version(), version);
    EXPECT_EQ(shown->pixels.size(), static_cast<size_t>(shown->width) * static_cast<size_t>(shown->height) * 4);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, WithoutLoopingTheClipEndsOnceAndStops) {
    player->clip = ClipFor(Meadow());
    player->isLooping = false;
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return !player->isPlaying() && started == 1; }));
    EXPECT_EQ(loops, 1);
    // It stops on the clip's last frame.
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Meadow())) << decoder.error();
    VideoFrame frame;
    double last = -1;
    while (decoder.Next(frame)) last = frame.time;
    ASSERT_GT(last, 2.0);
    EXPECT_NEAR(player->time(), last, 0.06);
    host->RunFrames(30);
    EXPECT_EQ(loops, 1);
}

TEST_F(VideoPlayerTest, FilesThatAreNotPlayableVideosFailWithAReasonAndNothingShown) {
    auto garbage = (dataDir / "corrupt.mp4").string();
    {
        // A fixed pattern rather than random bytes, 0, 239, 222 and on, so each run sees the same
        // file. The block closes the stream, which hands over all the data before the player reads
        // it.
        std::ofstream f(garbage, std::ios::binary);
        for (int i = 0; i < 50000; ++i) f.put(static_cast<char>((i * 7919) & 0xff));
    }
    auto empty = (dataDir / "empty.mp4").string();
    std::ofstream{empty};
    auto fifo = (dataDir / "fifo.mp4").string();
    // Opening a pipe to read blocks while nobody writes to it, so the player has to refuse it by
    // its file type.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string file;
        std::string reason;
    };
    for (const Case& c : {Case{garbage, "corrupt.mp4"}, Case{empty, "empty.mp4"},
                          Case{fifo, "not a regular file"}, Case{(dataDir / "missing.mp4").string(), "does not exist"}}) {
        SCOPED_TRACE(c.file);
        errors.clear();
        player->Stop();
        player->clip = ClipFor(c.file);
        player->Play();
        ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(player->isPrepared());
        EXPECT_TRUE(Log::Contains(LogLevel::Error, c.reason));
    }
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(started, 0);
}

// FFmpeg goes by the content, not the name: a "clip" that is a concat script (or a
// playlist) would make it read other files or addresses. Only our own format is opened.
TEST_F(VideoPlayerTest, OnlyLocalMp4ClipsAreOpenedWhateverTheFileSays) {
    std::filesystem::copy_file(Meadow(), dataDir / "real.mp4");
    auto script = (dataDir / "script.mp4").string();
    std::ofstream(script) << "ffconcat version 1.0\nfile 'real.mp4'\n";
    auto playlist = (dataDir / "playlist.mp4").string();
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nreal.mp4\n#EXT-X-ENDLIST\n";
    struct Case {
        std::string file;
        bool opens;
    };
    for (const Case& c : {Case{Meadow(), true}, Case{(dataDir / "real.mp4").string(), true}, Case{script, false},
                          Case{playlist, false}}) {
        SCOPED_TRACE(c.file);
        VideoDecoder d;
        EXPECT_EQ(d.Open(c.file), c.opens) << d.error();
        if (!c.opens) {
            EXPECT_NE(d.error().find(c.file), std::string::npos) << d.error();
        }
        VideoFrame frame;
        EXPECT_EQ(d.Next(frame), c.opens);
    }
}

TEST_F(VideoPlayerTest, AHeldClipStaysUnpreparedAndStopEndsTheWorker) {
    // The hold is a static switch and not tied to one player, so it has to be released before the
    // second Play can get anywhere.
    VideoPlayer::HoldPreparation(true);
    player->clip = ClipFor(Meadow());
    player->Play();
    EXPECT_FALSE(player->WaitUntilPrepared(std::chrono::milliseconds(50)));
    host->RunFrames(20);
    EXPECT_FALSE(player->isPrepared());
    player->Stop();  // returns although the worker never opened the clip
    VideoPlayer::HoldPreparation(false);
    player->Play();
    EXPECT_TRUE(player->WaitUntilPrepared(std::chrono::seconds(20)));
    EXPECT_EQ(started, 1);
}

// The way out of the process while clips decode, or wait to be opened: every decoder thread
// is joined, the players stay usable, and none starts a decoder afterwards.
TEST_F(VideoPlayerTest, TheShutdownSequenceJoinsEveryDecoderAndNoneStartsAfterIt) {
    const int before = ThreadCount();
    player->clip = ClipFor(Meadow());
    player->isLooping = true;
    player->Play();
    ASSERT_TRUE(player->WaitUntilPrepared(std::chrono::seconds(20)));
    host->RunFrames(5);
    VideoPlayer::HoldPreparation(true);
    auto* held = GameObject::Create("Held")->AddComponent<VideoPlayer>();
    held->clip = ClipFor(Meadow());
    held->Play();

    Shutdown::Run();
    EXPECT_LE(ThreadCountSettledTo(before), before);
    host->RunFrames(5);  // halted players are still polled by their frames
    EXPECT_TRUE(errors.empty());

    auto* late = GameObject::Create("Late")->AddComponent<VideoPlayer>();
    late->clip = ClipFor(Meadow());
    late->Play();
    EXPECT_FALSE(late->WaitUntilPrepared(std::chrono::milliseconds(0)));
    EXPECT_LE(ThreadCount(), before);
    VideoPlayer::HoldPreparation(false);
}

// Plays its clip when it starts, as a promotion panel does when it is shown.
class PlaysOnStart : public Component {
public:
    VideoPlayer* player = nullptr;
    void Start() override { player->Play(); }
};

// The worker starts with the frame after the one that asked for the clip: a clip asked for
// and stopped within one frame, or in the last frame of a run, never starts a decoder.
TEST_F(VideoPlayerTest, TheDecoderStartsWithTheNextFrame) {
    const int before = ThreadCount();
    player->clip = ClipFor(Meadow());
    player->Play();
    player->Stop();
    host->RunFrames(3);
    EXPECT_LE(ThreadCountSettledTo(before), before);
    EXPECT_FALSE(player->isPrepared());

    auto* starter = player->gameObject().AddComponent<PlaysOnStart>();
    starter->player = player;
    host->RunFrame();  // Start asks for the clip in this frame
    EXPECT_EQ(ThreadCount(), before) << "no worker in the frame that asked";
    host->RunFrame();
    EXPECT_EQ(ThreadCount(), before + 1);
    ASSERT_TRUE(RunUntil([&] { return player->isPlaying(); }));
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, NoClipIsAnErrorAtOnce) {
    // No frame runs before the check, so the error has to come from within Prepare.
    player->Prepare();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(player->isPrepared());
}

TEST_F(VideoPlayerTest, AClipAssetNamesAFileInsideTheContentFolder) {
    ReadContext ctx;
    auto ok = LoadVideoClipAsset(Json::parse(R"({"file":"CrossPromotion/Clips/Meadow.mp4"})"), ctx);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->file, Meadow());
    for (const char* bad : {R"({"file":"../../etc/passwd"})", R"({"file":"/etc/passwd"})", R"({})", R"({"file":3})"}) {
        // Climbing out of the folder, an absolute path, a missing field and a wrong type each give
        // null, each with its own context so that nothing carries over.
        ReadContext c;
        EXPECT_EQ(LoadVideoClipAsset(Json::parse(bad), c), nullptr) << bad;
    }
    auto* clip = Resources::Load<VideoClip>("CrossPromotion/Clips/Meadow");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "Meadow");
}

TEST_F(VideoPlayerTest, APosterIsAFileInsideTheContentFolderAndReadOnFirstUse) {
    struct Case {
        const char* json;
        bool loads;
        bool hasPoster;
    };
    const std::vector<Case> cases = {
        {R"({"file":"CrossPromotion/Clips/Meadow.mp4"})", true, false},
        {R"({"file":"CrossPromotion/Clips/Meadow.mp4","poster":"CrossPromotion/Clips/Meadow.png"})", true, true},
        {R"({"file":"CrossPromotion/Clips/Meadow.mp4","poster":"../../etc/passwd"})", false, false},
        {R"({"file":"CrossPromotion/Clips/Meadow.mp4","poster":"/etc/passwd"})", false, false},
        {R"({"file":"CrossPromotion/Clips/Meadow.mp4","poster":""})", false, false},
        {R"({"file":"CrossPromotion/Clips/Meadow.mp4","poster":7})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ReadContext ctx;
        auto clip = LoadVideoClipAsset(Json::parse(c.json), ctx);
        ASSERT_EQ(clip != nullptr, c.loads);
        if (!clip) continue;
        Texture* poster = clip->poster();
        ASSERT_EQ(poster != nullptr, c.hasPoster);
        if (!poster) continue;
        EXPECT_EQ(poster->width, 384);
        EXPECT_EQ(poster, clip->poster());  // read once
    }

    // A poster that cannot be read is reported and leaves the clip without one; the clip
    // itself still plays.
    auto clip = std::make_unique<VideoClip>();
    clip->file = Meadow();
    clip->posterFile = (dataDir / "gone.png").string();
    VideoClip* broken = Resources::Add<VideoClip>("Test/NoPoster", std::move(clip));
    EXPECT_EQ(broken->poster(), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "gone.png"));
    player->clip = broken;
    player->Prepare();
    EXPECT_TRUE(player->WaitUntilPrepared(std::chrono::seconds(20)));
}

}  // namespace
}  // namespace engine::testing
