// Scroll views, sliders, scrollbars, the coin-burst emitter and UI tweens, driven through frames.
#include <limits>

#include "ui_fixture.h"

using namespace engine;
using uitest::expectRect;

namespace {

// Drives scroll views, sliders, scrollbars, particles and tweens the way a running game would:
// input is queued or a property set, frames are run, and the resulting state or callbacks are
// checked. Frames last 1/60 s, so the frame counts stand for durations. The drag helper gives each
// pointer event a frame of its own, since widgets react as frames are processed. The last test
// leaves the fixture aside and builds two engines itself to check that they stay apart.
struct Widgets : uitest::UiFixture {
  RectTransform* root = nullptr;
  Widgets() { root = canvas(); }
  // A finger drag in `steps` frames.
  void drag(Vec2 from, Vec2 to, int steps = 10) {
    // The press gets its own frame, so the widget under it is chosen before the pointer moves
    // away.
    Input::queuePointer(PointerAction::Down, from);
    frames();
    for (int i = 1; i <= steps; ++i) {
      // Counting from 1 up to steps makes the last move land exactly on the target, and the
      // release then adds no further travel.
      Input::queuePointer(PointerAction::Move, glm::mix(from, to, static_cast<float>(i) / steps));
      frames();
    }
    Input::queuePointer(PointerAction::Up, to);
    frames();
  }
};

}  // namespace

TEST_F(Widgets, ScrollViewDragsOnlyAlongEnabledAxes) {
  ScrollRect* scroll = ui::createScrollView(*root, "list", 0);
  RectTransform* view = scroll->gameObject().getComponent<RectTransform>();
  view->place({0, 1}, {0, 0}, {400, 500});
  scroll->horizontal = false;
  // Without inertia the content stays where the finger left it, so the distances can be checked
  // closely. The elastic return does not depend on this setting.
  scroll->inertia = false;
  int clicks = 0;
  for (int i = 0; i < 10; ++i) {
    Button* b = ui::createButton(*scroll->content, "item", "Item", Colors::blue);
    b->gameObject().addComponent<LayoutElement>()->preferredHeight = 100;
    b->onClick.add([&] { ++clicks; });
  }
  frames();
  // Ten items of 100 in a 500-high view leave 500 of travel, the divisor used in the normalized
  // positions below.
  EXPECT_NEAR(scroll->content->rect().height, 1000, 1e-3);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f, 1e-4);  // showing the top
  Vec2 start = scroll->content->anchoredPosition;

  // Dragging up and sideways moves the content up only; the button pressed first gets no click.
  drag({200, 400}, {100, 200});
  EXPECT_EQ(scroll->content->anchoredPosition.x, start.x);
  EXPECT_NEAR(scroll->content->anchoredPosition.y - start.y, 200, 1e-2);
  // The press landed on a button, but once it became a drag the click was given up.
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f - 200.f / 500.f, 1e-3);

  // Past the end, the elastic edge springs back.
  drag({200, 450}, {200, 50});
  // The content was at 200 and the finger asked for 400 more, which passes the limit of 500 even
  // though the edge holds it back.
  EXPECT_GT(scroll->content->anchoredPosition.y - start.y, 500);
  frames(60);
  EXPECT_NEAR(scroll->content->anchoredPosition.y - start.y, 500, 1.0);
  // Normalized position places the content.
  scroll->setVerticalNormalizedPosition(1.f);
  EXPECT_NEAR(scroll->content->anchoredPosition.y, start.y, 1e-2);

  // With vertical off too, nothing moves; a tap still reaches the items.
  scroll->vertical = false;
  drag({200, 400}, {100, 200});
  EXPECT_NEAR(scroll->content->anchoredPosition.y, start.y, 1e-2);
  // The list is back at the top, so y 50 falls in the first item.
  tap({200, 50});
  EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ScrollViewKeepsGlidingAfterAFling) {
  ScrollRect* scroll = ui::createScrollView(*root, "list", 0);
  scroll->gameObject().getComponent<RectTransform>()->place({0, 1}, {0, 0}, {400, 500});
  // Thirty rows make 3000 units in a 500-high view, leaving 2500 to travel, so the glide has room.
  for (int i = 0; i < 30; ++i) RectTransform::create("row", scroll->content.get())->gameObject().addComponent<LayoutElement>()->preferredHeight = 100;
  frames();
  // 200 pixels in 4 frames is 50 per frame, or about 3000 per second.
  drag({200, 450}, {200, 250}, 4);
  float released = scroll->content->anchoredPosition.y;
  EXPECT_GT(scroll->velocity.y, 100.f);
  frames(20);
  EXPECT_GT(scroll->content->anchoredPosition.y, released + 20.f);
  frames(600);
  // The speed must reach exactly zero after ten seconds, not just decay towards it.
  EXPECT_EQ(scroll->velocity.y, 0.f);
}

TEST_F(Widgets, SliderFollowsThePointer) {
  Slider* s = ui::createSlider(*root, "volume");
  RectTransform* rt = s->gameObject().getComponent<RectTransform>();
  rt->place({0, 1}, {100, -100}, {660, 60});  // handle area: 600 wide from x = 130
  s->minValue = 0;
  s->maxValue = 10;
  std::vector<float> seen;
  s->onValueChanged.add([&](float v) { seen.push_back(v); });
  // The tap is 150 into the 600-wide handle area, a quarter of the way, so the value is 2.5 out of
  // 10.
  tap({130 + 150, 130});
  EXPECT_NEAR(s->value(), 2.5f, 1e-3);
  drag({130 + 150, 130}, {130 + 600 + 50, 130});
  EXPECT_EQ(s->value(), 10.f);  // clamped
  s->wholeNumbers = true;
  // Whole numbers round the value to 3, and listeners receive the rounded value too.
  s->setValue(3.4f);
  EXPECT_EQ(s->value(), 3.f);
  frames();
  // The fill ends at the value and the handle sits on it.
  EXPECT_NEAR(s->fillRect->anchorMax.x, 0.3f, 1e-5);
  // A value of 3 in 0 to 10 is the fraction 0.3, so the handle's centre is at 130 + 180 = 310.
  EXPECT_NEAR(s->handleRect->screenRect().center().x, 130 + 0.3f * 600, 1e-2);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 3.f);
  std::size_t n = seen.size();
  // The silent setter still stores 7, so the notifying call after it finds nothing changed.
  s->setValueWithoutNotify(7.f);
  s->setValue(7.f);
  EXPECT_EQ(seen.size(), n);  // no change, no event
  // NaN compares unequal to everything, so a simple check for change would accept it; it has to be
  // refused before that.
  s->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(s->value(), 7.f);
  EXPECT_EQ(seen.size(), n);
}

TEST_F(Widgets, ScrollbarHandleSpansItsSize) {
  RectTransform* track = RectTransform::create("track", root);
  track->place({0, 1}, {0, 0}, {40, 500});
  track->gameObject().addComponent<Image>();
  RectTransform* handle = RectTransform::create("handle", track);
  handle->gameObject().addComponent<Image>();
  // The handle's extent comes from its anchors; any sizeDelta would be added on top of the
  // expected 100 pixels.
  handle->sizeDelta = Vec2(0.f);
  auto* bar = track->gameObject().addComponent<Scrollbar>();
  bar->handleRect = handle;
  bar->direction = SliderDirection::BottomToTop;
  bar->setSize(0.2f);
  bar->setValue(0.f);
  frames();
  // A size of 0.2 on a 500 track is 100 pixels. With BottomToTop, value 0 rests at the bottom, so
  // the top of the handle is at 400.
  expectRect(handle->screenRect(), 0, 400, 40, 100);
  bar->setValue(1.f);
  frames();
  expectRect(handle->screenRect(), 0, 0, 40, 100);
  // Dragging the handle by 200 px moves the value by 200 / (500 - 100).
  drag({20, 50}, {20, 250});
  // The press at y 50 is inside the handle, which spans 0 to 100, so it is dragged from there and
  // goes down from 1 by 200 / 400.
  EXPECT_NEAR(bar->value(), 0.5f, 1e-3);
  bar->setValue(std::numeric_limits<float>::quiet_NaN());
  bar->setSize(std::numeric_limits<float>::quiet_NaN());
  EXPECT_NEAR(bar->value(), 0.5f, 1e-3);
  frames();
  EXPECT_EQ(handle->screenRect().height, 100.f);
}

TEST_F(Widgets, ReplacedScrollbarStopsCallingTheScrollViewThatOutlivesIt) {
  ScrollRect* scroll = ui::createScrollView(*root, "list", 0);
  auto bar = [&](const char* name) {
    RectTransform* track = RectTransform::create(name, root);
    return track->gameObject().addComponent<Scrollbar>();
  };
  Scrollbar* a = bar("a");
  Scrollbar* b = bar("b");
  scroll->verticalScrollbar = a;
  frames();
  // The scroll view subscribes to its bar while a frame runs, not on assignment, hence the frame
  // before each count.
  EXPECT_EQ(a->onValueChanged.count(), 1u);
  scroll->verticalScrollbar = b;
  frames();
  EXPECT_EQ(a->onValueChanged.count(), 0u);
  EXPECT_EQ(b->onValueChanged.count(), 1u);
  // Swapped and destroyed within one frame: the bar it still listens to is released too.
  scroll->verticalScrollbar = a;
  // No frame has run since the swap, so the view is still subscribed to b although its field names
  // a. Cleaning up by the field alone would leave b calling a destroyed object.
  GameObject::destroy(&scroll->gameObject());
  frames();
  EXPECT_EQ(b->onValueChanged.count(), 0u);
  a->setValue(0.3f);  // would call into the destroyed scroll view
  b->setValue(0.3f);
}

TEST_F(Widgets, CoinBurstCallsBackPerParticleAndAtTheEnd) {
  RectTransform* layer = RectTransform::create("fx", root);
  layer->stretchToParent();
  auto* fx = layer->gameObject().addComponent<UiParticleEmitter>();
  RectTransform* target = RectTransform::create("counter", root);
  // The target spans 850 to 950 across and 50 to 150 down, so its centre is (900, 100), the point
  // the second burst uses directly.
  target->place({1, 1}, {-50, -50}, {100, 100});
  std::vector<int> arrived;
  int completed = 0;
  fx->emit(6, {500, 800}, target->screenRect().center(), [&](int i) { arrived.push_back(i); }, [&] { ++completed; });
  frames(2);
  // Particles count as alive from emission, including those that have not set off yet, which is
  // why the vertex check below asks for just one quad.
  EXPECT_EQ(fx->aliveCount(), 6);
  UiDrawList list;
  ui.buildDrawList(list);
  EXPECT_GE(list.vertices.size(), 4u);  // departed particles draw
  frames(120);
  // The number of arrivals is checked, not their order.
  EXPECT_EQ(arrived.size(), 6u);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(fx->aliveCount(), 0);
  // Paused game: the burst still plays on real time.
  Time::setTimeScale(0.f);
  // The empty per-particle callback must be accepted; completion still fires once.
  fx->emit(2, {500, 800}, {900, 100}, {}, [&] { ++completed; });
  frames(120);
  EXPECT_EQ(completed, 2);
  Time::setTimeScale(1.f);
}

TEST_F(Widgets, TweensFadeFillMoveAndPunch) {
  Image* img = imageAt(*root, "img", {0, 0, 100, 100});
  // Tweens on different properties of one image run side by side; the filled type makes fillAmount
  // matter.
  img->type = ImageType::Filled;
  UiTween::fade(*img, 0.f, 0.2f);
  UiTween::fillAmount(*img, 0.25f, 0.2f);
  // imageAt anchors the image at the top left with y up, so (300, -300) ends at screen position
  // (300, 300).
  UiTween::anchorPos(*img->rectTransform(), {300, -300}, 0.2f);
  auto* group = root->gameObject().addComponent<CanvasGroup>();
  UiTween::fade(*group, 0.5f, 0.2f);
  Vec3 base = img->transform().localScale();
  UiTween::punchScale(img->transform(), Vec3(0.5f), 0.3f);
  // About 0.08 s into a 0.3 s punch, the scale must differ from its start.
  frames(5);
  EXPECT_NE(img->transform().localScale(), base);
  frames(30);
  EXPECT_EQ(img->color.a, 0.f);
  EXPECT_EQ(img->fillAmount, 0.25f);
  EXPECT_EQ(group->alpha, 0.5f);
  // Exact equality, because the punch must end by restoring the starting scale rather than
  // stopping near it.
  EXPECT_EQ(img->transform().localScale(), base);
  expectRect(img->rectTransform()->screenRect(), 300, 300, 100, 100);
  Text* t = ui::createText(*root, "coins", "0", 40, Colors::white);
  UiTween::count(*t, 0, 250, 0.5f);
  frames(40);
  EXPECT_EQ(t->text, "250");
  // A tween dies with its object.
  UiTween::fade(*img, 1.f, 5.f);
  // The new fade lasts 5 s and cannot finish by itself in two frames, so a lower count comes from
  // the destroyed object.
  int before = Tween::activeCount();
  GameObject::destroy(&img->gameObject());
  frames(2);
  EXPECT_LT(Tween::activeCount(), before);
}

TEST(UiLifetime, EachEngineSeesOnlyItsOwnCanvasesAndSystems) {
  Screen::set(1000, 1000);
  // Takes no engine argument: the objects land in the engine that is current at the call, so A
  // must be made before b is constructed.
  auto makeButton = [](const char* name) {
    RectTransform* root = RectTransform::create(name);
    root->gameObject().addComponent<Canvas>();
    root->gameObject().addComponent<GraphicRaycaster>();
    RectTransform* rt = RectTransform::create("button", root);
    // Both buttons fill their canvases, so they overlap completely and position alone cannot tell
    // them apart.
    rt->stretchToParent();
    rt->gameObject().addComponent<Image>();
    return rt->gameObject().addComponent<Button>();
  };
  {
    Engine a;
    UiSystem uiA{static_cast<Renderer*>(nullptr)};
    Button* buttonA = makeButton("A");
    {
      Engine b;
      UiSystem uiB{static_cast<Renderer*>(nullptr)};
      Button* buttonB = makeButton("B");
      // The most recently built system is the current one, and destroying it must hand the role
      // back to uiA.
      EXPECT_EQ(UiSystem::current(), &uiB);
      ASSERT_EQ(Canvas::all(a).size(), 1u);
      ASSERT_EQ(Canvas::all(b).size(), 1u);
      EXPECT_EQ(Canvas::all(a)[0]->name(), "A");
      EXPECT_EQ(Canvas::all(b)[0]->name(), "B");

      // A tap through a's UI system reaches a's button only, though b's covers the same pixels.
      int clicksA = 0, clicksB = 0;
      buttonA->onClick.add([&] { ++clicksA; });
      buttonB->onClick.add([&] { ++clicksB; });
      // uiA is not registered with an engine here, so it is updated by hand before pointer samples
      // are fed in.
      uiA.updateFrame();
      for (bool down : {true, false}) {
        UiSystem::PointerSample s;
        s.position = {500, 500};
        // The first pass is the press and the second the release; both are needed for one click.
        s.held = s.down = down;
        s.up = !down;
        uiA.processPointer(s);
      }
      EXPECT_EQ(clicksA, 1);
      EXPECT_EQ(clicksB, 0);
      EXPECT_EQ(uiA.raycastTop({500, 500}), &buttonA->gameObject());
    }
    // b is gone with its canvas and system; a's are untouched.
    EXPECT_EQ(UiSystem::current(), &uiA);
    ASSERT_EQ(Canvas::all().size(), 1u);
    EXPECT_EQ(Canvas::all()[0]->name(), "A");
  }
  // With no engine left the query must return an empty list rather than rely on a current one.
  EXPECT_TRUE(Canvas::all().empty());
  EXPECT_EQ(UiSystem::current(), nullptr);
}
