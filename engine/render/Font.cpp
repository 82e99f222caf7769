/*
 * Turns a font file into glyph atlases, and strings into positioned quads. LoadFile keeps the
 * file's bytes and stb_truetype's view of them, and Atlas then rasterises one fixed set of
 * characters per pixel size and caches the result. Layout decodes UTF-8, breaks and aligns the
 * lines, and emits quads whose uv point into that atlas, so they must be drawn with the texture of
 * the same font and pixel size. MeasureLine gives matching widths without rendering an atlas.
 * Characters outside the fixed set, or absent from the font, fall back to U+FFFD throughout.
 */
#include "engine/render/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine {

// stbtt_fontinfo points into the font's bytes instead of copying them, so data_ must outlive it
// and must not change after LoadFile.
struct Font::Info {
    stbtt_fontinfo info;
};

namespace {
// Latin text plus the punctuation and symbols screens use.
const std::pair<int, int> kRanges[] = {{32, 126}, {160, 255}, {0x2013, 0x2026}, {0x2190, 0x2193},
                                       {0x2605, 0x2606}, {0x2713, 0x2717}, {0xFFFD, 0xFFFD}};
}  // namespace

std::vector<int> DecodeUtf8(const std::string& s) {
    std::vector<int> out;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The lead byte's top bits give the number of continuation bytes: 110 means 1, 1110 means
        // 2, 11110 means 3. Anything else, such as a stray continuation byte, gives 0 and counts
        // as invalid.
        int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        bool ok = n > 0;
        // The mask drops the length bits of the lead byte. For C3 A9, n is 1 and the mask 0x1F,
        // leaving 3; the loop then makes (3 << 6) | 0x29 = 0xE9, which is é.
        int cp = c & (0x3F >> n);
        for (int k = 1; ok && k <= n; ++k) {
            size_t at = i + static_cast<size_t>(k);
            if (at >= s.size() || (static_cast<unsigned char>(s[at]) >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[at]) & 0x3F);
        }
        if (!ok) {
            // Only one byte is skipped, so decoding picks up again at the next valid lead byte. A
            // sequence cut off after E2 82 therefore yields two replacement characters.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

// Returns null only when the font has no U+FFFD glyph either, so callers must check.
const FontAtlas::Glyph* FontAtlas::Find(int cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find(0xFFFD);
    return it != glyphs.end() ? &it->second : nullptr;
}

// Defined here, where Info is complete, because the unique_ptr to it cannot be destroyed from the
// header's forward declaration.
Font::Font() = default;
Font::~Font() = default;

std::unique_ptr<Font> Font::LoadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("Font file \"" + file + "\" not found");
        return nullptr;
    }
    auto f = std::make_unique<Font>();
    f->file_ = file;
    f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    f->info_ = std::make_unique<Info>();
    // Index 0 picks the first font of a collection. Empty data skips the call, which would read
    // the header bytes.
    int offset = f->data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f->info_->info, f->data_.data(), offset)) {
        Log::Error("Font file \"" + file + "\" is not a TrueType font");
        return nullptr;
    }
    return f;
}

Font* Font::Default() {
    static std::unique_ptr<Font> font = LoadFile(ZK_DEFAULT_FONT);
    return font.get();
}

// Inserts "-Bold" before the extension, so Some.ttf becomes Some-Bold.ttf, and falls back to the
// regular font when that file does not load. The static keeps ownership of the font.
Font* Font::DefaultBold() {
    static std::unique_ptr<Font> font = [] {
        std::string f = ZK_DEFAULT_FONT;
        auto dot = f.rfind(".ttf");
        if (dot != std::string::npos) f = f.substr(0, dot) + "-Bold.ttf";
        return LoadFile(f);
    }();
    return font ? font.get() : Default();
}

const FontAtlas& Font::Atlas(int pixelSize) {
    // Clamping before the lookup makes out-of-range sizes share an entry: 0 uses the atlas for 1,
    // and 500 the one for 256.
    pixelSize = std::clamp(pixelSize, 1, 256);
    auto it = atlases_.find(pixelSize);
    if (it != atlases_.end()) return *it->second;
    auto a = std::make_unique<FontAtlas>();
    a->pixelSize = pixelSize;
    // A font with no file gets a cached atlas without glyphs, so text measures 0 wide and yields
    // no quads.
    if (!info_) {
        auto& ref = *a;
        atlases_[pixelSize] = std::move(a);
        return ref;
    }
    float scale = stbtt_ScaleForPixelHeight(&info_->info, static_cast<float>(pixelSize));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->info, &asc, &desc, &gap);
    a->ascent = static_cast<float>(asc) * scale;
    a->descent = static_cast<float>(desc) * scale;
    a->lineGap = static_cast<float>(gap) * scale;

    int count = 0;
    for (auto& r : kRanges) count += r.second - r.first + 1;
    // One flat array for all ranges in kRanges order. It is sized up front because each range
    // below holds a pointer into it.
    std::vector<stbtt_packedchar> packed(static_cast<size_t>(count));
    // Grow the atlas until every glyph fits.
    for (int side = 256;; side *= 2) {
        std::vector<unsigned char> alpha(static_cast<size_t>(side) * static_cast<size_t>(side));
        stbtt_pack_context pc;
        // The padding of 1 keeps a pixel between neighbouring glyphs, so filtered sampling does
        // not pick up the next one.
        if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) break;
        std::vector<stbtt_pack_range> ranges;
        int at = 0;
        for (auto& r : kRanges) {
            stbtt_pack_range pr{};
            pr.font_size = static_cast<float>(pixelSize);
            pr.first_unicode_codepoint_in_range = r.first;
            pr.num_chars = r.second - r.first + 1;
            pr.chardata_for_range = &packed[static_cast<size_t>(at)];
            at += pr.num_chars;
            ranges.push_back(pr);
        }
        // What stbtt_PackFontRanges does, but the glyphs are only rendered once a size is
        // found where all of them fit: rendering at every smaller size first was most of
        // the time the first frame spent on text.
        std::vector<stbrp_rect> rects(static_cast<size_t>(count));
        int n = stbtt_PackFontRangesGatherRects(&pc, &info_->info, ranges.data(), static_cast<int>(ranges.size()),
                                                rects.data());
        stbtt_PackFontRangesPackRects(&pc, rects.data(), n);
        bool fits = std::all_of(rects.begin(), rects.begin() + n, [](const stbrp_rect& r) { return r.was_packed != 0; });
        // Sides double from 256; 4096 is the last one tried, which ends the loop even if some
        // glyphs are still left over.
        if (!fits && side < 4096) {
            stbtt_PackEnd(&pc);
            continue;
        }
        stbtt_PackFontRangesRenderIntoRects(&pc, &info_->info, ranges.data(), static_cast<int>(ranges.size()), rects.data());
        stbtt_PackEnd(&pc);
        a->texture = Texture(side, side);
        // Row 0 of the texture is the bottom; stb packs from the top.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                uint8_t* p = &a->texture.pixels[(static_cast<size_t>(side - 1 - y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = alpha[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)];
            }
        at = 0;
        float inv = 1.0f / static_cast<float>(side);
        for (auto& r : kRanges) {
            for (int cp = r.first; cp <= r.second; ++cp, ++at) {
                const stbtt_packedchar& pcd = packed[static_cast<size_t>(at)];
                // Skipped characters stay out of the map so that Find substitutes U+FFFD. The loop
                // header still advances at, keeping it in step with packed.
                if (!stbtt_FindGlyphIndex(&info_->info, cp)) continue;
                FontAtlas::Glyph g;
                // v is flipped to match the flipped rows: on a 256 side, a glyph in stb rows 0 to
                // 64 gets v from 0.75 to 1.
                g.uv = {pcd.x0 * inv, 1 - pcd.y1 * inv, pcd.x1 * inv, 1 - pcd.y0 * inv};
                g.x0 = pcd.xoff;
                g.x1 = pcd.xoff2;
                // stb measures offsets downwards from the baseline, so they are negated and
                // swapped: yoff -10 and yoff2 2 become y0 -2 and y1 10.
                g.y0 = -pcd.yoff2;
                g.y1 = -pcd.yoff;
                g.advance = pcd.xadvance;
                a->glyphs[cp] = g;
            }
        }
        break;
    }
    auto& ref = *a;
    atlases_[pixelSize] = std::move(a);
    return ref;
}

float Font::MeasureLine(const std::string& utf8, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 256);
    float w = 0;
    auto it = atlases_.find(pixelSize);
    // An atlas that already exists is used directly; a font with no file also goes this way, since
    // the metrics below need info_.
    if (it != atlases_.end() || !info_) {
        const FontAtlas& a = Atlas(pixelSize);
        for (int cp : DecodeUtf8(utf8))
            if (const auto* g = a.Find(cp)) w += g->advance;
        return w;
    }
    // Only the advances are needed, and they come from the font's metrics: no atlas is
    // rendered for text that is measured but not drawn (a headless run lays out captions
    // around the enemies every frame). The same glyphs and the same products the atlas keeps.
    const float scale = stbtt_ScaleForPixelHeight(&info_->info, static_cast<float>(pixelSize));
    const int replacement = stbtt_FindGlyphIndex(&info_->info, 0xFFFD);
    for (int cp : DecodeUtf8(utf8)) {
        const bool kept = std::any_of(std::begin(kRanges), std::end(kRanges),
                                      [cp](const std::pair<int, int>& r) { return cp >= r.first && cp <= r.second; });
        // A character outside kRanges counts as missing even if the font has it, because the atlas
        // would not hold it.
        int glyph = kept ? stbtt_FindGlyphIndex(&info_->info, cp) : 0;
        if (!glyph) glyph = replacement;  // as FontAtlas::Find stands in for what it lacks
        if (!glyph) continue;
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info_->info, glyph, &advance, &lsb);
        w += scale * static_cast<float>(advance);
    }
    return w;
}

TextLayoutResult Font::Layout(const std::string& utf8, Vec2 box, const TextSettings& s) {
    const FontAtlas& a = Atlas(s.pixelSize);
    std::vector<int> cps = DecodeUtf8(utf8);
    // Break into lines: explicit newlines, and at spaces when a word would overflow.
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    auto advance = [&](int cp) {
        const auto* g = a.Find(cp);
        return g ? g->advance : 0.0f;
    };
    size_t start = 0;
    // The <= lets empty text, or text ending in a newline, still produce a final empty line: "a\n"
    // gives two lines.
    while (start <= cps.size()) {
        float w = 0;
        size_t i = start, lastSpace = std::string::npos;
        float widthAtSpace = 0;
        size_t end = cps.size();
        bool broke = false;
        for (; i < cps.size(); ++i) {
            if (cps[i] == '\n') {
                end = i;
                broke = true;
                break;
            }
            float adv = advance(cps[i]);
            // Requiring i > start puts at least one character on each line, so a box narrower than
            // a glyph cannot stall the loop. Spaces may overhang the edge and are trimmed later.
            if (s.wrap && w + adv > box.x && i > start && cps[i] != ' ') {
                // With 10-pixel advances and a 50-pixel box, "abc defg" overflows at e: the line
                // ends at the space with width 30 and the next starts at d. A word with no space
                // before it on the line is split where it overflows.
                if (lastSpace != std::string::npos) {
                    lines.push_back({start, lastSpace, widthAtSpace});
                    start = lastSpace + 1;
                } else {
                    lines.push_back({start, i, w});
                    start = i;
                }
                broke = true;
                // Marks a wrap, where the line is already stored and start already moved, as
                // opposed to a newline, where end is its index.
                end = std::string::npos;
                break;
            }
            if (cps[i] == ' ') {
                lastSpace = i;
                widthAtSpace = w;
            }
            w += adv;
        }
        if (broke && end == std::string::npos) continue;
        lines.push_back({start, end, w});
        if (!broke) break;
        start = end + 1;
    }
    // Trailing spaces do not count for alignment.
    for (Line& l : lines) {
        while (l.end > l.begin && cps[l.end - 1] == ' ') {
            l.width -= advance(' ');
            --l.end;
        }
    }
    TextLayoutResult out;
    out.lines = static_cast<int>(lines.size());
    // descent is negative, so subtracting it adds: ascent 12, descent -3 and no gap give 15.
    float lineHeight = (a.ascent - a.descent + a.lineGap) * s.lineSpacing;
    out.height = lineHeight * static_cast<float>(lines.size());
    // Relies on TextAnchor listing three columns per row: MiddleRight is 5, giving column 2 and
    // row 1.
    int col = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    // For a box 100 high and text 40 high, top is 100, 70 or 40. Nothing is clipped, so taller
    // text spills out of the box.
    float top = row == 0 ? box.y : row == 1 ? (box.y + out.height) / 2 : out.height;
    // The first baseline sits one ascent below the top of the text block.
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        out.width = std::max(out.width, l.width);
        float x = col == 0 ? 0 : col == 1 ? (box.x - l.width) / 2 : box.x - l.width;
        x = std::round(x);
        float baseline = std::round(top - a.ascent - lineHeight * static_cast<float>(li));
        for (size_t i = l.begin; i < l.end; ++i) {
            const auto* g = a.Find(cps[i]);
            if (!g) continue;
            // Glyphs without an area, such as the space, add no quad but still move the pen.
            if (g->x1 > g->x0 && g->y1 > g->y0)
                out.quads.push_back({{x + g->x0, baseline + g->y0, g->x1 - g->x0, g->y1 - g->y0}, g->uv});
            x += g->advance;
        }
    }
    return out;
}

std::unique_ptr<Font> LoadFontAsset(const Json& j, ReadContext& ctx) {
    std::string file = j.value("file", std::string(ZK_DEFAULT_FONT));
    // Absolute paths are used as they are; other names are resolved through Resources.
    if (!file.empty() && file.front() != '/') file = Resources::FileFor(file, "").string();
    auto f = Font::LoadFile(file);
    if (!f) ctx.Error("font file \"" + file + "\" could not be loaded");
    return f;
}

}  // namespace engine
