#pragma once
// How automation commands find objects and read them: by `name` or `path`, screen points of UI and
// 3D objects, and the inspectable fields of components.
#include <optional>
#include <string>
#include <vector>

#include "engine/automation/Request.h"
#include "engine/core/Math.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace engine::automation {

// An object named by `name` (first in hierarchy order, active preferred) or `path` (from a root).
struct TargetRef {
  bool given = false;
  bool byPath = false;
  std::string key;
  GameObject* find() const;
  std::string describe() const;  // "object 'x'" / "path 'a/b'"
};

// The object `target` names, or nullptr after failing the request with "no object 'x'" and
// "found":false, the one answer every command gives for a missing object.
GameObject* requireTarget(Request& request, const TargetRef& target);

// Reads `name` / `path` from `args` (the request or a nested object such as drag's `from`).
// Fails on a wrong type, on both being given, and (when required) on neither.
TargetRef readTarget(Request& request, const json& args, bool required);

// In pixels, origin at the top left of the screen, y down. A UI object's point is the centre of its
// rectangle as drawn on the screen (after the canvas scaler); else the object's position through the main camera when it is in
// front of it; nullopt when neither applies.
std::optional<Vec2> screenPoint(GameObject& object);
json screenJson(GameObject& object);  // [x, y] or null

json componentNames(const GameObject& object);  // class names, the Transform first

// The inspectable fields of `object`'s component `className` ("GameObject" and "Transform" included).
// False when the object has no such component.
bool inspectComponent(const GameObject& object, std::string_view className, json& out);

// Every live component of a class in the loaded scenes and persistent objects, inactive ones too.
std::vector<Component*> componentsOfClass(std::string_view className);

}  // namespace engine::automation
