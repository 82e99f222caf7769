/*
 * Checks what the widgets produce: fill polygons, meshes, layout rectangles, draw lists and text
 * measurements. Most tests build a small tree under a 540 x 960 canvas, run a layout pass or a
 * draw directly without pointer input, and compare coordinates worked out by hand. World y grows
 * upwards, so distances from the top are taken as 960 minus the upper edge. The radial fill test
 * needs no UI at all, and the last test goes through a template with broken references to see that
 * the rest still appears.
 */
#include "engine/content/Template.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

// Shoelace formula: sums the cross products of neighbouring corners and halves the result. The
// modulo joins the last corner to the first, and the absolute value makes the winding irrelevant.
// For a 200 x 100 rectangle the sum is 40000, giving 20000; an empty list gives 0. The outline
// must not cross itself.
float PolygonArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::fabs(a) / 2;
}

TEST(RadialFill, AreaAndStartFollowOriginAmountAndDirection) {
    Rect r{0, 0, 200, 100};
    struct Case {
        // Side where the sweep begins; the cases use 0 for bottom, 1 for right and 2 for top.
        int origin;
        float amount;
        bool clockwise;
        float area;      // fraction of the rectangle
        // Area alone cannot tell a sector from its mirror image, so each case also names one point
        // on either side. The rectangle's centre is (100, 50).
        Vec2 inside;     // a point the sector covers
        Vec2 outside;    // a point it does not
    } cases[] = {
        {2, 0.25f, true, 0.25f, {150, 75}, {50, 75}},    // from the top, clockwise: top-right quarter
        {2, 0.25f, false, 0.25f, {50, 75}, {150, 75}},   // counter-clockwise: top-left quarter
        {2, 0.5f, true, 0.5f, {150, 25}, {50, 50}},      // right half
        {0, 0.5f, true, 0.5f, {50, 50}, {150, 50}},      // from the bottom, clockwise: left half
        {1, 0.5f, true, 0.5f, {100, 25}, {100, 75}},     // from the right, clockwise: bottom half
        {2, 1.0f, true, 1.0f, {5, 5}, {-1, -1}},
        {2, 0.75f, true, 0.75f, {50, 25}, {50, 75}},
    };
    for (const Case& c : cases) {
        auto fan = Image::RadialFillPolygon(r, FillMethod::Radial360, c.origin, c.amount, c.clockwise);
        // Fewer than three points make no triangle, and the lambda below reads fan[0], so the test
        // stops here if the fan is too small.
        ASSERT_GE(fan.size(), 3u);
        EXPECT_NEAR(PolygonArea(fan), c.area * r.width * r.height, 1.0f) << "origin " << c.origin << " amount " << c.amount;
        // Point-in-fan test: inside one of the fan's triangles.
        auto inFan = [&](Vec2 q) {
            // All triangles share fan[0]; the bound i + 1 keeps the third corner inside the list.
            for (size_t i = 1; i + 1 < fan.size(); ++i) {
                Vec2 a = fan[0], b = fan[i], d = fan[i + 1];
                // Positive when s lies to the left of the line from o to p, negative to the right,
                // zero on it.
                auto cross = [](Vec2 o, Vec2 p, Vec2 s) { return (p.x - o.x) * (s.y - o.y) - (p.y - o.y) * (s.x - o.x); };
                float c1 = cross(a, b, q), c2 = cross(b, d, q), c3 = cross(d, a, q);
                // The point is inside when it is on the same side of all three edges, whichever
                // way the triangle winds. Zero counts as inside: for the triangle (100, 50), (100,
                // 100), (200, 100) the point (150, 75) gives -2500, -2500 and 0, as it lies on the
                // edge from the centre to the corner.
                if ((c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0)) return true;
            }
            return false;
        };
        EXPECT_TRUE(inFan(c.inside)) << "origin " << c.origin << " amount " << c.amount;
        EXPECT_FALSE(inFan(c.outside)) << "origin " << c.origin << " amount " << c.amount;
    }
    // Nothing to fill gives an empty list, not a degenerate fan.
    EXPECT_TRUE(Image::RadialFillPolygon(r, FillMethod::Radial360, 2, 0, true).empty());
    EXPECT_NEAR(PolygonArea(Image::RadialFillPolygon(r, FillMethod::Radial360, 2, 7, true)), 20000, 1.0f) << "clamped to 1";
}

TEST_F(UITest, SlicedImageKeepsCornersAtBorderSize) {
    GameObject* canvas = MakeCanvas();
    RectTransform* rt = MakeRect("Panel", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 200});
    auto* img = rt->gameObject().AddComponent<Image>();
    Texture tex(64, 64);
    Sprite sp;
    sp.texture = &tex;
    // 16 of the texture's 64 pixels is a quarter, hence the 0.25 expected for uv.x below.
    sp.border = {16, 16, 16, 16};
    img->sprite = &sp;
    img->type = ImageType::Sliced;
    UIMesh m;
    img->PopulateMesh(m);
    // Nine quads of four vertices each; the test stops on any other count because it indexes the
    // vertices next.
    ASSERT_EQ(m.vertices.size(), 36u) << "nine quads";
    // The first quad is the bottom-left corner: 16 x 16 units, texture 0..0.25.
    EXPECT_NEAR(m.vertices[2].position.x - m.vertices[0].position.x, 16, 1e-4f);
    EXPECT_NEAR(m.vertices[2].position.y - m.vertices[0].position.y, 16, 1e-4f);
    EXPECT_NEAR(m.vertices[2].uv.x, 0.25f, 1e-4f);
    // Smaller than its borders: the corners shrink to fit.
    rt->sizeDelta = {20, 20};
    // Drops the vertices of the larger panel so that the loop sees only the new ones.
    m.Clear();
    img->PopulateMesh(m);
    for (const Vertex2D& v : m.vertices) {
        EXPECT_GE(v.position.x, -10 - 1e-4f);
        EXPECT_LE(v.position.x, 10 + 1e-4f);
    }
}

TEST_F(UITest, GridLayoutPlacesCellsRowByRow) {
    GameObject* canvas = MakeCanvas();
    RectTransform* grid = MakeRect("Grid", canvas, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 300});
    auto* g = grid->gameObject().AddComponent<GridLayoutGroup>();
    g->padding = {20, 20, 20, 20};
    g->cellSize = {100, 50};
    g->spacing = {10, 10};
    g->constraint = GridConstraint::FixedColumnCount;
    g->constraintCount = 3;
    std::vector<RectTransform*> cells;
    // The cells ask for 1 x 1; the 100 x 50 measured below must come from the layout group.
    for (int i = 0; i < 5; ++i) cells.push_back(MakeRect("Cell" + std::to_string(i), &grid->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1}));
    GameObject* hidden = &MakeRect("Hidden", &grid->gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1})->gameObject();
    hidden->SetActive(false);
    UISystem::UpdateLayout();
    // Grid top-left is the screen's top-left (0, 960).
    struct Expect { int index; float x, top; } expected[] = {{0, 20, 20}, {1, 130, 20}, {2, 240, 20}, {3, 20, 80}, {4, 130, 80}};
    // Cell 4 is column 1 of row 1: x = 20 + 1 * (100 + 10) = 130 and top = 20 + 1 * (50 + 10) =
    // 80.
    for (auto& e : expected) {
        Rect r = WorldRect(cells[static_cast<size_t>(e.index)]);
        EXPECT_NEAR(r.x, e.x, 1e-3f) << e.index;
        EXPECT_NEAR(960 - r.yMax(), e.top, 1e-3f) << e.index;
        EXPECT_NEAR(r.width, 100, 1e-3f);
        EXPECT_NEAR(r.height, 50, 1e-3f);
    }
    // Five cells in three columns make two rows: padding, row, spacing, row, padding, 150 in all.
    EXPECT_NEAR(g->preferredHeight(), 20 + 50 + 10 + 50 + 20, 1e-3f);
    // A content size fitter takes the preferred height on the next pass.
    auto* fit = grid->gameObject().AddComponent<ContentSizeFitter>();
    fit->verticalFit = FitMode::PreferredSize;
    UISystem::UpdateLayout();
    // The height was set to 300 above, so 150 shows that the fitter replaced it.
    EXPECT_NEAR(grid->size().y, 150, 1e-3f);
}

TEST_F(UITest, GridLayoutLowerRightCornerAndCentredAlignment) {
    GameObject* canvas = MakeCanvas();
    RectTransform* grid = MakeRect("Grid", canvas, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 300});
    auto* g = grid->gameObject().AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 100};
    g->constraint = GridConstraint::FixedColumnCount;
    g->constraintCount = 2;
    // Filling starts at the right, so the first child gets the right-hand cell.
    g->startCorner = GridCorner::LowerRight;
    g->childAlignment = TextAnchor::MiddleCenter;
    RectTransform* a = MakeRect("A", &grid->gameObject(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {1, 1});
    RectTransform* b = MakeRect("B", &grid->gameObject(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {1, 1});
    UISystem::UpdateLayout();
    // Two cells in one row, centred: x 100..300; the first is at the right end.
    EXPECT_NEAR(WorldRect(a).x, 200, 1e-3f);
    EXPECT_NEAR(WorldRect(b).x, 100, 1e-3f);
    // One row of 100 in a height of 300 leaves 200, half of it above the row.
    EXPECT_NEAR(960 - WorldRect(a).yMax(), 100, 1e-3f);
}

TEST_F(UITest, DrawListPutsThePanelWhereItsAnchorsAre) {
    GameObject* canvas = MakeCanvas();
    // Stretched along the bottom edge: the width is 540 - 40 = 500, centred, so x runs 20..520.
    // The pivot is at the bottom, 40 units up, so y runs 40..240.
    RectTransform* panel = MakeRect("Panel", canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-40, 200});
    auto* img = panel->gameObject().AddComponent<Image>();
    img->color = {1, 0, 0, 1};
    DrawList2D list;
    UISystem::Draw(list);
    ASSERT_EQ(list.vertices.size(), 4u);
    // The bounds start inverted and far outside the screen, so the first vertex replaces them all.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (auto& v : list.vertices) {
        x0 = std::min(x0, v.position.x);
        x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y);
        y1 = std::max(y1, v.position.y);
    }
    EXPECT_NEAR(x0, 20, 1e-3f);
    EXPECT_NEAR(x1, 520, 1e-3f);
    EXPECT_NEAR(y0, 40, 1e-3f);
    EXPECT_NEAR(y1, 240, 1e-3f);
    // A canvas group at alpha 0 hides it; half alpha halves the vertex alpha.
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    // Emptied before each draw so that the vertex count belongs to that draw alone.
    list.Clear();
    UISystem::Draw(list);
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_NEAR(list.vertices[0].color.a, 0.5f, 1e-4f);
    group->alpha = 0;
    list.Clear();
    UISystem::Draw(list);
    // At alpha 0 nothing is emitted at all, rather than four transparent vertices.
    EXPECT_TRUE(list.vertices.empty());
}

TEST_F(UITest, ChildrenDrawAfterParentsAndCanvasesBySortingOrder) {
    GameObject* back = MakeCanvas("Back");
    GameObject* front = MakeCanvas("Front");
    front->GetComponent<Canvas>()->sortingOrder = 5;
    back->GetComponent<Canvas>()->sortingOrder = 1;
    RectTransform* f = MakeRect("F", front, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // F gets its graphic before P and C do, yet is expected last: the canvas's sorting order
    // decides first, and the tree order only within a canvas.
    f->gameObject().AddComponent<Image>();
    RectTransform* p = MakeRect("P", back, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    p->gameObject().AddComponent<Image>();
    RectTransform* c = MakeRect("C", &p->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    c->gameObject().AddComponent<Image>();
    auto order = UISystem::CollectGraphics();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].graphic->name(), "P");
    EXPECT_EQ(order[1].graphic->name(), "C");
    EXPECT_EQ(order[2].graphic->name(), "F");
}

TEST_F(UITest, TextWrapsAndAligns) {
    Font* f = Font::Default();
    ASSERT_NE(f, nullptr) << "DejaVu Sans is installed with the build";
    TextSettings s;
    s.pixelSize = 20;
    s.wrap = true;
    TextLayoutResult one = f->Layout("hello", {400, 100}, s);
    EXPECT_EQ(one.lines, 1);
    TextLayoutResult wrapped = f->Layout("hello wonderful world of ropes", {120, 200}, s);
    EXPECT_GE(wrapped.lines, 3);
    // Two units of slack let a glyph's quad reach slightly past the wrap width.
    for (const GlyphQuad& q : wrapped.quads) EXPECT_LE(q.position.xMax(), 120 + 2);
    s.alignment = TextAnchor::MiddleCenter;
    TextLayoutResult centred = f->Layout("ii", {400, 100}, s);
    // The middle between the first glyph's left edge and the last one's right edge should be near
    // half the 400 wide box.
    float cx = (centred.quads.front().position.xMin() + centred.quads.back().position.xMax()) / 2;
    EXPECT_NEAR(cx, 200, 3);
    EXPECT_LT(f->MeasureLine("iiii", 20), f->MeasureLine("WWWW", 20));
    // Line breaks in the text count by themselves; a width of 400 gives these letters no cause to
    // wrap.
    EXPECT_EQ(f->Layout("a\nb\nc", {400, 400}, s).lines, 3);
    // Invalid UTF-8 is drawn as the replacement character rather than dropped silently.
    EXPECT_EQ(DecodeUtf8("a\xff" "b"), (std::vector<int>{'a', 0xFFFD, 'b'}));
    // Two bytes form one code point: 0xC3 carries 3 and 0xA9 carries 0x29, so 3 * 64 + 41 = 233,
    // which is 0xE9.
    EXPECT_EQ(DecodeUtf8("\xc3\xa9"), (std::vector<int>{0xE9}));
}

// A line is measured from the font's metrics before any atlas of its size exists, and from
// the atlas after: both give the same width, glyphs outside the atlas's ranges or missing
// from the font counting nothing either way.
TEST_F(UITest, MeasuringALineNeedsNoAtlasAndAgreesWithIt) {
    ASSERT_NE(Font::Default(), nullptr);
    const char* lines[] = {"", "Drag the rope right round the enemy", "Caf\xc3\xa9 \xc2\xabna\xc3\xafve\xc2\xbb \xe2\x80\x93 +10 coins\xe2\x80\xa6",
                           "\xe2\x98\x85\xe2\x9c\x93\xe2\x86\x92", "\xe6\xbc\xa2 and \xf0\x9f\x98\x80", "a\tb", "x\xff"};
    for (int px : {1, 9, 14, 33, 64, 150}) {
        // A newly loaded font has no atlas yet, whereas the shared default may already have one of
        // this size from earlier use.
        auto fresh = Font::LoadFile(Font::Default()->file());
        ASSERT_NE(fresh, nullptr);
        std::vector<float> before;
        for (const char* l : lines) before.push_back(fresh->MeasureLine(l, px));
        // Must come after every line has been measured once, or both passes would read the atlas.
        fresh->Atlas(px);
        // The comparison is exact, without a tolerance: a layout must not shift when the atlas
        // appears.
        for (size_t i = 0; i < std::size(lines); ++i)
            EXPECT_EQ(before[i], fresh->MeasureLine(lines[i], px)) << px << " px: " << lines[i];
        // Guards against both ways agreeing only because they return 0; lines[1] is plain text.
        EXPECT_GT(before[1], 0.0f);
    }
}

TEST_F(UITest, MissingFontOrSpriteIsNamedAndTheScreenStillOpens) {
    Resources::SetOverride("Screens/Broken", R"({"name": "Canvas",
      "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
      "children": [
        {"name": "Title", "components": [{"type": "RectTransform", "sizeDelta": [300, 80]},
          {"type": "Text", "text": "Hi", "font": "Fonts/NoSuchFont"}]},
        {"name": "Icon", "components": [{"type": "RectTransform", "sizeDelta": [64, 64]},
          {"type": "Image", "sprite": "Sprites/NoSuchSprite"}]},
        {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
          {"type": "Image", "color": "#ff0000ff"}]}]})");
    const Template* t = Resources::Load<Template>("Screens/Broken");
    ASSERT_NE(t, nullptr);
    GameObject* screen = Instantiate(*t);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Fonts/NoSuchFont"));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Sprites/NoSuchSprite"));
    // The panel comes after both broken siblings, so finding it shows that building went on past
    // them.
    ASSERT_NE(screen->transform().Find("Panel"), nullptr);
    DrawList2D list;
    // At least sixteen vertices are expected: two glyphs for "Hi", the icon and the panel, four
    // each.
    UISystem::Draw(list);
    // The title falls back to the default font; the icon draws as a plain square.
    EXPECT_GE(list.vertices.size(), 4u * 4u);
}

}  // namespace
}  // namespace engine::testing
