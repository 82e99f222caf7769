/*
 * Checks how textures, fonts and materials are made from generated shapes, files on disk and JSON
 * content, and what comes back when a source is missing, changed or malformed. The image tests
 * write into the test's data folder and read back through Texture::LoadFile, while the content
 * tests place JSON with Resources::SetOverride and load it by name. A failed load is checked
 * twice, by its null result and by the error it leaves in the log, which must name the file or
 * give the reason.
 */
#include <chrono>
#include <filesystem>

#include "engine/core/Files.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {
namespace {

class Assets : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterRenderTypes();
    }
};

TEST_F(Assets, GeneratedRoundedRectIsOpaqueInsideAndClearInTheCorners) {
    auto t = Texture::Generate("roundedRect", Json{{"size", 64}, {"radius", 20}});
    ASSERT_NE(t, nullptr);
    // With size 64 and radius 20 the corner arc is centred near (20, 20). Pixel (0, 0) is about 28
    // away from that, well outside the arc, while (32, 0) lies on the straight run between x 20
    // and 44. The wide tolerance there lets an antialiased edge pass with an alpha from 0.5 up.
    EXPECT_NEAR(t->GetPixel(32, 32).a, 1, 1e-3f);
    EXPECT_NEAR(t->GetPixel(0, 0).a, 0, 1e-3f);
    EXPECT_NEAR(t->GetPixel(63, 63).a, 0, 1e-3f);
    EXPECT_NEAR(t->GetPixel(32, 0).a, 1, 0.5f);  // the straight edge is covered
    EXPECT_EQ(Texture::Generate("plaid", Json::object()), nullptr);
}

TEST_F(Assets, PngWrittenThenReadGivesTheSamePixels) {
    Texture t(5, 3);
    // Red follows x and green follows y, so no two pixels are alike and a flipped or shifted row
    // would show. The unequal sides also catch a swap of width and height.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) t.SetPixel(x, y, {x / 4.0f, y / 2.0f, 0.5f, 1});
    std::string file = (dataDir / "shot.png").string();
    ASSERT_TRUE(WritePng(file, 5, 3, t.pixels));
    auto back = Texture::LoadFile(file);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width, 5);
    ASSERT_EQ(back->height, 3);
    EXPECT_EQ(back->pixels, t.pixels) << "rows keep their order (bottom first)";
    std::string err;
    // An image of no pixels is refused, and the reason goes to the caller's string.
    EXPECT_FALSE(WritePng(file, 0, 0, {}, &err));
    EXPECT_FALSE(err.empty());
    // A place that cannot hold a file: the error names the file and says why.
    const std::string under = file + "/inside.png";
    err.clear();
    EXPECT_FALSE(WritePng(under, 5, 3, t.pixels, &err));
    EXPECT_NE(err.find(under), std::string::npos) << err;
    EXPECT_NE(err.find("\": "), std::string::npos) << "the reason follows the name: " << err;
}

// Images are decoded once per file while it is unchanged; a rewritten file is read again and
// a texture's own pixels never reach the next load.
TEST_F(Assets, ARewrittenImageIsDecodedAgainAndLoadsDoNotShareTheirPixels) {
    std::string file = (dataDir / "picture.png").string();
    Texture red(2, 2), blue(8, 8);
    for (int i = 0; i < 4; ++i) red.SetPixel(i % 2, i / 2, {1, 0, 0, 1});
    for (int i = 0; i < 64; ++i) blue.SetPixel(i % 8, i / 8, {0, 0, 1, i / 64.0f});
    ASSERT_TRUE(WritePng(file, 2, 2, red.pixels));
    auto first = Texture::LoadFile(file);
    ASSERT_NE(first, nullptr);
    // Changes only the first texture's copy. If loads shared their pixels, this green would turn
    // up in the second load and the comparison with red would fail.
    first->SetPixel(0, 0, {0, 1, 0, 1});
    auto second = Texture::LoadFile(file);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pixels, red.pixels);
    EXPECT_NE(first->id(), second->id());

    auto written = std::filesystem::last_write_time(file);
    ASSERT_TRUE(WritePng(file, 8, 8, blue.pixels));
    // Two writes in quick succession can carry the same timestamp on a coarse file system. Moving
    // the time a second ahead makes sure the file counts as changed.
    std::filesystem::last_write_time(file, written + std::chrono::seconds(1));
    auto third = Texture::LoadFile(file);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->width, 8);
    EXPECT_EQ(third->pixels, blue.pixels);

    std::filesystem::remove(file);
    EXPECT_EQ(Texture::LoadFile(file), nullptr) << "a removed file is not served from memory";
}

TEST_F(Assets, MissingTextureOrFontIsAnErrorNamingIt) {
    EXPECT_EQ(Texture::LoadFile((dataDir / "nope.png").string()), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "nope.png"));
    EXPECT_EQ(Font::LoadFile("/nonexistent/Font.ttf"), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "/nonexistent/Font.ttf"));
    // The material itself is valid and only the texture it names is absent, so a missing part must
    // cost that part alone and not the colour.
    Resources::SetOverride("Materials/Broken", R"({"type": "Material", "color": "#ff0000", "texture": "Textures/Gone"})");
    Material* m = Resources::Load<Material>("Materials/Broken");
    ASSERT_NE(m, nullptr) << "the material loads with what is there";
    EXPECT_EQ(m->texture, nullptr);
    // The colour was given without alpha digits, which reads as fully opaque.
    EXPECT_EQ(m->color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Textures/Gone"));
    // The relative path climbs out of the content folder, so the load must fail because of where
    // it points, whether or not a file exists there.
    Resources::SetOverride("Textures/Escape", R"({"type": "Texture", "file": "../../etc/passwd"})");
    EXPECT_EQ(Resources::Load<Texture>("Textures/Escape"), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "inside the content folder"));
}

// Files that are not PNG, or whose headers promise more than they hold, are refused before
// anything is allocated for them, with the reason; no texture of no pixels comes back.
TEST_F(Assets, ImageFilesThatClaimTooMuchAreRefusedWithTheReason) {
    Texture t(4, 4);
    std::string good = (dataDir / "good.png").string();
    ASSERT_TRUE(WritePng(good, 4, 4, t.pixels));
    std::string png = *ReadFile(good);
    // Overwrites four bytes in place, highest first as PNG stores its integers: 100000 is
    // 0x000186A0 and becomes 00 01 86 A0. The string must already reach at least four bytes past
    // the offset.
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    std::string hugeChunk = png, wide = png;
    // A PNG opens with an 8-byte signature and a 25-byte IHDR chunk (length 4, type 4, data 13,
    // checksum 4), so the next chunk's length field is at 33. IHDR's data starts with the width,
    // at 8 + 4 + 4 = 16.
    put32(hugeChunk, 33, 0x7fffff00u);  // the chunk after IHDR claims nearly 2 GiB
    put32(wide, 16, 100000);            // IHDR's width
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"huge-chunk", hugeChunk, "claims more bytes"},
        {"wide", wide, "outside 1 to 4096"},
        {"pgm-zero-height", std::string("P5 555 0\n255\n") + std::string(32, 'g'), "not a PNG"},
        {"pgm-16-bit", std::string("P5 555 655 5655\xff") + std::string(32, '5'), "not a PNG"},
    };
    for (auto& c : cases) {
        // Each case gets a .png name, the PGM ones too, so the refusal has to come from the bytes
        // and not from the extension.
        std::string file = (dataDir / (std::string(c.name) + ".png")).string();
        ASSERT_TRUE(WriteFileAtomic(file, c.bytes));
        EXPECT_EQ(Texture::LoadFile(file), nullptr) << c.name;
        EXPECT_TRUE(Log::Contains(LogLevel::Error, file)) << c.name;
        EXPECT_TRUE(Log::Contains(LogLevel::Error, c.reason)) << c.name;
    }
}

TEST_F(Assets, FontAtlasHasTheGlyphsScreensUse) {
    Font* f = Font::Default();
    ASSERT_NE(f, nullptr);
    const FontAtlas& a = f->Atlas(32);
    // The int{} casts give the characters the same type as the hexadecimal values, since a braced
    // list in a range-for needs a single element type.
    for (int cp : {int{'A'}, int{'z'}, int{'0'}, int{'!'}, 0xE9, 0x2026, 0x2605}) EXPECT_NE(a.Find(cp), nullptr) << cp;
    EXPECT_GT(a.ascent, 20);
    // Descent is signed: it reaches below the baseline and so is negative, while ascent is
    // positive.
    EXPECT_LT(a.descent, 0);
    EXPECT_GE(a.texture.width, 256);
    // Compares addresses, not contents: asking again for size 32 must return the very same atlas,
    // so a reference taken earlier still refers to it.
    EXPECT_EQ(&f->Atlas(32), &a) << "built once per size";
}

}  // namespace
}  // namespace engine::testing
