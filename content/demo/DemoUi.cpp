/*
 * Builds a small demo screen on a canvas and runs it with one controller component. buildDemoUi
 * creates the widgets from back to front, since later siblings draw on top, then hands their
 * pointers to DemoUiController and calls hook(), which connects the buttons. From then on the
 * button handlers change the coin count, and addCoins is the one place that updates the number,
 * its text and its punch animation.
 */
#include "content/demo/DemoUi.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/Core.h"
#include "engine/ui/Ui.h"

namespace content {

using namespace engine;

namespace {

const Color kPanel = Color::hex(0x8338EC);
const Color kCoinBox = Color::hex(0x5A189A);
const Color kPlay = Color::hex(0x2DC653);
const Color kShop = Color::hex(0x3A86FF);
const Color kShopAlt = Color::hex(0xFF006E);
const Color kInk = Color::hex(0x1D3557);

// Keeps the demo's coins and reacts to its buttons.
class DemoUiController final : public Behaviour {
  ENGINE_COMPONENT(DemoUiController)
 public:
  int coins = 0;
  // These pointers are filled in by buildDemoUi and used without null checks, so they must be set
  // before hook() runs.
  Text* counter = nullptr;
  Button* play = nullptr;
  Button* shop = nullptr;
  Button* settings = nullptr;
  RectTransform* coinIcon = nullptr;
  UiParticleEmitter* fx = nullptr;

  void hook() {
    play->onClick.add(this, &DemoUiController::onPlay);
    shop->onClick.add(this, &DemoUiController::onShop);
    settings->onClick.add(this, &DemoUiController::onSettings);
  }

  static void describe(Fields& f) {
    Behaviour::describe(f);
    // The coin count is the one field described here; the widget pointers are wired in code.
    f.field("coins", &DemoUiController::coins);
  }

 private:
  void addCoins(int n) {
    coins += n;
    counter->text = std::to_string(coins);
    // Restart the punch from rest so quick taps never ratchet the scale up.
    Transform& t = counter->transform();
    // The running punch has to stop before the scale is reset, otherwise it would go on writing
    // its own scale over the new one.
    Tween::killTarget(&t);
    t.setLocalScale(Vec3(1.f));
    UiTween::punchScale(t, Vec3(0.35f), 0.35f, 6, 0.6f);
  }
  void onPlay() {
    RectTransform* from = play->gameObject().getComponent<RectTransform>();
    // The count goes up from the emitter's callback by 5 a coin, so eight coins add 40, and not at
    // the moment of the press. The callback holds this controller's pointer, so the controller has
    // to outlive the flight.
    fx->emit(8, *from, *coinIcon, [this](int) { addCoins(5); });
  }
  void onShop() {
    addCoins(1);
    Image* img = shop->gameObject().getComponent<Image>();
    // The current colour serves as the toggle's state; a colour other than kShop goes back to
    // kShop.
    img->color = img->color == kShop ? kShopAlt : kShop;
  }
  void onSettings() {
    Transform& t = settings->transform();
    Tween::killTarget(&t);
    // Starting again from zero gives quick taps the same half turn, instead of one that begins at
    // a half-finished angle.
    t.setLocalEulerAngles(Vec3(0.f));
    Tween::rotateLocal(t, Vec3(0, 0, -180.f), 0.45f).setEase(Ease::OutBack);
  }
};

Text* label(RectTransform& parent, const char* name, const char* text, float size, const Color& color) {
  Text* t = ui::createText(parent, name, text, size, color, TextAnchor::MiddleCenter);
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  t->outlineColor = kInk;
  // The outline grows with the text: size 124 gets about 8.7 units, size 62 about 4.3.
  t->outlineWidth = size * 0.07f;
  return t;
}

Button* bigButton(RectTransform& row, const char* name, const char* text, const Color& color, IconKind icon) {
  Button* b = ui::createButton(row, name, text, color, Colors::white, 68.f);
  b->colors.pressedColor = Color(0.72f, 0.72f, 0.72f, 1.f);
  b->colors.highlightedColor = Color(1.f, 1.f, 1.f, 1.f);
  Text* t = b->gameObject().getComponentInChildren<Text>();
  t->outlineColor = kInk;
  t->outlineWidth = 4.f;
  // Keeps the caption clear of the icon at the right end of the button.
  t->rectTransform()->setOffsetMax({-70.f, -8.f});
  Image* i = ui::createImage(*b->gameObject().getComponent<RectTransform>(), "icon", Colors::white, Icons::get(icon));
  // Without this the icon would catch the pointer in place of the button beneath it.
  i->raycastTarget = false;
  i->rectTransform()->place({1.f, 0.5f}, {-28.f, 0.f}, {76.f, 76.f});
  return b;
}

}  // namespace

void buildDemoUi(Scene&) { buildDemoUi(*GameObject::create("Canvas")); }

void buildDemoUi(GameObject& canvasObject) {
  // What ui::createCanvas makes, on the object the data named.
  canvasObject.setLayer(Layers::UI);
  RectTransform* root = canvasObject.addComponent<RectTransform>();
  canvasObject.addComponent<Canvas>();
  auto* scaler = canvasObject.addComponent<CanvasScaler>();
  scaler->screenMatchMode = ScreenMatchMode::Expand;
  // Caps the aspect at that of the reference resolution, so a wider screen does not stretch the
  // portrait layout.
  scaler->maxAspect = scaler->referenceResolution.x / scaler->referenceResolution.y;
  canvasObject.addComponent<GraphicRaycaster>();
  auto* ctl = canvasObject.addComponent<DemoUiController>();

  // Title with a soft drop shadow.
  Text* shadow = label(*root, "titleShadow", "SLING STUNTS", 124, Color(0, 0, 0, 0.3f));
  // label() gives an outline to its text, which would spoil a soft shadow. The shadow is created
  // before the title so that it lies under it.
  shadow->outlineWidth = 0.f;
  shadow->rectTransform()->place({0.5f, 1.f}, {8.f, -188.f}, {1040.f, 170.f});
  Text* title = label(*root, "title", "SLING STUNTS", 124, Colors::white);
  title->rectTransform()->place({0.5f, 1.f}, {0.f, -180.f}, {1040.f, 170.f});

  // A round settings button in the top-right corner.
  Image* gearBack = ui::createImage(*root, "settingsButton", Color(0, 0, 0, 0.3f), Icons::circle());
  gearBack->rectTransform()->place({1.f, 1.f}, {-40.f, -40.f}, {130.f, 130.f});
  Button* settings = gearBack->gameObject().addComponent<Button>();
  Image* gear = ui::createImage(*gearBack->rectTransform(), "gear", Colors::white, Icons::get(IconKind::Gear));
  gear->rectTransform()->stretchToParent(22.f);
  gear->raycastTarget = false;

  // The panel: a header, the coin counter, two buttons.
  Image* panel = ui::createPanel(*root, "panel", kPanel);
  RectTransform* prt = panel->rectTransform();
  prt->place({0.5f, 0.f}, {0.f, 160.f}, {920.f, 560.f});
  panel->pixelsPerUnitMultiplier = 1.4f;

  Text* header = label(*prt, "panelTitle", "READY TO LAUNCH?", 62, Colors::white);
  header->rectTransform()->anchorMin = {0.f, 1.f};
  header->rectTransform()->anchorMax = {1.f, 1.f};
  header->rectTransform()->pivot = {0.5f, 1.f};
  header->rectTransform()->anchoredPosition = {0.f, -34.f};
  // With the anchors stretched across the panel, a negative width is an inset: 920 - 60 = 860
  // units.
  header->rectTransform()->sizeDelta = {-60.f, 90.f};

  Image* box = ui::createPanel(*prt, "coinBox", kCoinBox);
  box->rectTransform()->place({0.5f, 1.f}, {0.f, -140.f}, {520.f, 150.f});
  Image* coin = ui::createImage(*box->rectTransform(), "coinIcon", Colors::white, Icons::get(IconKind::Coin));
  coin->rectTransform()->place({0.f, 0.5f}, {26.f, 0.f}, {112.f, 112.f});
  coin->raycastTarget = false;
  Text* counter = label(*box->rectTransform(), "coinCounter", "0", 96, Colors::white);
  counter->rectTransform()->stretchToParent();
  // The icon ends at 26 + 112 = 138 units, so the number starts just right of it.
  counter->rectTransform()->setOffsetMin({150.f, 0.f});
  counter->rectTransform()->setOffsetMax({-30.f, 0.f});

  RectTransform* row = ui::createRect(*prt, "buttons");
  row->anchorMin = {0.f, 0.f};
  row->anchorMax = {1.f, 0.f};
  row->pivot = {0.5f, 0.f};
  row->anchoredPosition = {0.f, 44.f};
  row->sizeDelta = {-88.f, 170.f};
  auto* layout = row->gameObject().addComponent<HorizontalLayoutGroup>();
  layout->spacing = 40.f;
  Button* play = bigButton(*row, "playButton", "PLAY", kPlay, IconKind::ArrowRight);
  Button* shop = bigButton(*row, "shopButton", "SHOP", kShop, IconKind::Car);

  // Coins fly above everything else.
  RectTransform* fxRect = ui::createRect(*root, "coinFx");
  fxRect->stretchToParent();
  auto* fx = fxRect->gameObject().addComponent<UiParticleEmitter>();
  fx->particleSize = {96.f, 96.f};
  fx->sprite = Icons::get(IconKind::Coin);

  ctl->counter = counter;
  ctl->play = play;
  ctl->shop = shop;
  ctl->settings = settings;
  ctl->coinIcon = coin->rectTransform();
  ctl->fx = fx;
  // Comes last, because it dereferences the button pointers set above.
  ctl->hook();
}

}  // namespace content
