/*
 * Checks the UI helpers and widgets in a small live scene: rect helpers, radial fills, a gauge, a
 * long-press button, event-system and touch helpers, a hit-only panel and a grid that resizes its
 * cells. The Widgets fixture builds a root canvas, and Rect hangs new rects under it or under a
 * given parent. Input tests change the pointer, touch or key state and then run a frame before
 * they read the result. Expected positions rest on a canvas centred at {270, 480}.
 */
#include "engine/render/RenderTypes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"
#include "framework/ui/FrameworkUITypes.h"
#include "framework/ui/Gauge.h"
#include "framework/ui/InputUtility.h"
#include "framework/ui/LongPressButton.h"
#include "framework/ui/Panel.h"
#include "framework/ui/ResizedGridLayoutGroup.h"
#include "framework/ui/UIExtensions.h"
#include "tests/support/EngineTest.h"

namespace zk {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using HE = UIExtensions::HorizontalEdge;
using VE = UIExtensions::VerticalEdge;

class Widgets : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        RegisterFrameworkUITypes();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<engine::Canvas>();
    }
    // Adds a rect under parent, or under the canvas when parent is null. The anchors are left at
    // their defaults, which place the rect at the middle of its parent; tests that compare
    // positions depend on that.
    RectTransform* Rect(const std::string& name, GameObject* parent, Vec2 pivot, Vec2 size) {
        GameObject* go = GameObject::Create(name, &(parent ? parent : canvas)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->pivot = pivot;
        rt->sizeDelta = size;
        return rt;
    }
    GameObject* canvas = nullptr;
};

TEST_F(Widgets, PivotAndAnchorEdges) {
    RectTransform* r = Rect("R", nullptr, {0, 0}, {10, 10});
    struct P { Vec2 pivot; HE h; VE v; } pivots[] = {
        {{0, 0}, HE::Left, VE::Top}, {{0.5f, 0.5f}, HE::Center, VE::Middle}, {{1, 1}, HE::Right, VE::Bottom},
        {{0.3f, 0.7f}, HE::Custom, VE::Custom},
    };
    for (auto& p : pivots) {
        r->pivot = p.pivot;
        EXPECT_EQ(UIExtensions::GetHorizontalPivot(*r), p.h);
        EXPECT_EQ(UIExtensions::GetVerticalPivot(*r), p.v);
    }
    // Equal anchors at 0, 0.5 or 1 name an edge or the middle, and the full span from 0 to 1 is
    // Stretch. A part span such as 0.2 to 0.8 is Custom, and so is the reversed span from 1 to 0.
    struct A { Vec2 mn, mx; HE h; VE v; } anchors[] = {
        {{0, 0}, {0, 0}, HE::Left, VE::Top}, {{0.5f, 0.5f}, {0.5f, 0.5f}, HE::Center, VE::Middle},
        {{1, 1}, {1, 1}, HE::Right, VE::Bottom}, {{0, 0}, {1, 1}, HE::Stretch, VE::Stretch},
        {{0.2f, 0}, {0.8f, 0.5f}, HE::Custom, VE::Custom}, {{1, 1}, {0, 0}, HE::Custom, VE::Custom},
    };
    for (auto& a : anchors) {
        r->anchorMin = a.mn;
        r->anchorMax = a.mx;
        EXPECT_EQ(UIExtensions::GetHorizontalAnchor(*r), a.h);
        EXPECT_EQ(UIExtensions::GetVerticalAnchor(*r), a.v);
    }
}

// Each step builds on the size left by the one before: {30, 20}, {30, 40}, {50, 60}, {70, 80} and
// last {5, 80}. Calls through the image change the rect of the same game object, so the result can
// be read from r.
TEST_F(Widgets, SizeDeltaOperationsAndWorldRect) {
    RectTransform* r = Rect("R", nullptr, {0, 0}, {10, 20});
    auto* img = r->gameObject().AddComponent<engine::Image>();
    EXPECT_EQ(&UIExtensions::SetDeltaWidth(*r, 30), r);
    EXPECT_EQ(r->sizeDelta, (Vec2{30, 20}));
    UIExtensions::SetDeltaHeight(*r, 40);
    EXPECT_EQ(UIExtensions::GetDeltaSize(*r), (Vec2{30, 40}));
    // Despite the name, SetDeltaWidth with two numbers or a Vec2 sets the height as well; with one
    // number it leaves the height alone.
    UIExtensions::SetDeltaWidth(*img, 50, 60);
    EXPECT_EQ(UIExtensions::GetDeltaSize(*img), (Vec2{50, 60}));
    UIExtensions::SetDeltaWidth(*img, Vec2{70, 80});
    EXPECT_EQ(UIExtensions::GetSize(*img), (Vec2{70, 80}));
    UIExtensions::SetDeltaWidth(*img, 5.0f);
    EXPECT_FLOAT_EQ(UIExtensions::GetWidth(*img), 5);
    EXPECT_FLOAT_EQ(UIExtensions::GetHeight(*r), 80);
    r->anchoredPosition = {100, 200};
    // The anchors sit at the canvas centre, so 270 + 100 = 370 and 480 + 200 = 680. With pivot {0,
    // 0} that point is the rect's minimum corner and nothing is subtracted for the size.
    EXPECT_EQ(UIExtensions::GetWorldRect(*r), (engine::Rect{370, 680, 5, 80}));
}

TEST_F(Widgets, RadialCutOffsFromTheTop) {
    RectTransform* r = Rect("Ring", nullptr, {0.5f, 0.5f}, {100, 100});
    auto* img = r->gameObject().AddComponent<engine::Image>();
    r->transform().SetLocalEulerAngles({0, 0, 33});
    UIExtensions::CutOffRadial360Top(*img, 1.7f);
    EXPECT_EQ(img->type, engine::ImageType::Filled);
    EXPECT_EQ(img->fillMethod, engine::FillMethod::Radial360);
    EXPECT_EQ(img->fillOrigin, UIExtensions::FillOriginRadial360Top);
    EXPECT_FLOAT_EQ(img->fillAmount, 1);
    EXPECT_TRUE(img->fillClockwise);
    EXPECT_EQ(r->transform().localRotation(), engine::Quat::Identity());
    // A quarter fill spans 0.25 * 360 = 90 degrees clockwise from the top. Turning the image back
    // by half of that, 45 degrees, brings the middle of the filled part to the top.
    UIExtensions::CutOffRadial360Centerized(*img, 0.25f);
    EXPECT_FLOAT_EQ(img->fillAmount, 0.25f);
    EXPECT_NEAR(r->transform().localEulerAngles().z, 45, 1e-3f);
    // The filled quarter, turned back by 45 degrees, is centred on the top: its middle
    // direction points straight up on screen.
    engine::DrawList2D list;
    engine::UISystem::Draw(list);
    ASSERT_GE(list.vertices.size(), 3u);
    // Vertex 0 is taken as the hub and the others as points around it, so the summed offsets give
    // the middle direction. This works only while the ring is the sole graphic drawn.
    Vec2 c = list.vertices[0].position, sum{0, 0};
    for (size_t i = 1; i < list.vertices.size(); ++i) sum = sum + (list.vertices[i].position - c);
    EXPECT_NEAR(sum.x / static_cast<float>(list.vertices.size() - 1), 0, 1.0f);
    EXPECT_GT(sum.y, 0);
}

// The pivot decides how the bar grows: on a left or right edge by the parent's width, centred
// across but on a vertical edge by its height. It is changed between calls without telling the
// gauge, so SetRatio has to read it afresh.
TEST_F(Widgets, GaugeFillsItsParentByRatio) {
    RectTransform* parent = Rect("Back", nullptr, {0.5f, 0.5f}, {400, 40});
    RectTransform* bar = Rect("Bar", &parent->gameObject(), {0, 0.5f}, {10, 40});
    auto* g = parent->gameObject().AddComponent<Gauge>();
    g->SetBar(bar);
    g->SetRatio(1.5f);
    EXPECT_FLOAT_EQ(g->GetRatio(), 1);
    EXPECT_FLOAT_EQ(bar->sizeDelta.x, 400) << "the parent's full width";
    g->SetRatio(0.25f);
    EXPECT_FLOAT_EQ(bar->sizeDelta.x, 100);
    g->SetRatio(-1);
    EXPECT_FLOAT_EQ(g->GetRatio(), 0);
    EXPECT_FLOAT_EQ(bar->sizeDelta.x, 0);
    bar->pivot = {0.5f, 1};  // centred across, at the bottom edge: grows in height
    g->SetRatio(0.5f);
    EXPECT_FLOAT_EQ(bar->sizeDelta.y, 20);
    bar->pivot = {0.5f, 0.5f};
    bar->sizeDelta = {7, 7};
    g->SetRatio(0.9f);
    EXPECT_EQ(bar->sizeDelta, (Vec2{7, 7})) << "a centred bar is never resized";
    // A new parent is only seen after UpdateParent.
    RectTransform* other = Rect("Other", nullptr, {0.5f, 0.5f}, {1000, 40});
    bar->transform().SetParent(&other->transform(), false);
    bar->pivot = {1, 0.5f};
    // The gauge still measures against the old parent: half of 400 is 200. After UpdateParent the
    // same ratio gives half of 1000.
    g->SetRatio(0.5f);
    EXPECT_FLOAT_EQ(bar->sizeDelta.x, 200);
    g->UpdateParent();
    g->SetRatio(0.5f);
    EXPECT_FLOAT_EQ(bar->sizeDelta.x, 500);
    // Labels are optional.
    g->SetLabel("50%");
    auto* label = Rect("Label", nullptr, {0.5f, 0.5f}, {10, 10})->gameObject().AddComponent<engine::Text>();
    g->SetLabelWidget(label);
    g->SetLabel("50%");
    EXPECT_EQ(label->text, "50%");
}

class LongPress : public Widgets {
protected:
    void SetUp() override {
        Widgets::SetUp();
        GameObject* es = GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        RectTransform* r = Rect("Hold", nullptr, {0.5f, 0.5f}, {200, 100});
        r->gameObject().AddComponent<engine::Image>();
        button = r->gameObject().AddComponent<LongPressButton>();
        button->onLongPress.Subscribe([this] { ++fired; });
        // A fixed step of 0.1 s turns frame counts into hold times: 10 frames make one second.
        host->SetFrameDelta(0.1);
    }
    // Presses in the middle of the button, holds for the given frames and lets go. The extra frame
    // lets the release take effect before the next check or press.
    void Hold(int frames) {
        host->PointerDown({270, 480});
        host->RunFrames(frames);
        host->PointerUp({270, 480});
        host->RunFrame();
    }
    LongPressButton* button = nullptr;
    int fired = 0;
};

TEST_F(LongPress, ShortHoldFiresNothing) {
    // The fixture adds no Button itself, so one found here came along with LongPressButton.
    ASSERT_NE(button->GetComponent<engine::Button>(), nullptr) << "a button is required";
    Hold(9);  // 0.9 s of frames while pressed
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(LongPress, OneSecondFiresOnceAndStaysReleased) {
    host->PointerDown({270, 480});
    host->RunFrames(11);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(button->IsPressed());
    // Two more seconds with the pointer still down. The hold time must not start again until there
    // has been a release and a new press.
    host->RunFrames(20);
    EXPECT_EQ(fired, 1) << "still held, but it fired once";
    host->PointerUp({270, 480});
    host->RunFrame();
    Hold(12);
    EXPECT_EQ(fired, 2) << "the next press fires again";
}

// A repeated call reuses the existing event system and sets its drag threshold; a negative value
// leaves the threshold as it is.
TEST_F(Widgets, CreateEventSystemOnceAndSetsTheThreshold) {
    InputUtility::CreateEventSystem();
    engine::EventSystem* first = engine::EventSystem::current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "EventSystem");
    EXPECT_NE(first->GetComponent<engine::StandaloneInputModule>(), nullptr);
    int before = first->pixelDragThreshold;
    InputUtility::CreateEventSystem(15);
    EXPECT_EQ(engine::EventSystem::current(), first);
    EXPECT_EQ(first->pixelDragThreshold, 15);
    EXPECT_EQ(engine::World::Current().FindComponents<engine::EventSystem>(true).size(), 1u);
    InputUtility::CreateEventSystem(-3);
    EXPECT_EQ(first->pixelDragThreshold, 15);
    EXPECT_NE(before, 15);
}

TEST_F(Widgets, TouchDownOnlyOffTheUI) {
    InputUtility::CreateEventSystem();
    // The panel covers x 170 to 370 and y 430 to 530, so {270, 480} is on the UI and {20, 20} is
    // off it.
    Rect("Button", nullptr, {0.5f, 0.5f}, {200, 100})->gameObject().AddComponent<Panel>();
    struct Case { Vec2 at; bool expected; } cases[] = {{{270, 480}, false}, {{20, 20}, true}};
    for (auto& c : cases) {
        host->PointerDown(c.at);
        host->RunFrame();
        EXPECT_EQ(InputUtility::GetTouchDown(), c.expected) << c.at.x;
        host->RunFrame();
        EXPECT_FALSE(InputUtility::GetTouchDown()) << "only in the frame it went down";
        host->PointerUp(c.at);
        host->RunFrame();
    }
    // With touches the first finger decides.
    engine::Input::SetTouches({engine::Touch{5, {270, 480}, engine::TouchPhase::Began}});
    host->PointerDown({20, 20});
    host->RunFrame();
    EXPECT_FALSE(InputUtility::GetTouchDown());
    engine::Input::SetKey(engine::KeyCode::Escape, true);
    host->RunFrame();
    EXPECT_TRUE(InputUtility::GetBackButtonDown());
    EXPECT_FALSE(InputUtility::GetBackButtonUp());
    engine::Input::SetKey(engine::KeyCode::Escape, false);
    host->RunFrame();
    EXPECT_TRUE(InputUtility::GetBackButtonUp());
}

TEST_F(Widgets, PanelDrawsNothingButTakesHits) {
    auto* p = Rect("Shield", nullptr, {0.5f, 0.5f}, {540, 960})->gameObject().AddComponent<Panel>();
    engine::DrawList2D list;
    engine::UISystem::Draw(list);
    EXPECT_TRUE(list.vertices.empty());
    auto hits = engine::EventSystem::RaycastAll({100, 100});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].graphic, p);
}

// One pass at zero width must not flatten the cells for good: the proportion is the
// authored one, whatever the last pass wrote.
TEST_F(Widgets, ResizedGridKeepsTheAuthoredProportionAfterAZeroWidthPass) {
    // A width of 0 gives cells 0 wide. If the next pass took its proportion from that size, the
    // shape would be lost; kept at 100 to 150, it turns 400 / 2 = 200 into a height of 300.
    RectTransform* r = Rect("Grid", nullptr, {0.5f, 0.5f}, {0, 800});
    auto* g = r->gameObject().AddComponent<ResizedGridLayoutGroup>();
    g->cellSize = {100, 150};
    g->constraint = engine::GridConstraint::FixedColumnCount;
    g->constraintCount = 2;
    g->Resize();
    EXPECT_EQ(g->cellSize.x, 0);
    r->sizeDelta = {400, 800};
    g->Resize();
    EXPECT_NEAR(g->cellSize.x, 200, 1e-3f);
    EXPECT_NEAR(g->cellSize.y, 300, 1e-3f);
    // A cell size set from outside afterwards is the new proportion.
    g->cellSize = {100, 50};
    // The grid has to tell a size set by the caller from one it wrote itself. With {100, 50} the
    // width of 200 now gives a height of 100.
    g->Resize();
    EXPECT_NEAR(g->cellSize.y, 100, 1e-3f);
}

TEST_F(Widgets, ResizedGridStretchesCellsToTheWidth) {
    RectTransform* r = Rect("Grid", nullptr, {0.5f, 0.5f}, {1000, 800});
    auto* g = r->gameObject().AddComponent<ResizedGridLayoutGroup>();
    g->padding = {20, 20, 0, 0};
    g->spacing = {10, 10};
    g->cellSize = {100, 150};
    g->constraint = engine::GridConstraint::FixedColumnCount;
    g->constraintCount = 3;
    for (int i = 0; i < 4; ++i) Rect("Cell", &r->gameObject(), {0.5f, 0.5f}, {1, 1});
    engine::UISystem::UpdateLayout();
    // (1000 - 40 padding - 20 spacing) / 3 = 313.33, and 313.33 * 150 / 100 = 470.
    EXPECT_NEAR(g->cellSize.x, 313.3333f, 1e-3f);
    EXPECT_NEAR(g->cellSize.y, 470, 1e-3f);
    EXPECT_NEAR(r->transform().GetChild(1)->gameObject().GetComponent<RectTransform>()->size().x, 313.3333f, 1e-3f);
    // Fixed rows stretch along the height, keeping the proportion.
    g->constraint = engine::GridConstraint::FixedRowCount;
    g->constraintCount = 2;
    g->padding = {0, 0, 30, 30};
    g->cellSize = {200, 100};
    g->Resize();
    EXPECT_NEAR(g->cellSize.y, (800 - 60 - 10) / 2.0f, 1e-3f);
    EXPECT_NEAR(g->cellSize.x, 730, 1e-3f);
    // Below one column: the whole inner width; a zero authored width gives zero height.
    g->constraint = engine::GridConstraint::FixedColumnCount;
    g->constraintCount = 0;
    g->padding = {20, 20, 0, 0};
    g->cellSize = {0, 100};
    // 1000 - 40 = 960. An authored width of 0 cannot serve as a divisor for the proportion, so the
    // height is expected to be plain 0.
    g->Resize();
    EXPECT_NEAR(g->cellSize.x, 960, 1e-3f);
    EXPECT_EQ(g->cellSize.y, 0);
    // Flexible: left alone.
    g->constraint = engine::GridConstraint::Flexible;
    g->cellSize = {12, 34};
    g->Resize();
    EXPECT_EQ(g->cellSize, (Vec2{12, 34}));
}

}  // namespace
}  // namespace zk
