#pragma once
// Layout sizes: what an element would like to be. Images and texts report their content's size;
// a LayoutElement overrides any of them (values < 0 are unset) and can take an element out of layout.
#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  // Canvas units (flexible: a relative weight); < 0: this element does not say.
  virtual float layoutMinWidth() { return 0.f; }
  virtual float layoutPreferredWidth() { return 0.f; }
  virtual float layoutFlexibleWidth() { return -1.f; }
  virtual float layoutMinHeight() { return 0.f; }
  virtual float layoutPreferredHeight() { return 0.f; }
  virtual float layoutFlexibleHeight() { return -1.f; }
  virtual int layoutPriority() { return 0; }
};

class LayoutElement final : public Behaviour, public ILayoutElement, protected ui_detail::Tracked {
  ENGINE_COMPONENT(LayoutElement)
 public:
  bool ignoreLayout = false;    // layout groups leave this element alone
  float minWidth = -1.f;        // canvas units; < 0 unset
  float minHeight = -1.f;       // canvas units; < 0 unset
  float preferredWidth = -1.f;  // canvas units; < 0 unset
  float preferredHeight = -1.f; // canvas units; < 0 unset
  float flexibleWidth = -1.f;   // share of the surplus; < 0 unset
  float flexibleHeight = -1.f;  // share of the surplus; < 0 unset
  int priority = 1;             // beats the content's own sizes (priority 0)

  float layoutMinWidth() override { return minWidth; }
  float layoutPreferredWidth() override { return preferredWidth; }
  float layoutFlexibleWidth() override { return flexibleWidth; }
  float layoutMinHeight() override { return minHeight; }
  float layoutPreferredHeight() override { return preferredHeight; }
  float layoutFlexibleHeight() override { return flexibleHeight; }
  int layoutPriority() override { return priority; }

  static void describe(Fields& f);

 protected:
  void awake() override { RectTransform::ensure(gameObject()); }
};

// The effective sizes of an element along an axis: of the highest-priority sources that set a
// value, the largest. Preferred is at least min. Unset values are 0.
struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};
namespace LayoutUtility {
LayoutSizes sizes(RectTransform& rt, RectAxis axis);
inline float preferredSize(RectTransform& rt, RectAxis axis) { return sizes(rt, axis).preferred; }
bool ignoresLayout(RectTransform& rt);
}  // namespace LayoutUtility

}  // namespace engine
