// Hit testing and pointer events through a real engine frame: taps arrive via Input's queue, the
// InputSystem applies them, the UiSystem turns them into clicks.
#include "ui_fixture.h"

using namespace engine;

namespace {

struct Events : uitest::UiFixture {
  RectTransform* root = nullptr;
  Events() { root = canvas(); }
  Button* buttonAt(RectTransform& parent, const char* name, Rect r) {
    Image* img = imageAt(parent, name, r);
    auto* b = img->gameObject().addComponent<Button>();
    b->colors.fadeDuration = 0.f;
    return b;
  }
};

struct ClickCounter : Behaviour, IPointerClickHandler, IPointerDownHandler {
  ENGINE_COMPONENT(ClickCounter)
 public:
  int clicks = 0, downs = 0;
  void onPointerClick(PointerEventData&) override { ++clicks; }
  void onPointerDown(PointerEventData&) override { ++downs; }
};

}  // namespace

TEST_F(Events, HitsTheTopmostTargetFirst) {
  Image* back = imageAt(*root, "back", {0, 0, 200, 200});
  Image* front = imageAt(*root, "front", {50, 50, 100, 100});
  RectTransform* overlay = canvas("Overlay", 3);
  Image* popup = imageAt(*overlay, "popup", {100, 100, 100, 100});
  ui.updateFrame();
  auto hits = ui.raycastAll({120, 120});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject, &popup->gameObject());  // higher sorting order
  EXPECT_EQ(hits[1].gameObject, &front->gameObject());  // later sibling
  EXPECT_EQ(hits[2].gameObject, &back->gameObject());
  EXPECT_EQ(ui.raycastTop({10, 10}), &back->gameObject());
  EXPECT_EQ(ui.raycastTop({500, 500}), nullptr);

  // Pass-through: a group that does not block, an inactive object, a graphic that is no target.
  overlay->gameObject().addComponent<CanvasGroup>()->blocksRaycasts = false;
  ui.updateFrame();
  EXPECT_EQ(ui.raycastTop({120, 120}), &front->gameObject());
  front->gameObject().setActive(false);
  ui.updateFrame();
  EXPECT_EQ(ui.raycastTop({120, 120}), &back->gameObject());
  back->raycastTarget = false;
  ui.updateFrame();
  EXPECT_EQ(ui.raycastTop({120, 120}), nullptr);

  // The raycaster of one canvas sees its own tree only.
  auto* rc = overlay->gameObject().getComponent<GraphicRaycaster>();
  overlay->gameObject().getComponent<CanvasGroup>()->blocksRaycasts = true;
  EXPECT_EQ(rc->raycast({120, 120}).size(), 1u);
  // A canvas without a raycaster, or disabled, is not hit.
  rc->setEnabled(false);
  ui.updateFrame();
  EXPECT_EQ(ui.raycastTop({120, 120}), nullptr);
}

TEST_F(Events, MasksAndRotationShapeTheHitArea) {
  RectTransform* view = RectTransform::create("view", root);
  view->place({0, 1}, {0, 0}, {100, 100});
  view->gameObject().addComponent<RectMask2D>();
  Image* wide = imageAt(*view, "wide", {0, 0, 300, 50});
  ui.updateFrame();
  EXPECT_EQ(ui.raycastTop({50, 25}), &wide->gameObject());
  EXPECT_EQ(ui.raycastTop({200, 25}), nullptr);  // outside the mask
  // A rotated bar is hit along its rotated shape, not its bounds.
  Image* bar = imageAt(*root, "bar", {400, 490, 200, 20});
  bar->rectTransform()->pivot = {0.5f, 0.5f};
  bar->rectTransform()->anchoredPosition = {500, -500};
  bar->transform().setLocalEulerAngles({0, 0, 45});
  ui.updateFrame();
  EXPECT_EQ(ui.raycastTop({500, 500}), &bar->gameObject());
  EXPECT_EQ(ui.raycastTop({560, 440}), &bar->gameObject());  // along the diagonal
  EXPECT_EQ(ui.raycastTop({570, 500}), nullptr);             // inside the bounds, off the bar
}

TEST_F(Events, TapOnAButtonClicksItOnce) {
  Button* b = buttonAt(*root, "play", {100, 100, 200, 100});
  int clicks = 0, downs = 0, ups = 0;
  b->onClick.add([&] { ++clicks; });
  b->onPointerDownEvent.add([&] { ++downs; });
  b->onPointerUpEvent.add([&] { ++ups; });
  Vec2 centre = b->gameObject().getComponent<RectTransform>()->screenRect().center();
  EXPECT_EQ(centre, Vec2(200, 150));

  Input::queuePointer(PointerAction::Down, centre);
  frames();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ui.pointerOverUi());
  EXPECT_TRUE(UiSystem::isPointerOverGameObject());
  EXPECT_EQ(b->currentState(), SelectionState::Pressed);
  frames();
  EXPECT_EQ(b->targetGraphic->tint, b->colors.pressedColor);
  EXPECT_EQ(b->targetGraphic->color, Colors::white);  // the tint never touches the colour
  Input::queuePointer(PointerAction::Up, centre);
  frames();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ups, 1);
  frames(3);
  EXPECT_EQ(clicks, 1);

  // Elsewhere: not over the UI, no click.
  tap({800, 800});
  EXPECT_FALSE(ui.pointerOverUi());
  EXPECT_FALSE(ui.pressStartedOverUi());
  EXPECT_EQ(clicks, 1);
}

TEST_F(Events, AClickNeedsPressAndReleaseOnTheSameObject) {
  Button* a = buttonAt(*root, "a", {0, 0, 100, 100});
  Button* b = buttonAt(*root, "b", {200, 0, 100, 100});
  int ca = 0, cb = 0;
  a->onClick.add([&] { ++ca; });
  b->onClick.add([&] { ++cb; });
  Input::queuePointer(PointerAction::Down, {50, 50});
  frames();
  Input::queuePointer(PointerAction::Move, {250, 50});
  frames();
  Input::queuePointer(PointerAction::Up, {250, 50});
  frames();
  EXPECT_EQ(ca, 0);
  EXPECT_EQ(cb, 0);
  // A press on a child without handlers goes to the nearest parent that has one.
  RectTransform* icon = RectTransform::create("icon", a->gameObject().getComponent<RectTransform>());
  icon->gameObject().addComponent<Image>();
  icon->sizeDelta = {40, 40};
  tap({50, 50});
  EXPECT_EQ(ca, 1);
}

TEST_F(Events, NoClickWhileNotInteractable) {
  Button* b = buttonAt(*root, "b", {0, 0, 100, 100});
  int clicks = 0;
  b->onClick.add([&] { ++clicks; });
  b->interactable = false;
  tap({50, 50});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b->targetGraphic->tint, b->colors.disabledColor);
  b->interactable = true;
  auto* group = root->gameObject().addComponent<CanvasGroup>();
  group->interactable = false;
  tap({50, 50});
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  tap({50, 50});
  EXPECT_EQ(clicks, 1);
  // A disabled button is still hit (it blocks what is below) but does nothing.
  b->setEnabled(false);
  tap({50, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(ui.pointerOverUi());
}

TEST_F(Events, ListenersAddAndRemoveExactly) {
  Button* b = buttonAt(*root, "b", {0, 0, 100, 100});
  ClickCounter* counter = b->gameObject().addComponent<ClickCounter>();
  struct Target {
    int hits = 0;
    void hit() { ++hits; }
  } target;
  int first = 0, second = 0;
  SubscriptionToken t1 = b->onClick.add([&] { ++first; });
  b->onClick.add([&] { ++second; });
  b->onClick.add(&target, &Target::hit);
  b->onClick.add(&target, &Target::hit);
  EXPECT_EQ(b->onClick.count(), 4u);
  tap({50, 50});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(target.hits, 2);
  // Every handler on the object hears the pointer, not just the first.
  EXPECT_EQ(counter->clicks, 1);
  EXPECT_EQ(counter->downs, 1);

  EXPECT_TRUE(b->onClick.remove(t1));
  EXPECT_FALSE(b->onClick.remove(t1));
  EXPECT_TRUE(b->onClick.remove(&target, &Target::hit));  // one of the two
  tap({50, 50});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(target.hits, 3);

  b->onClick.clear();
  EXPECT_EQ(b->onClick.count(), 0u);
  tap({50, 50});
  EXPECT_EQ(second, 2);
  EXPECT_EQ(target.hits, 3);
  EXPECT_EQ(counter->clicks, 3);
}

TEST_F(Events, ListenersMayDestroyTheirButton) {
  Button* b = buttonAt(*root, "b", {0, 0, 100, 100});
  int clicks = 0;
  b->onClick.add([&] {
    ++clicks;
    GameObject::destroy(&b->gameObject());
  });
  tap({50, 50});
  frames();
  EXPECT_EQ(clicks, 1);
  tap({50, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(ui.pointerOverUi());
}

TEST_F(Events, UnwatchedEveryPointerEventStillLands) {
  // Nobody sees the screen: idle frames skip the layout and the hit test, but a press, a drag and a
  // release are handled as always.
  ui.setUnwatched(true);
  Button* a = buttonAt(*root, "a", {0, 0, 100, 100});
  Button* b = buttonAt(*root, "b", {200, 0, 100, 100});
  int ca = 0, cb = 0;
  a->onClick.add([&] { ++ca; });
  b->onClick.add([&] { ++cb; });
  frames(5);
  tap({50, 50});
  EXPECT_EQ(ca, 1);
  EXPECT_TRUE(ui.pressStartedOverUi());
  Input::queuePointer(PointerAction::Down, {50, 50});
  frames();
  Input::queuePointer(PointerAction::Move, {250, 50});
  frames();
  Input::queuePointer(PointerAction::Up, {250, 50});
  frames();
  EXPECT_EQ(ca, 1);
  EXPECT_EQ(cb, 0);
  // A button that moved away while the pointer rested is not hit by the next press.
  a->gameObject().getComponent<RectTransform>()->anchoredPosition = {500, -500};
  frames(3);
  tap({50, 50});
  EXPECT_EQ(ca, 1);
  EXPECT_FALSE(ui.pointerOverUi());
}
