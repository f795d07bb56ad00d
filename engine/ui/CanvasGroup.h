#pragma once
// Alpha, interactability and raycast blocking for a subtree; nested groups multiply (alpha) and
// combine (flags), unless ignoreParentGroups.
#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class CanvasGroup final : public Behaviour, protected ui_detail::Tracked {
  ENGINE_COMPONENT(CanvasGroup)
 public:
  float alpha = 1.f;           // 0..1, multiplies every graphic below
  bool interactable = true;    // false: selectables below are not interactable
  bool blocksRaycasts = true;  // false: graphics below are not hit
  bool ignoreParentGroups = false;

  static void describe(Fields& f);

 protected:
  void awake() override { RectTransform::ensure(gameObject()); }
};

// The combined effect of the enabled groups on an element and its ancestors.
struct GroupState {
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState groupStateOf(RectTransform& rt);

}  // namespace engine
