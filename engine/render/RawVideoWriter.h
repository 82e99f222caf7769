#pragma once
// Writes rendered frames as raw video: 8-bit RGB, top row first, frames back to back with
// no header, the input an encoder reads as `-f rawvideo -pix_fmt rgb24 -s WxH`. The file
// may be a named pipe an encoder is reading (opening it waits for the reader).
//
//   RawVideoWriter out;
//   if (!out.Open("frames.rgb", w, h, &err)) ...;
//   out.Write(offscreen->ReadPixels(), &err);   // RGBA, bottom row first, as read from GL
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class RawVideoWriter {
public:
    RawVideoWriter() = default;
    ~RawVideoWriter();
    RawVideoWriter(const RawVideoWriter&) = delete;
    RawVideoWriter& operator=(const RawVideoWriter&) = delete;

    // Creates or truncates the file. False with the reason when it cannot be opened.
    bool Open(const std::string& file, int width, int height, std::string* error);
    // One frame of width x height RGBA pixels, bottom row first. False with the reason when
    // the size does not match or the write failed; the writer is closed after a failed write.
    bool Write(const std::vector<uint8_t>& rgba, std::string* error);
    // False with the reason when the last of the data could not be handed over.
    bool Close(std::string* error);

    bool isOpen() const { return fd_ >= 0; }
    long long frames() const { return frames_; }

private:
    int fd_ = -1;
    int width_ = 0, height_ = 0;
    long long frames_ = 0;
    std::string file_;
    std::vector<uint8_t> row_;  // one frame of RGB, reused
};

}  // namespace engine
