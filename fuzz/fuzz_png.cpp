// Texture files: the input is the file a texture asset names. Decoding must not crash; a
// texture that loads has a sane size and every pixel can be read.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/content/Resources.h"
#include "engine/render/Texture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshInput();
    // A new name per input: decoded images are remembered per file.
    static unsigned long long n = 0;
    auto file = fuzz::DataDir() / ("texture-" + std::to_string(++n) + ".png");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto t = engine::Texture::LoadFile(file.string());
    if (t) {
        if (t->width <= 0 || t->height <= 0 || t->pixels.size() != static_cast<size_t>(t->width) * t->height * 4) {
            std::fprintf(stderr, "fuzz_png: a texture of %d x %d with %zu bytes\n", t->width, t->height, t->pixels.size());
            std::abort();
        }
        (void)t->GetPixel(t->width - 1, t->height - 1);
    }
    // Decoded images are kept per file for the process; this one is never read again.
    engine::Resources::ForgetFile(file.string());
    std::filesystem::remove(file);
    fuzz::ResetProcessState();
    return 0;
}
