/*
 * Keeps a pose as local position, rotation and scale and derives the world pose from the parent
 * chain only when it is asked for. A setter changes the local values and calls markDirty(), which
 * flags the whole subtree; a world getter then goes through updateWorld(), which refreshes
 * ancestors first and caches the result. World setters convert into the parent's space and store
 * local values. The hierarchy calls work on the owning child and root lists, so reparenting moves
 * ownership as well as links.
 */
#include "engine/core/Transform.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

// Visits the whole subtree even where it is already dirty, because version_ has to rise on each
// change. It also keeps the rule updateWorld() relies on: nothing below a dirty transform is
// clean.
void Transform::markDirty() {
  dirty_ = true;
  ++version_;
  for (auto& ch : gameObject().children_) ch->transform_->markDirty();
}

void Transform::updateWorld() const {
  if (!dirty_) return;
  // Applied right to left: scale, then rotation, then translation.
  Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.f), localScale_);
  // The parent has to be fresh before its matrix is used; the recursion stops at the first clean
  // ancestor.
  if (Transform* p = parent()) {
    p->updateWorld();
    world_ = p->world_ * local;
    worldRotation_ = p->worldRotation_ * localRotation_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markDirty();
}

const Mat4& Transform::localToWorldMatrix() const {
  updateWorld();
  return world_;
}
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
  updateWorld();
  return Vec3(world_[3]);
}
Quat Transform::rotation() const {
  updateWorld();
  return worldRotation_;
}
// Multiplies the local scales up the chain, axis by axis, and ignores rotation, so it is only
// approximate below a rotated parent with uneven scale.
Vec3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const Vec3& p) {
  Transform* par = parent();
  // With an unrotated parent at x = 10 and scale 2, a world x of 14 is stored as local x = 2.
  localPosition_ = par ? Vec3(par->worldToLocalMatrix() * Vec4(p, 1.f)) : p;
  markDirty();
}
void Transform::setRotation(const Quat& q) {
  Transform* par = parent();
  localRotation_ = glm::normalize(par ? glm::inverse(par->rotation()) * q : q);
  markDirty();
}
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  Transform* par = parent();
  if (par) {
    localPosition_ = Vec3(par->worldToLocalMatrix() * Vec4(p, 1.f));
    localRotation_ = glm::normalize(glm::inverse(par->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  markDirty();
}

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.f)); }
Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
// w = 0 leaves out the translation, which the point versions take in with w = 1.
Vec3 Transform::transformVector(const Vec3& v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0.f)); }
Vec3 Transform::inverseTransformVector(const Vec3& v) const { return Vec3(worldToLocalMatrix() * Vec4(v, 0.f)); }

void Transform::translate(const Vec3& delta, Space relativeTo) {
  setPosition(position() + (relativeTo == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(const Vec3& euler, Space relativeTo) {
  Quat r = quatFromEuler(euler);
  // Self multiplies on the right, turning about the object's own axes; World multiplies on the
  // left, turning about the world's.
  if (relativeTo == Space::Self)
    setLocalRotation(localRotation_ * r);
  else
    setRotation(r * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = angleAxis(degrees, axis);
  Vec3 p = position();
  setPositionAndRotation(point + q * (p - point), q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 dir = target - position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
  if (glm::dot(dir, dir) < 1e-12f) return;
  setRotation(lookRotation(dir, worldUp));
}

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent_;
  return p ? p->transform_ : nullptr;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return const_cast<Transform*>(t);
}

int Transform::childCount() const { return static_cast<int>(gameObject().children_.size()); }

Transform* Transform::child(int index) const {
  auto& ch = gameObject().children_;
  if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
  return ch[index]->transform_;
}

// Walks one name per level: "Arm/Hand" looks for "Arm" among the children, then "Hand" below it.
// The first sibling with a matching name is taken and there is no backtracking to a later one of
// the same name.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto& ch : cur->gameObject().children_)
      if (ch->name() == part) {
        next = ch->transform_;
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path leaves cur on this transform, which counts as not found.
  return const_cast<Transform*>(cur == this ? nullptr : cur);
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &ancestor) return true;
  return false;
}

// The list that owns this object: its parent's children or the scene's roots. The const is cast
// away because callers reorder the list and take objects out of it.
static std::vector<std::unique_ptr<GameObject>>& siblingsOf(GameObject& go) {
  if (go.parent()) return const_cast<std::vector<std::unique_ptr<GameObject>>&>(go.parent()->children());
  return const_cast<std::vector<std::unique_ptr<GameObject>>&>(go.scene()->roots());
}

int Transform::siblingIndex() const {
  auto& sib = siblingsOf(gameObject());
  for (std::size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == &gameObject()) return static_cast<int>(i);
  return -1;
}

void Transform::setSiblingIndex(int index) {
  auto& sib = siblingsOf(gameObject());
  int cur = siblingIndex();
  if (cur < 0) return;
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (index == cur) return;
  // The index is the final place, counted after removal: moving A to 2 in [A, B, C] gives [B, C],
  // then [B, C, A].
  auto owned = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + index, std::move(owned));
}

void Transform::setAsLastSibling() { setSiblingIndex(static_cast<int>(siblingsOf(gameObject()).size()) - 1); }

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
  GameObject& go = gameObject();
  if (newParent == parent()) return;
  // isChildOf() is true for itself too, so this also refuses parenting to itself. Either case
  // would make a cycle in ownership.
  if (newParent && newParent->isChildOf(*this)) {
    log::error("Cannot parent '{}' under its own descendant '{}'", go.name(), newParent->gameObject().name());
    return;
  }
  // The world pose is read before the links change, since it is computed through the old parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();

  auto& from = siblingsOf(go);
  std::unique_ptr<GameObject> owned;
  for (auto it = from.begin(); it != from.end(); ++it)
    if (it->get() == &go) {
      owned = std::move(*it);
      from.erase(it);
      break;
    }
  if (!owned) return;

  // An object moved to the root stays in its present scene; under a new parent it takes that
  // parent's scene, with its whole subtree.
  Scene* scene = go.scene_;
  if (newParent) {
    go.parent_ = &newParent->gameObject();
    scene = newParent->gameObject().scene_;
    go.parent_->children_.push_back(std::move(owned));
  } else {
    go.parent_ = nullptr;
    scene->roots_.push_back(std::move(owned));
  }
  go.setSceneRecursive(scene);

  if (worldPositionStays) {
    if (newParent) {
      localPosition_ = newParent->inverseTransformPoint(wp);
      localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
      Vec3 ps = newParent->lossyScale();
      // A world scale of 6 under a parent scale of 2 becomes 3. A parent axis of 0 cannot be
      // divided out, so the local scale becomes 0 there.
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  // Needed even when the local values were kept, because the new parent changes the world pose.
  markDirty();
  go.refreshActive();
}

// Each setParent() takes the first child off the list, so child(0) is the next one and the order
// is kept among the roots.
void Transform::detachChildren() {
  while (childCount() > 0) child(0)->setParent(nullptr, true);
}

// A transform is always enabled: its table leaves out the base's `enabled`.
void Transform::describe(Fields& f) {
  f.observe("position", &Transform::position, "m");
  f.property("localPosition", &Transform::localPosition, &Transform::setLocalPosition, "m");
  f.observe("eulerAngles", &Transform::eulerAngles, "deg");
  f.property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles, "deg");
  f.property("localScale", &Transform::localScale, &Transform::setLocalScale);
}

}  // namespace engine
