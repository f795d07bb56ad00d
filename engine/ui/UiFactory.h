#pragma once
// Builders for common widgets, so content code reads as a layout rather than component plumbing.
// Every object gets a RectTransform on the UI layer and the given name (automation finds by name).
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiTexture.h"

namespace engine {

class Button;
class Canvas;
class Image;
class RectTransform;
class ScrollRect;
class Slider;
class Text;
class Transform;

namespace ui {

// A root canvas for a portrait layout, with a CanvasScaler (reference 1080×1920) and a
// GraphicRaycaster. The reference stays whole on screen at every aspect ratio (Expand), and a
// landscape screen gets a centred column of the reference's aspect (maxAspect), so the menu never
// spreads over the whole play area.
Canvas* createCanvas(std::string name = "Canvas", int sortingOrder = 0, Transform* parent = nullptr);
// A bare element (RectTransform only).
RectTransform* createRect(RectTransform& parent, std::string name);
// An image; with the rounded-rect sprite it is nine-sliced.
Image* createImage(RectTransform& parent, std::string name, Color color, const Sprite& sprite = {});
Image* createPanel(RectTransform& parent, std::string name, Color color);  // rounded, sliced
Text* createText(RectTransform& parent, std::string name, std::string text, float fontSize, Color color,
                 TextAnchor alignment = TextAnchor::MiddleCenter);
// A rounded button with a centred label child named "Text".
Button* createButton(RectTransform& parent, std::string name, std::string label, Color color,
                     Color labelColor = Color(1, 1, 1, 1), float fontSize = 56.f);
// A horizontal slider: background, fill area with fill, handle area with a round handle.
Slider* createSlider(RectTransform& parent, std::string name, Color fill = Color(1, 0.8f, 0.2f, 1));
// A vertical scroll view: Viewport (RectMask2D) > Content (VerticalLayoutGroup + ContentSizeFitter).
ScrollRect* createScrollView(RectTransform& parent, std::string name, float spacing = 16.f);

}  // namespace ui
}  // namespace engine
