#pragma once
// Position, rotation and scale of a game object relative to its parent. The hierarchy itself (the
// owned children and their order) lives in GameObject; Transform exposes it the way games use it.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
  ENGINE_COMPONENT(Transform)
 public:
  static void describe(Fields& f);

  // Local pose, relative to the parent.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
  void setLocalEulerAngles(const Vec3& e) { setLocalRotation(quatFromEuler(e)); }

  // World pose.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(const Vec3& e) { setRotation(quatFromEuler(e)); }

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const;  // rotation only
  Vec3 inverseTransformDirection(const Vec3& d) const;
  Vec3 transformVector(const Vec3& v) const;  // rotation and scale
  Vec3 inverseTransformVector(const Vec3& v) const;

  void translate(const Vec3& delta, Space relativeTo = Space::Self);
  void rotate(const Vec3& eulerDegrees, Space relativeTo = Space::Self);
  void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void lookAt(const Vec3& worldTarget, const Vec3& worldUp = Vec3(0, 1, 0));
  void lookAt(const Transform& target, const Vec3& worldUp = Vec3(0, 1, 0)) { lookAt(target.position(), worldUp); }

  // Hierarchy.
  Transform* parent() const;
  Transform* root() const;
  // Reparents (nullptr: to the scene root). With worldPositionStays the world pose is kept.
  void setParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* child(int index) const;
  // Child by name, or by a path of names joined with '/'; nullptr when not found.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& ancestor) const;  // true for itself too
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();
  void detachChildren();

  // Increases whenever the world pose of this transform may have changed (its own or an ancestor's
  // change). Systems that mirror poses (physics) compare it to detect teleports.
  std::uint64_t version() const { return version_; }

 private:
  friend class GameObject;
  void markDirty();
  void updateWorld() const;

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  mutable Mat4 world_{1.f};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable bool dirty_ = true;
  std::uint64_t version_ = 1;
};

}  // namespace engine
