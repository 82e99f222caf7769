/*
 * Feeds small computed RGBA frames to a RawVideoWriter through Open, Write and Close, then reads
 * the output back and checks its bytes. Frame makes the input and Slurp collects the output, so
 * the tests share no state beyond the fixture. A 3 x 2 frame goes in as 24 bytes and comes out as
 * 18, the number the size checks rest on.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "engine/render/RawVideoWriter.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {
namespace {

class RawVideo : public EngineTest {};

// A 3 x 2 RGBA frame, bottom row first as GL reads it: each pixel carries its own
// coordinates and the frame number, and an alpha that must not reach the file.
std::vector<uint8_t> Frame(int n) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) px.insert(px.end(), {uint8_t(10 * x), uint8_t(100 + y), uint8_t(n), uint8_t(7)});
    return px;
}

// Reads until end of file, which on a pipe comes only once the writing end is closed. A file that
// cannot be opened gives an empty string.
std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(RawVideo, FramesGoOutAsRgbTopRowFirstBackToBack) {
    const std::string file = (dataDir / "frames.rgb").string();
    RawVideoWriter out;
    std::string err;
    ASSERT_TRUE(out.Open(file, 3, 2, &err)) << err;
    ASSERT_TRUE(out.Write(Frame(1), &err)) << err;
    ASSERT_TRUE(out.Write(Frame(2), &err)) << err;
    EXPECT_EQ(out.frames(), 2);
    ASSERT_TRUE(out.Close(&err)) << err;

    const std::string got = Slurp(file);
    std::string want;
    for (int n : {1, 2})
        for (int y : {1, 0})  // the top row is GL's last
            for (int x = 0; x < 3; ++x) want += {char(10 * x), char(100 + y), char(n)};
    EXPECT_EQ(got, want);

    // Opening again starts the file over.
    ASSERT_TRUE(out.Open(file, 3, 2, &err)) << err;
    ASSERT_TRUE(out.Write(Frame(3), &err)) << err;
    out.Close(&err);
    // One frame is 3 * 2 * 3 = 18 bytes; appending to the earlier two would give 54.
    EXPECT_EQ(Slurp(file).size(), 18u);
}

TEST_F(RawVideo, FailuresSayWhyAndWriteNothingOfTheBadFrame) {
    struct Case {
        const char* what;
        std::string file;
        int width;
        std::vector<uint8_t> frame;
        bool opens;
        const char* reason;
    };
    // The first case passes 20 bytes where 3 * 2 * 4 = 24 are needed. /dev/full opens normally and
    // refuses the data, so that error has to surface in Write, not in Open.
    const std::vector<Case> cases = {
        {"a frame of another size", (dataDir / "a.rgb").string(), 3, std::vector<uint8_t>(20), true, "is not 3x2 RGBA"},
        {"a folder that does not exist", (dataDir / "no" / "a.rgb").string(), 3, Frame(1), false, "No such file"},
        {"no frame size", (dataDir / "b.rgb").string(), 0, Frame(1), false, "no frame size"},
        {"a full device", "/dev/full", 3, Frame(1), true, "No space left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawVideoWriter out;
        std::string err;
        ASSERT_EQ(out.Open(c.file, c.width, 2, &err), c.opens) << err;
        if (!c.opens) {
            EXPECT_NE(err.find(c.reason), std::string::npos) << err;
            EXPECT_FALSE(out.isOpen());
            EXPECT_FALSE(out.Write(Frame(1), &err));
            continue;
        }
        EXPECT_FALSE(out.Write(c.frame, &err));
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(out.frames(), 0);
        // Reading /dev/full yields zeros without end, so Slurp would never return.
        if (c.file != "/dev/full") {
            EXPECT_EQ(Slurp(c.file).size(), 0u);
        }
    }
}

// The way an encoder takes the frames: through a named pipe it reads while they are written.
TEST_F(RawVideo, ANamedPipeCarriesEveryFrameToItsReader) {
    const std::string fifo = (dataDir / "frames.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    // The reader starts before Open because opening a pipe for writing normally waits for a
    // reader.
    std::thread reader([&] { read = Slurp(fifo); });
    RawVideoWriter out;
    std::string err;
    bool ok = out.Open(fifo, 3, 2, &err);
    for (int n = 0; ok && n < 200; ++n) ok = out.Write(Frame(n), &err);
    // Close stands first so that it runs even after a failed Write; otherwise the reader might
    // never see the end and join would hang. Assertions wait until after join, since leaving with
    // a joinable thread ends the process.
    ok = out.Close(&err) && ok;
    reader.join();
    ASSERT_TRUE(ok) << err;
    ASSERT_EQ(read.size(), 200u * 18u);
    EXPECT_EQ(static_cast<uint8_t>(read[199 * 18 + 2]), 199);  // the last frame's number
}

}  // namespace
}  // namespace engine::testing
