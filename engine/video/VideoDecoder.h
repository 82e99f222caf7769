#pragma once
// FFmpeg behind a small blocking interface, used from the player's worker thread only.
// Frames come out as RGBA with row 0 at the bottom, ready for a Texture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct VideoFrame {
    double time = 0;  // presentation time in seconds from the clip's start
    std::vector<uint8_t> rgba;
};

class VideoDecoder {
public:
    // Larger streams are refused: a clip is a small panel, not a film.
    static constexpr int MaxDimension = 2048;
    static constexpr std::uintmax_t MaxFileBytes = 64u << 20;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // False with error() set when the file is missing, not a video or undecodable. Only a
    // local MP4/QuickTime file is read: no other container (a playlist or concat script
    // would name further files or addresses) and no protocol but files.
    bool Open(const std::string& file);
    int width() const;
    int height() const;
    double frameDuration() const;  // seconds per frame, from the stream's rate
    const std::string& error() const;

    // The next frame in presentation order; false at the end of the stream or on an error
    // (error() tells which).
    bool Next(VideoFrame& out);
    // Back to the first frame.
    bool Rewind();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
