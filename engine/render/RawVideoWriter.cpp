/*
 * Streams frames to a file as bare RGB bytes, back to back with no header. Open fixes the frame
 * size and the buffer that each Write refills, flipped and without alpha, before sending it to the
 * descriptor. A negative fd_ means closed, which Write reports as an error and Close accepts as
 * success.
 */
#include "engine/render/RawVideoWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

RawVideoWriter::~RawVideoWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawVideoWriter::Open(const std::string& file, int width, int height, std::string* error) {
    if (fd_ >= 0) ::close(fd_);
    // Reset before the checks, so a failed Open leaves the writer closed.
    fd_ = -1;
    frames_ = 0;
    if (width <= 0 || height <= 0) {
        if (error) *error = "no frame size";
        return false;
    }
    int fd;
    do fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error) *error = "cannot write \"" + file + "\": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    file_ = file;
    width_ = width;
    height_ = height;
    // Despite its name, row_ holds a whole frame: 4x2 needs 24 bytes.
    row_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    return true;
}

bool RawVideoWriter::Write(const std::vector<uint8_t>& rgba, std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "the frame file is not open";
        return false;
    }
    const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);
    if (rgba.size() != w * h * 4) {
        if (error)
            *error = "a frame of " + std::to_string(rgba.size()) + " bytes is not " + std::to_string(width_) + "x" +
                     std::to_string(height_) + " RGBA";
        return false;
    }
    // GL reads rows bottom first; video runs top first.
    for (size_t y = 0; y < h; ++y) {
        // At 4x2, output row 0 comes from byte 16, the last source row.
        const uint8_t* src = rgba.data() + (h - 1 - y) * w * 4;
        uint8_t* dst = row_.data() + y * w * 3;
        for (size_t x = 0; x < w; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    const uint8_t* p = row_.data();
    size_t left = row_.size();
    while (left > 0) {
        // write may take only part of the data, so the loop continues from where it stopped.
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error) *error = "cannot write \"" + file_ + "\": " + std::strerror(n < 0 ? errno : EIO);
            ::close(fd_);
            // Part of the frame may already be in the file, so later frames would be misaligned;
            // closing makes further Writes fail.
            fd_ = -1;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ++frames_;
    return true;
}

bool RawVideoWriter::Close(std::string* error) {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    // Cleared whatever close returned, so the descriptor is not closed twice.
    fd_ = -1;
    if (rc != 0 && errno != EINTR) {
        if (error) *error = "cannot write \"" + file_ + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace engine
