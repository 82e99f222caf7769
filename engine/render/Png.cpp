/*
 * Encodes RGBA pixels as a PNG in memory and only then hands the bytes to WriteFileAtomic, so a
 * failed encode never reaches the target file.
 */
#include <stb_image_write.h>

#include "engine/core/Files.h"
#include "engine/render/Renderer.h"

namespace engine {

bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    // A larger buffer passes; only its first width * height * 4 bytes are read.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "no pixels to write";
        return false;
    }
    std::string png;
    auto sink = [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size)); };
    // PNG rows run top to bottom: start at the last row and step backwards.
    const uint8_t* last = rgba.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(width) * 4;
    // The negative stride walks upwards: at 4x3, last is byte 32 and the following rows start at
    // 16 and 0.
    if (!stbi_write_png_to_func(sink, &png, width, height, 4, last, -width * 4)) {
        if (error) *error = "PNG encoding failed";
        return false;
    }
    std::string why;
    if (!WriteFileAtomic(file, png, false, &why)) {
        if (error) *error = "cannot write \"" + file + "\"" + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

}  // namespace engine
