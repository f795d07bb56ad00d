#pragma once
// Base of everything the UI draws (Image, Text, particle emitters): a colour, a raycast flag, and
// geometry in local rect space. `tint` is the transition colour a Selectable fades; it multiplies
// `color` at draw time so game code reading `color` sees what it set.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiTexture.h"

namespace engine {

// What the batcher needs to know to merge a graphic's geometry with its neighbours'.
struct UiDrawState {
  UiTexture* texture = nullptr;  // nullptr: white
  UiShading shading = UiShading::Textured;
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0.f;  // SDF units 0..0.5
  float softness = 0.f;      // SDF units; 0: automatic
};

class Graphic : public Behaviour, protected ui_detail::Tracked {
 public:
  static constexpr const char* kTypeName = "Graphic";  // named by references that need any graphic
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;  // hit by raycasts (and so blocks what lies below)
  Color tint{1, 1, 1, 1};     // transition colour (Selectable), multiplied with color

  RectTransform* rectTransform();

  // Emits geometry in local rect space (canvas units, y up), coloured by `color` (not tinted).
  virtual void populate(UiMesh& mesh) = 0;
  virtual UiDrawState drawState() { return {}; }
  // Whether a point in local rect space hits this graphic (default: inside the rect).
  virtual bool hitTest(Vec2 local);

  static void describe(Fields& f);

 protected:
  void awake() override;
};

}  // namespace engine
