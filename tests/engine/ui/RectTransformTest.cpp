/*
 * Checks where UI rectangles end up on the screen for given anchors, pivots, offsets, canvas
 * scales and rotations. A table of hand-computed cases drives one parameterised test, which builds
 * a parent and a child and compares the child's world rectangle with the expected one. The other
 * tests cover the canvas scaler, hit tests on scaled and rotated rectangles, and the helpers that
 * set a rectangle from its parent's edges. Expected numbers outside the table rest on the
 * fixture's 540 x 960 screen.
 */
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

// Anchors, pivots and size deltas against world rectangles worked out by hand from the
// anchored-rectangle model: size = parent * (anchorMax - anchorMin) + sizeDelta; the
// pivot sits at anchoredPosition from the anchor point at the pivot's fraction.
struct LayoutCase {
    const char* name;
    Vec2 parentSize;
    // In the order MakeRect takes them after the parent, so a case can be passed straight through.
    // The last one is a size delta, not a size, wherever the anchors are apart.
    Vec2 aMin, aMax, pivot, pos, size;
    Rect expected;  // in the parent's space, parent's bottom-left at (0, 0)
};

const LayoutCase kCases[] = {
    {"centred_fixed", {400, 300}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {150, 125, 100, 50}},
    {"centred_offset", {400, 300}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {100, 50}, {180, 105, 100, 50}},
    {"bottom_left_pivot", {400, 300}, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
    {"top_right_corner", {400, 300}, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {290, 240, 100, 50}},
    {"stretch_full", {400, 300}, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 400, 300}},
    {"stretch_inset", {400, 300}, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 360, 280}},
    {"stretch_x_top_strip", {400, 300}, {0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {-20, 60}, {10, 235, 380, 60}},
    {"stretch_y_left_strip", {400, 300}, {0, 0}, {0, 1}, {0, 0.5f}, {15, 0}, {80, 0}, {15, 0, 80, 300}},
    {"partial_anchors", {1000, 500}, {0.25f, 0.2f}, {0.75f, 0.6f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {250, 100, 500, 200}},
    {"partial_anchors_pivot", {1000, 500}, {0.25f, 0.2f}, {0.75f, 0.6f}, {0, 1}, {5, 5}, {10, -10}, {255, 115, 510, 190}},
    {"bottom_edge_banner", {1080, 1920}, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150}, {0, 0, 1080, 150}},
};

// The UI fixture is already a test class, so the parameter comes in through the interface alone; a
// second full test base would clash with it.
class AnchorLayout : public UITest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AnchorLayout, PlacesTheRectangleLikeTheAnchoredModel) {
    const LayoutCase& c = GetParam();
    // The parent is a fixed-size rectangle at a known place on the canvas.
    GameObject* canvas = MakeCanvas();
    // The offset of (7, 11) makes the test notice a child placed relative to the canvas instead of
    // its parent. It is subtracted again before comparing.
    RectTransform* parent = MakeRect("Parent", canvas, {0, 0}, {0, 0}, {0, 0}, {7, 11}, c.parentSize);
    RectTransform* child = MakeRect("Child", &parent->gameObject(), c.aMin, c.aMax, c.pivot, c.pos, c.size);
    Rect r = WorldRect(child);
    EXPECT_NEAR(r.x - 7, c.expected.x, 1e-3f);
    EXPECT_NEAR(r.y - 11, c.expected.y, 1e-3f);
    EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
    EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
    // Nothing is scaled here, so the local width must equal the world width.
    EXPECT_NEAR(child->rect().width, c.expected.width, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnchorLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UITest, CanvasScalerFollowsTheReferenceResolution) {
    struct Case {
        int w, h;
        float match, expected;
    } cases[] = {
        {540, 960, 0, 0.5f},        // half the reference width
        {1080, 1920, 0.5f, 1.0f},   // the reference itself
        {1080, 1080, 0, 1.0f},      // width match
        {1080, 1080, 1, 0.5625f},   // height match: 1080 / 1920
        {1080, 1080, 0.5f, 0.75f},  // geometric blend of 1 and 0.5625
    };
    GameObject* canvas = MakeCanvas();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        scaler->matchWidthOrHeight = c.match;
        // The blend is geometric: sqrt(1 * 0.5625) = 0.75, where a plain average would give 0.78.
        EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.expected, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        Vec2 s = canvas->GetComponent<Canvas>()->canvasSize();
        // The canvas size is in scaled units. At 1080 x 1080 with height match it is 1080 / 0.5625
        // = 1920 wide, and multiplying by the scale returns the screen's pixels.
        EXPECT_NEAR(s.x * c.expected, static_cast<float>(c.w), 1e-2f);
    }
}

TEST_F(UITest, ScaledCanvasMapsChildrenToScreenPixels) {
    GameObject* canvas = MakeCanvas();
    canvas->AddComponent<CanvasScaler>();  // 1080 x 1920 reference on a 540 x 960 screen: 0.5
    RectTransform* panel = MakeRect("Panel", canvas, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 150}, {900, 560});
    Rect r = WorldRect(panel);
    // Halved by the scale, the panel is 450 x 280 with its bottom at 75. Centred on x = 270, its
    // left edge is 270 - 225 = 45.
    EXPECT_NEAR(r.x, 45, 1e-3f);
    EXPECT_NEAR(r.y, 75, 1e-3f);
    EXPECT_NEAR(r.width, 450, 1e-3f);
    EXPECT_NEAR(r.height, 280, 1e-3f);
    EXPECT_TRUE(panel->ContainsWorldPoint({270, 200}));
    // The panel starts at y = 75, so 60 lies just below it.
    EXPECT_FALSE(panel->ContainsWorldPoint({270, 60}));
}

TEST_F(UITest, RotatedRectangleHitsFollowItsRotation) {
    GameObject* canvas = MakeCanvas();
    RectTransform* bar = MakeRect("Bar", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 20});
    bar->transform().SetLocalEulerAngles({0, 0, 90});
    // Standing upright now: a point above the centre hits, one beside it does not.
    EXPECT_TRUE(bar->ContainsWorldPoint({270, 480 + 80}));
    // After the turn the bar reaches 100 pixels up and down but only 10 to either side, so the
    // same distance of 80 hits in one direction and misses in the other.
    EXPECT_FALSE(bar->ContainsWorldPoint({270 + 80, 480}));
}

TEST_F(UITest, EdgeInsetAndStretchHelpers) {
    GameObject* canvas = MakeCanvas();
    RectTransform* r = MakeRect("R", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    r->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 20, 100);
    // Each call settles one axis, and this one must leave the vertical placement from the call
    // before untouched.
    r->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 30, 200);
    Rect w = WorldRect(r);
    EXPECT_NEAR(w.x, 30, 1e-3f);
    EXPECT_NEAR(w.yMax(), 960 - 20, 1e-3f);
    EXPECT_NEAR(w.width, 200, 1e-3f);
    // The order is left, bottom, right, top, as the four edge checks below show. It replaces the
    // fixed size set above, leaving 500 x 900.
    r->Stretch({10, 20, 30, 40});
    w = WorldRect(r);
    EXPECT_NEAR(w.x, 10, 1e-3f);
    EXPECT_NEAR(w.y, 20, 1e-3f);
    EXPECT_NEAR(w.xMax(), 540 - 30, 1e-3f);
    EXPECT_NEAR(w.yMax(), 960 - 40, 1e-3f);
}

}  // namespace
}  // namespace engine::testing
