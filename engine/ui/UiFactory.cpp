/*
 * Builds ready-made widget hierarchies: a builder creates a RectTransform object under the given
 * parent, adds components to it and returns the component that defines the widget. The builders
 * are layered: a panel is an image, a button is a panel with a text child, and sliders and scroll
 * views are assembled from rects and images. No state is kept here between calls, so the sizes set
 * here are only starting values that a caller may change on the returned widget.
 */
#include "engine/ui/UiFactory.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine::ui {

Canvas* createCanvas(std::string name, int sortingOrder, Transform* parent) {
  RectTransform* rt = RectTransform::create(std::move(name), parent);
  auto* canvas = rt->gameObject().addComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  auto* scaler = rt->gameObject().addComponent<CanvasScaler>();
  scaler->screenMatchMode = ScreenMatchMode::Expand;
  // Width over height: the 1080×1920 reference gives 1080 / 1920 = 0.5625. It is derived from the
  // scaler's own reference, so the two cannot drift apart.
  scaler->maxAspect = scaler->referenceResolution.x / scaler->referenceResolution.y;
  rt->gameObject().addComponent<GraphicRaycaster>();
  return canvas;
}

RectTransform* createRect(RectTransform& parent, std::string name) { return RectTransform::create(std::move(name), &parent); }

Image* createImage(RectTransform& parent, std::string name, Color color, const Sprite& sprite) {
  RectTransform* rt = createRect(parent, std::move(name));
  auto* img = rt->gameObject().addComponent<Image>();
  img->color = color;
  img->sprite = sprite;
  // Only a sprite with a border can be nine-sliced. The default empty sprite and borderless ones
  // keep the type Image starts with.
  if (sprite && sprite.border != Vec4(0.f)) img->type = ImageType::Sliced;
  return img;
}

Image* createPanel(RectTransform& parent, std::string name, Color color) {
  return createImage(parent, std::move(name), color, Icons::roundedRect());
}

Text* createText(RectTransform& parent, std::string name, std::string text, float fontSize, Color color,
                 TextAnchor alignment) {
  RectTransform* rt = createRect(parent, std::move(name));
  auto* t = rt->gameObject().addComponent<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->color = color;
  t->alignment = alignment;
  return t;
}

Button* createButton(RectTransform& parent, std::string name, std::string label, Color color, Color labelColor,
                     float fontSize) {
  Image* img = createPanel(parent, std::move(name), color);
  RectTransform* rt = img->rectTransform();
  rt->sizeDelta = {420.f, 140.f};
  auto* button = rt->gameObject().addComponent<Button>();
  // The button acts on the panel image created above, which sits on the same object.
  button->targetGraphic = img;
  Text* t = createText(*rt, "Text", std::move(label), fontSize, labelColor, TextAnchor::MiddleCenter);
  t->rectTransform()->stretchToParent(8.f);
  // A label wider than the button runs past its edges instead of wrapping onto a second line.
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  return button;
}

Slider* createSlider(RectTransform& parent, std::string name, Color fillColor) {
  RectTransform* rt = createRect(parent, std::move(name));
  rt->sizeDelta = {600.f, 60.f};
  // UiFrame draws siblings in child order, so the background is created first, then the fill, then
  // the handle on top.
  Image* bg = createImage(*rt, "Background", Color(0, 0, 0, 0.35f), Icons::roundedRect());
  bg->rectTransform()->stretchToParent();
  RectTransform* fillArea = createRect(*rt, "Fill Area");
  fillArea->stretchToParent();
  Image* fill = createImage(*fillArea, "Fill", fillColor, Icons::roundedRect());
  fill->rectTransform()->stretchToParent();
  RectTransform* handleArea = createRect(*rt, "Handle Slide Area");
  handleArea->stretchToParent();
  handleArea->sizeDelta.x = -60.f;  // the handle stays inside the ends
  Image* handle = createImage(*handleArea, "Handle", Color(1, 1, 1, 1), Icons::circle());
  handle->rectTransform()->sizeDelta = {80.f, 20.f};
  // Added once the fill and handle exist, since it is wired to both by pointer.
  auto* slider = rt->gameObject().addComponent<Slider>();
  slider->fillRect = fill->rectTransform();
  slider->handleRect = handle->rectTransform();
  slider->targetGraphic = handle;
  return slider;
}

ScrollRect* createScrollView(RectTransform& parent, std::string name, float spacing) {
  RectTransform* rt = createRect(parent, std::move(name));
  rt->sizeDelta = {900.f, 1200.f};
  // An invisible image so drags anywhere on the view (between items too) reach the ScrollRect.
  auto* hit = rt->gameObject().addComponent<Image>();
  // Alpha 0 does not stop hits: UiFrame::visit decides them from raycastTarget, the canvas groups
  // and the raycaster, without looking at the colour.
  hit->color = Color(1, 1, 1, 0);
  RectTransform* viewport = createRect(*rt, "Viewport");
  viewport->stretchToParent();
  // Cuts the content off at the viewport's edges, both when drawing and in raycasts, so rows
  // scrolled out of view cannot be hit.
  viewport->gameObject().addComponent<RectMask2D>();
  RectTransform* content = createRect(*viewport, "Content");
  // Anchored along the viewport's top edge with the pivot on that edge, so the content is as wide
  // as the viewport and grows downwards as rows are added.
  content->anchorMin = {0.f, 1.f};
  content->anchorMax = {1.f, 1.f};
  content->pivot = {0.5f, 1.f};
  content->sizeDelta = {0.f, 0.f};
  auto* layout = content->gameObject().addComponent<VerticalLayoutGroup>();
  layout->spacing = spacing;
  layout->childForceExpandHeight = false;
  auto* fitter = content->gameObject().addComponent<ContentSizeFitter>();
  // The height follows the rows: three rows of 100 with a spacing of 16 need 3 · 100 + 2 · 16 =
  // 332, plus any padding.
  fitter->verticalFit = FitMode::PreferredSize;
  auto* scroll = rt->gameObject().addComponent<ScrollRect>();
  scroll->content = content;
  scroll->viewport = viewport;
  scroll->horizontal = false;
  return scroll;
}

}  // namespace engine::ui
