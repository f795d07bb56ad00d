/*
 * Computes where a UI element sits by walking from the root canvas, or the topmost rect, down to
 * the element. Each step turns anchors, pivot and size delta into a local rect and a world matrix,
 * both cached and read by the steps below. Parents must therefore be laid out before children. The
 * Transform is synced both ways on the way down, so outside moves survive. Lookups of sibling
 * components and of the parent rect are cached against a generation counter in the shared UI
 * world.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/UiFields.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"

namespace engine {

UiWorld& UiWorld::of(Engine& engine) { return engine.service<UiWorld>(); }
UiWorld& UiWorld::current() { return of(Engine::current()); }

namespace ui_detail {
// Raising the generation makes every RectTransform of this world rebuild its cached satellites and
// parent on next use.
Tracked::Tracked() : world_(&UiWorld::current()) { ++world_->generation; }
// Uses the world stored at construction, so the right caches are dropped even if another engine is
// current by now.
Tracked::~Tracked() { ++world_->generation; }

// Only the outermost pass takes a new number; nested ones share it, so sizes measured earlier in
// the outer pass stay reusable.
LayoutPass::LayoutPass(UiWorld& world) : world_(world) {
  if (world_.passDepth++ == 0) world_.pass = ++world_.passCounter;
}
// Zero marks that no pass is running.
LayoutPass::~LayoutPass() {
  if (--world_.passDepth == 0) world_.pass = 0;
}

Vec2 screenSize() {
  int w = Screen::width(), h = Screen::height();
  return {static_cast<float>(w > 0 ? w : 1), static_cast<float>(h > 0 ? h : 1)};
}
}  // namespace ui_detail

RectTransform* RectTransform::create(std::string name, Transform* parent) {
  GameObject* go = GameObject::create(std::move(name), parent);
  go->setLayer(Layers::UI);
  return go->addComponent<RectTransform>();
}

RectTransform* RectTransform::create(std::string name, RectTransform* parent) {
  // The conditional has type Transform*, so this picks the other overload, even for a null parent.
  return create(std::move(name), parent ? &parent->transform() : nullptr);
}

RectTransform* RectTransform::of(const GameObject& go) {
  // RectTransform is final: a name check is enough and far cheaper than dynamic_cast in the per-frame walk.
  RectTransform* implicit = nullptr;
  for (const auto& c : go.components())
    if (c->typeName() == kTypeName && !c->destroyRequested()) {
      auto* rt = static_cast<RectTransform*>(c.get());
      // An object can briefly hold two: the game's own wins at once, and the implicit one is
      // returned only if no other is found.
      if (!rt->implicit_) return rt;
      if (!implicit) implicit = rt;
    }
  return implicit;
}

RectTransform* RectTransform::ensure(GameObject& go) {
  if (RectTransform* rt = of(go)) return rt;
  auto* rt = go.addComponent<RectTransform>();
  // Set after addComponent returns, so an awake run inside that call still sees false. That does
  // no harm: of() found none, so there is no implicit one to remove.
  rt->implicit_ = true;
  return rt;
}

void RectTransform::awake() {
  if (implicit_) return;
  // The game added its own: an implicit one added earlier by a UI component goes.
  for (const auto& c : gameObject().components())
    if (c.get() != this && c->typeName() == kTypeName && !c->destroyRequested() &&
        static_cast<RectTransform*>(c.get())->implicit_)
      GameObject::destroy(c.get());
}

const RectTransform::Satellites& RectTransform::satellites() {
  std::uint64_t gen = uiWorld().generation;
  // The pointers stay valid only while no tracked component has been created or destroyed since.
  if (satGeneration_ == gen) return sat_;
  satGeneration_ = gen;
  sat_ = Satellites{};
  for (const auto& c : gameObject().components()) {
    Component* p = c.get();
    // Disabled components are still recorded, so callers check isActiveAndEnabled() themselves.
    if (p->destroyRequested()) continue;
    if (auto* v = dynamic_cast<Canvas*>(p)) sat_.canvas = v;
    if (auto* v = dynamic_cast<CanvasGroup*>(p)) sat_.group = v;
    // The first graphic wins, while for the other single slots the last match does.
    if (auto* v = dynamic_cast<Graphic*>(p); v && !sat_.graphic) sat_.graphic = v;
    if (auto* v = dynamic_cast<UiClipper*>(p)) sat_.clipper = v;
    if (auto* v = dynamic_cast<LayoutGroup*>(p)) sat_.layoutGroup = v;
    if (auto* v = dynamic_cast<ContentSizeFitter*>(p)) sat_.fitter = v;
    if (auto* v = dynamic_cast<LayoutElement*>(p)) sat_.layoutElement = v;
    // A layout group is also an ILayoutElement, so it lands here as well as in its own slot.
    if (auto* v = dynamic_cast<ILayoutElement*>(p)) sat_.layoutElements.push_back({v, p});
  }
  return sat_;
}

// Returns nullptr when the direct parent has no RectTransform, even if an object further up has
// one; upward walks end at such a gap.
RectTransform* RectTransform::parentRect() {
  Transform* pt = transform().parent();
  std::uint64_t gen = uiWorld().generation;
  // The pointer check catches reparenting, and the generation check catches a RectTransform added
  // to or removed from the same parent.
  if (pt != cachedParentTransform_ || gen != parentGeneration_) {
    cachedParentTransform_ = pt;
    parentGeneration_ = gen;
    cachedParentRect_ = pt ? of(pt->gameObject()) : nullptr;
  }
  return cachedParentRect_;
}

Canvas* RectTransform::canvas() {
  for (RectTransform* r = this; r; r = r->parentRect())
    if (Canvas* c = r->satellites().canvas) return c;
  return nullptr;
}

Canvas* RectTransform::rootCanvas() {
  Canvas* found = nullptr;
  for (RectTransform* r = this; r; r = r->parentRect())
    if (Canvas* c = r->satellites().canvas) found = c;
  return found;
}

bool RectTransform::isRootCanvas() {
  if (!satellites().canvas) return false;
  for (RectTransform* r = parentRect(); r; r = r->parentRect())
    if (r->satellites().canvas) return false;
  return true;
}

// The point anchoredPosition is measured from: the pivot's fraction of the way between the two
// anchors. In a parent spanning x -100 to 100, anchors 0 and 1 with pivot 0.5 give x = 0.
Vec2 RectTransform::anchorReference(const Rect& p) const {
  Vec2 pmin{p.x, p.y}, psize{p.width, p.height};
  Vec2 amin = pmin + anchorMin * psize, amax = pmin + anchorMax * psize;
  return amin + (amax - amin) * pivot;
}

Rect RectTransform::rectIn(const Rect& p) const {
  Vec2 span = (anchorMax - anchorMin) * Vec2(p.width, p.height);
  Vec2 s = span + sizeDelta;
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::rectInParent() {
  if (RectTransform* p = parentRect(); p && !isRootCanvas()) return rectIn(p->rect_);
  return rect_;
}

void RectTransform::syncTransform(Vec2 anchorRef) {
  // Someone moved the Transform since the last layout (a tween, a shake, setParent keeping the world
  // pose): that move becomes the new anchored position.
  Vec3 lp = transform().localPosition();
  // With a reference at 10, a tween to x = 50 gives anchoredPosition 40. This overrides an
  // anchoredPosition set since the last layout. Before the first sync there is nothing to compare
  // with, so the anchored position wins.
  if (hasSynced_ && (lp.x != synced_.x || lp.y != synced_.y)) anchoredPosition = Vec2(lp.x, lp.y) - anchorRef;
  Vec2 want = anchorRef + anchoredPosition;
  // The z is kept, as layout works in x and y only.
  if (lp.x != want.x || lp.y != want.y) transform().setLocalPosition({want.x, want.y, lp.z});
  synced_ = want;
  hasSynced_ = true;
}

// Takes its translation from synced_, so syncTransform() must run first.
void RectTransform::applyLocalMatrix(const Affine2& parentWorld) {
  const Quat& q = transform().localRotation();
  const Vec3& s = transform().localScale();
  Mat3 m = glm::mat3_cast(q);
  // Columns of the rotation's x-y block, scaled; a rotation about x or y shows as a squash.
  Affine2 local{m[0][0] * s.x, m[0][1] * s.x, m[1][0] * s.y, m[1][1] * s.y, synced_.x, synced_.y};
  world_ = parentWorld * local;
}

void RectTransform::layoutAsRoot() {
  Vec2 screen = ui_detail::screenSize();
  if (Canvas* c = satellites().canvas) {
    // A root canvas covers the screen (or a centred column of it); its Transform carries the canvas
    // scale like an overlay canvas.
    float k = c->rootScaleFactor(screen);
    // Overwritten on each layout, so values set on a root canvas by hand don't last.
    anchorMin = anchorMax = pivot = Vec2(0.5f);
    anchoredPosition = Vec2(0.f);
    sizeDelta = c->rootSize(screen, k);
    rect_ = {-sizeDelta.x * 0.5f, -sizeDelta.y * 0.5f, sizeDelta.x, sizeDelta.y};
    Vec3 wantPos{screen.x * 0.5f, screen.y * 0.5f, 0.f};
    if (transform().localPosition() != wantPos) transform().setLocalPosition(wantPos);
    Vec3 wantScale{k, k, 1.f};
    if (transform().localScale() != wantScale) transform().setLocalScale(wantScale);
    if (transform().localRotation() != Quat(1, 0, 0, 0)) transform().setLocalRotation(Quat(1, 0, 0, 0));
    synced_ = Vec2(wantPos);
    hasSynced_ = true;
    // Local (0, 0) is the screen's centre. At k = 2 on a 1920-wide screen, local x = -480 maps to
    // -960 + 960 = 0, the left edge.
    world_ = Affine2{k, 0, 0, k, wantPos.x, wantPos.y};
    return;
  }
  // An element outside any canvas lays out in the screen's pixel rect.
  Rect screenRect{-screen.x * 0.5f, -screen.y * 0.5f, screen.x, screen.y};
  rect_ = rectIn(screenRect);
  syncTransform(anchorReference(screenRect));
  applyLocalMatrix(Affine2::translation(screen * 0.5f));
}

void RectTransform::layoutUnder(RectTransform& parent) {
  rect_ = rectIn(parent.rect_);
  syncTransform(anchorReference(parent.rect_));
  applyLocalMatrix(parent.world_);
}

// The order matters: the group may set this element's anchors, position and size, the fitter then
// has the last word on size, and layoutUnder() reads the result.
void RectTransform::layoutStepUnder(RectTransform& parent) {
  const Satellites& ps = parent.satellites();
  if (ps.layoutGroup && ps.layoutGroup->isActiveAndEnabled()) ps.layoutGroup->arrangeChildren();
  const Satellites& s = satellites();
  if (s.fitter && s.fitter->isActiveAndEnabled()) s.fitter->fit();
  layoutUnder(parent);
}

void RectTransform::layoutChain() {
  ui_detail::LayoutPass pass(uiWorld());
  // Ancestors up to the root canvas (or the topmost RectTransform), then down again.
  RectTransform* chain[64];
  int n = 0;
  RectTransform* top = this;
  for (RectTransform* r = this; r && n < 64; r = r->parentRect()) {
    chain[n++] = r;
    top = r;
    if (r->satellites().canvas && r->isRootCanvas()) break;
  }
  top->layoutAsRoot();
  // Starts below the top, which is already laid out; a lone root skips the loop.
  for (int i = n - 2; i >= 0; --i) chain[i]->layoutStepUnder(*chain[i + 1]);
}

// Every call lays out the whole ancestor chain, so keep the result when reading it repeatedly;
// cachedRect() does no layout.
Rect RectTransform::rect() {
  layoutChain();
  return rect_;
}

Vec2 RectTransform::size() {
  Rect r = rect();
  return {r.width, r.height};
}

Affine2 RectTransform::localToScreen() {
  layoutChain();
  float h = ui_detail::screenSize().y;
  // Flips y, as world space is y-up and screen space y-down: at height 1080, y = 1000 becomes 80.
  return Affine2{1, 0, 0, -1, 0, h} * world_;
}

std::array<Vec2, 4> RectTransform::screenCorners() {
  Affine2 m = localToScreen();
  // rect_ is current only because localToScreen() has just run the layout.
  auto c = uirect::corners(rect_);
  for (Vec2& p : c) p = m.apply(p);
  return c;
}

Rect RectTransform::screenRect() { return uirect::boundsOf(screenCorners()); }

Vec2 RectTransform::screenToLocalPoint(Vec2 screen) { return localToScreen().inverse().apply(screen); }

bool RectTransform::containsScreenPoint(Vec2 screen) {
  // Testing in local space keeps the hit exact for a rotated rect, where screenRect() would also
  // include the empty corners.
  Vec2 p = screenToLocalPoint(screen);
  return rect_.contains(p);
}

// Moves one corner and leaves offsetMax alone. With pivot 0.5 and d = 10, the size drops by 10 and
// the position rises by 5, so the far edge shifts by 5 - 5 = 0.
void RectTransform::setOffsetMin(Vec2 v) {
  Vec2 d = v - offsetMin();
  sizeDelta -= d;
  anchoredPosition += d * (Vec2(1.f) - pivot);
}

void RectTransform::setOffsetMax(Vec2 v) {
  Vec2 d = v - offsetMax();
  sizeDelta += d;
  // The pivot's share of the growth cancels out in offsetMin, which stays put.
  anchoredPosition += d * pivot;
}

void RectTransform::setSizeWithCurrentAnchors(RectAxis axis, float size) {
  int i = axis == RectAxis::Horizontal ? 0 : 1;
  RectTransform* p = parentRect();
  float parentSize = 0.f;
  if (p) {
    Rect pr = p->rect();
    parentSize = i == 0 ? pr.width : pr.height;
  }
  // For a 200-wide parent and anchors 0 and 1, asking for 150 stores -50.
  sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
}

void RectTransform::setInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
  int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
  bool fromMax = edge == RectEdge::Top || edge == RectEdge::Right;
  float anchor = fromMax ? 1.f : 0.f;
  anchorMin[axis] = anchorMax[axis] = anchor;
  sizeDelta[axis] = size;
  // From the right edge, inset 10, size 100 and pivot 0.5 give -60, so the rect's right side lies
  // at -60 + 50 = -10. The other axis is untouched.
  anchoredPosition[axis] = fromMax ? -inset - size * (1.f - pivot[axis]) : inset + size * pivot[axis];
}

void RectTransform::stretchToParent(float inset) {
  anchorMin = Vec2(0.f);
  anchorMax = Vec2(1.f);
  sizeDelta = Vec2(-2.f * inset);
  // offsetMin = (inset, inset) and offsetMax = -(inset, inset) whatever the pivot.
  anchoredPosition = Vec2(inset) * (Vec2(1.f) - pivot * 2.f);
}

// With at = (1, 1) and position (-10, -10), the top-right corner sits 10 units inside the
// parent's.
void RectTransform::place(Vec2 at, Vec2 position, Vec2 size) {
  anchorMin = anchorMax = pivot = at;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::setAsLastSibling() { transform().setAsLastSibling(); }
void RectTransform::setAsFirstSibling() { transform().setAsFirstSibling(); }
void RectTransform::setSiblingIndex(int index) { transform().setSiblingIndex(index); }

// Both offsets depend on the pivot, so a new pivot alone would shift them. Authored offsets of 10
// and -10 with pivot 0.5 give size -20 and position 0; at pivot 0, reapplying them gives size -20
// and position 10.
void RectTransform::setPivotKeepingOffsets(Vec2 p) {
  pivot = p;
  if (authoredOffsets_ & 1) setOffsetMin(authoredOffsetMin_);
  if (authoredOffsets_ & 2) setOffsetMax(authoredOffsetMax_);
}

void RectTransform::describe(Fields& f) {
  Component::describe(f);
  f.field("anchorMin", &RectTransform::anchorMin);
  f.field("anchorMax", &RectTransform::anchorMax);
  f.property<RectTransform>("pivot", [](const RectTransform& r) { return r.pivot; }, &RectTransform::setPivotKeepingOffsets);
  f.field("anchoredPosition", &RectTransform::anchoredPosition, "px");
  f.field("sizeDelta", &RectTransform::sizeDelta, "px");
  f.property<RectTransform>("offsetMin", &RectTransform::offsetMin, [](RectTransform& r, Vec2 v) {
    // Remembered so that a pivot read later can restore it.
    r.authoredOffsetMin_ = v;
    r.authoredOffsets_ |= 1;
    r.setOffsetMin(v);
  }, "px");
  f.property<RectTransform>("offsetMax", &RectTransform::offsetMax, [](RectTransform& r, Vec2 v) {
    r.authoredOffsetMax_ = v;
    r.authoredOffsets_ |= 2;
    r.setOffsetMax(v);
  }, "px");
  // Shows the last computed rect without running a layout.
  f.observe<RectTransform>("rect", [](const RectTransform& r) { return r.rect_; }, "px");
}

}  // namespace engine
