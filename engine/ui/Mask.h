#pragma once
// Clipping: children of a RectMask2D or Mask draw and hit only inside its rect (the screen bounds of
// the rect when rotated). Mask can hide its own graphic, the way a stencil mask is used.
#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class UiClipper : public Behaviour, protected ui_detail::Tracked {
 public:
  // Whether this element's own graphic still draws.
  virtual bool showsOwnGraphic() const { return true; }

 protected:
  void awake() override { RectTransform::ensure(gameObject()); }
};

class RectMask2D final : public UiClipper {
  ENGINE_COMPONENT(RectMask2D)
};

class Mask final : public UiClipper {
  ENGINE_COMPONENT(Mask)
 public:
  bool showMaskGraphic = true;
  bool showsOwnGraphic() const override { return showMaskGraphic; }

  static void describe(Fields& f);
};

}  // namespace engine
