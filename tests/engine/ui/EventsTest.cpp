/*
 * Feeds simulated mouse and touch input to UI objects and checks who receives it: clicks, hover,
 * drags, blocking by groups or a modal screen, and listeners written in scene data. The host moves
 * and presses the pointer, frames let the event system react, and the effect is read back from a
 * click counter, a probe's ordered event log or the event system itself. Most tests share a
 * fixture with one 200 x 100 button in the middle of a 540 x 960 canvas, so it spans x 170..370
 * and y 430..530 and (270, 480) is its centre. The tests on the plain UI fixture build their own
 * objects.
 */
#include "engine/content/Template.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

// Records the pointer events it gets, in order.
class Probe : public Component,
              public IPointerEnterHandler,
              public IPointerExitHandler,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler {
public:
    // Order matters: tests compare the whole list, so an extra or repeated event fails them as
    // well as a missing one.
    std::vector<std::string> events;
    void OnPointerEnter(PointerEventData&) override { events.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { events.push_back("exit"); }
    void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
    // Returns 0, yet the tests expect the pointer events to arrive: they come through the handler
    // interfaces and do not depend on this mask.
    unsigned UsedCallbacks() const override { return 0; }
};

// Holds the canvas, the button and its image as plain pointers that it never deletes. The clicks
// counter is raised only by the button's own listener, so it tells whether a click got all the way
// through.
class Events : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        MakeEventSystem();
        canvas = MakeCanvas();
        RectTransform* rt = MakeRect("Button", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
        image = rt->gameObject().AddComponent<Image>();
        button = rt->gameObject().AddComponent<Button>();
        // With no fade a tint reaches its target colour within the frame that changes the state,
        // which lets ButtonTintsByState check colours after a single frame.
        button->colors.fadeDuration = 0;
        button->onClick.Subscribe([this] { ++clicks; });
    }
    GameObject* canvas = nullptr;
    Image* image = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(Events, ClickOnTheButtonReachesItsListener) {
    // A click here is press and release at one point.
    host->Click({270, 480});
    EXPECT_EQ(clicks, 1);
    host->Click({270, 600});  // above the button
    EXPECT_EQ(clicks, 1);
    // The button's corner is at (370, 530), so this point is 5 units inside on both axes.
    host->Click({365, 525});  // inside, near the corner
    EXPECT_EQ(clicks, 2);
}

TEST_F(Events, PressAndReleaseOnDifferentObjectsIsNoClick) {
    host->PointerDown({270, 480});
    host->RunFrame();
    // The release is at y 700, well above the button's top edge at 530. The frame between the two
    // calls lets the press be handled on its own first.
    host->PointerUp({270, 700});
    host->RunFrame();
    EXPECT_EQ(clicks, 0);
}

TEST_F(Events, NotInteractableOrBlockedByGroupsGivesNoClick) {
    button->interactable = false;
    host->Click({270, 480});
    EXPECT_EQ(clicks, 0);
    button->interactable = true;
    // The group sits on the canvas, the button's parent, so these steps check that its settings
    // reach down to children.
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    host->Click({270, 480});
    EXPECT_EQ(clicks, 0);
    group->interactable = true;
    // Not blocking raycasts differs from not being interactable: the pointer goes straight
    // through, so the event system also reports nothing under it.
    group->blocksRaycasts = false;
    host->Click({270, 480});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
    group->blocksRaycasts = true;
    host->Click({270, 480});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Events, TopMostGraphicTakesTheHitAndEventsBubbleToParents) {
    // A label on the button: the click bubbles up to the button.
    RectTransform* label = MakeRect("Label", &button->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The label stretches over the whole button and is hit first, but it has no click handler of
    // its own.
    label->gameObject().AddComponent<Image>();
    host->Click({270, 480});
    EXPECT_EQ(clicks, 1);
    // A cover drawn above with its own handler takes the hit instead.
    RectTransform* cover = MakeRect("Cover", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    cover->gameObject().AddComponent<Image>();
    auto* probe = cover->gameObject().AddComponent<Probe>();
    host->Click({270, 480});
    EXPECT_EQ(clicks, 1);
    // The pointer already rested here before the cover was added, so "enter" comes with this
    // click, and there is no "exit" because it never leaves.
    EXPECT_EQ(probe->events, (std::vector<std::string>{"enter", "down", "up", "click"}));
}

// A modal screen drawn beneath the game's canvas, covering a corner only: still nothing
// outside it is hit, and the pointer is over the UI everywhere until it closes.
TEST_F(Events, AnOpenModalScreenTakesThePointerFromAllOtherUI) {
    GameObject* dialog = MakeCanvas("Dialog");
    dialog->GetComponent<Canvas>()->sortingOrder = -10;
    dialog->AddComponent<ModalScreen>();
    RectTransform* ok = MakeRect("Ok", dialog, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100});
    ok->gameObject().AddComponent<Image>();
    auto* probe = ok->gameObject().AddComponent<Probe>();
    // The dialog's only graphic covers 0..100 on both axes, far from this point, so the button is
    // withheld by the modal screen and not by anything lying over it.
    host->Click({270, 480});
    EXPECT_EQ(clicks, 0);
    host->PointerMove({500, 900});  // on nothing at all
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject());
    EXPECT_TRUE(EventSystem::ModalScreenOpen());
    host->Click({50, 50});  // the modal's own UI still works
    EXPECT_EQ(probe->events, (std::vector<std::string>{"enter", "down", "up", "click"}));
    // Deactivating the dialog is enough to close it, and both answers change without a frame in
    // between. The pointer is still at (50, 50), where no other graphic lies.
    dialog->SetActive(false);
    EXPECT_FALSE(EventSystem::ModalScreenOpen());
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
    host->Click({270, 480});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Events, HoverEnterAndExitFollowTheMouse) {
    // The probe shares the object with the Button, so both handlers there are offered the same
    // events.
    auto* probe = button->gameObject().AddComponent<Probe>();
    host->PointerMove({10, 10});
    host->RunFrame();
    host->PointerMove({270, 480});
    host->RunFrame();
    host->PointerMove({10, 10});
    host->RunFrame();
    EXPECT_EQ(probe->events, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(Events, ButtonTintsByState) {
    button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    button->colors.disabledColor = {0.2f, 0.2f, 0.2f, 0.5f};
    host->PointerDown({270, 480});
    host->RunFrame();
    EXPECT_EQ(button->currentState(), SelectionState::Pressed);
    EXPECT_NEAR(image->tint().r, 0.5f, 1e-4f);
    // Released over the button, the pointer still hovers it, so the state falls back to
    // highlighted and not to normal.
    host->PointerUp({270, 480});
    host->RunFrame();
    EXPECT_EQ(button->currentState(), SelectionState::Highlighted);
    button->interactable = false;
    // The flag is a plain field; the new tint is looked for only after a frame has run.
    host->RunFrame();
    EXPECT_NEAR(image->tint().a, 0.5f, 1e-4f);
}

TEST_F(Events, TouchesAreUsedWhenPresent) {
    // Finger 3 begins and ends at the same spot, which counts as a click just as with the mouse.
    // Queries take the finger's id, not its index in the list.
    Input::SetTouches({Touch{3, {270, 480}, TouchPhase::Began}});
    host->RunFrame();
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject(3));
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject(4)) << "no such finger";
    Input::SetTouches({Touch{3, {270, 480}, TouchPhase::Ended}});
    host->RunFrame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Events, DraggingAScrollViewMovesItAndCancelsTheClick) {
    EventSystem::current()->pixelDragThreshold = 10;
    // A viewport 200 high with a list 600 high inside; the button sits in the list.
    RectTransform* view = MakeRect("Scroll", canvas, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {540, 200});
    view->gameObject().AddComponent<Image>();
    view->gameObject().AddComponent<RectMask2D>();
    auto* scroll = view->gameObject().AddComponent<ScrollRect>();
    RectTransform* content = MakeRect("Content", &view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 600});
    scroll->content = content;
    // Only vertical movement is left, and without inertia the position checked below comes from
    // the pointer's path alone.
    scroll->horizontal = false;
    scroll->inertia = false;
    button->transform().SetParent(&content->transform(), false);
    auto* brt = button->GetComponent<RectTransform>();
    brt->anchorMin = brt->anchorMax = {0.5f, 1};
    // The list's top is at the viewport's top, y 200, so the button's centre lands at 200 - 100 =
    // 100, exactly where the press goes down.
    brt->anchoredPosition = {0, -100};
    UISystem::UpdateLayout();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f) << "starts at the top";
    host->PointerDown({270, 100});
    host->RunFrame();
    // Ten steps of 20 take the pointer from y 100 to 300. The first step alone already exceeds the
    // threshold of 10.
    for (int i = 1; i <= 10; ++i) {
        host->PointerMove({270, 100.0f + 20.0f * static_cast<float>(i)});
        host->RunFrame();
    }
    host->PointerUp({270, 300});
    host->RunFrame();
    EXPECT_EQ(clicks, 0) << "a drag is not a click";
    // Dragged up by 200 of a 400 range (the first step past the threshold moves too).
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 0.03f);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
    // Out of range on purpose: 3 must end up as 1, the top of the list.
    scroll->SetVerticalNormalizedPosition(3);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f) << "clamped";
    // Clipped: the part of the list outside the viewport takes no hits.
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject()) << "pointer released above the viewport";
}

// A component with a method content can name.
class Counter : public Component {
public:
    int count = 0;
    std::string last;
    // Left empty because the scene below gives Counter nothing but its type.
    static void Reflect(TypeTable<Counter>&) {}
    unsigned UsedCallbacks() const override { return 0; }
};

TEST_F(UITest, AuthoredClickListenersCallRegisteredMethods) {
    ComponentRegistry::Register<Counter>();
    MethodRegistry::Register<Counter>("Bump", [](Counter& c) { ++c.count; });
    MethodRegistry::RegisterWithArgument<Counter>("Say", [](Counter& c, const std::string& s) { c.last = s; });
    // The part after the colon is the argument, so "Say:hello" passes "hello". The listener that
    // hides the button is last, after the unknown method, which shows that a missing method is
    // only warned about and the rest still run.
    Resources::SetOverride("Scenes/ClickTest", R"({"type": "Scene", "objects": [
      {"name": "Target", "components": [{"type": "Counter"}]},
      {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
       "children": [{"name": "Go", "components": [
         {"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"},
         {"type": "Button", "onClick": [{"target": "Target", "method": "Bump"},
                                        {"target": "Target", "method": "Say:hello"},
                                        {"target": "Target", "method": "Missing"},
                                        {"target": "Canvas/Go", "method": "SetActive:false"}]}]}]}]})");
    ASSERT_TRUE(World::Current().LoadScene("Scenes/ClickTest"));
    MakeEventSystem();  // a scene load clears what came before
    host->Click({270, 480});
    auto* counter = GameObject::Find("Target")->GetComponent<Counter>();
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(counter->last, "hello");
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "no method \"Missing\" on \"Target\""));
    EXPECT_EQ(GameObject::Find("Go"), nullptr) << "hidden by its own listener";
    // The button is inactive now, so a second click must leave the count at 1.
    host->Click({270, 480});
    EXPECT_EQ(counter->count, 1);
}

TEST_F(UITest, EventSystemIsCurrentOnceAndHandsOver) {
    GameObject* a = MakeEventSystem();
    // A second event system does not displace the first.
    GameObject* b = MakeEventSystem();
    EXPECT_EQ(EventSystem::current(), a->GetComponent<EventSystem>());
    a->SetActive(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    // b was active all along but did not take over when a went away; it becomes current only by
    // being activated again.
    b->SetActive(false);
    b->SetActive(true);
    EXPECT_EQ(EventSystem::current(), b->GetComponent<EventSystem>());
}

}  // namespace
}  // namespace engine::testing
