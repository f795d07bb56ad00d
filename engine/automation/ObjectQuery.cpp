/*
 * Turns the "name" or "path" of a request into an object and reads that object as JSON. readTarget
 * only parses and checks the arguments; the lookup happens in TargetRef::find, usually through
 * requireTarget, which also records the failure. The remaining functions take an object already
 * found, except componentsOfClass, which walks the loaded scenes itself.
 */
#include "engine/automation/ObjectQuery.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

#include "engine/ui/RectTransform.h"
#include "engine/render/Camera.h"

namespace engine::automation {

GameObject* TargetRef::find() const {
  if (!given) return nullptr;
  SceneManager& scenes = SceneManager::get();
  return byPath ? scenes.findByPath(key) : scenes.findByName(key);
}

std::string TargetRef::describe() const { return (byPath ? "path '" : "object '") + key + "'"; }

GameObject* requireTarget(Request& request, const TargetRef& target) {
  GameObject* go = target.find();
  if (!go) request.fail("no " + target.describe(), json{{"found", false}});
  return go;
}

// On failure, as with an optional target left out, the result has given == false, so callers tell
// the two apart with request.failed().
TargetRef readTarget(Request& request, const json& args, bool required) {
  TargetRef ref;
  // args may be a nested value of another JSON type, so its type is tested before its keys.
  bool hasName = args.is_object() && args.contains("name");
  bool hasPath = args.is_object() && args.contains("path");
  if (hasName && hasPath) {
    request.fail("give 'name' or 'path', not both");
    return ref;
  }
  if (!hasName && !hasPath) {
    if (required) request.fail("missing argument 'name' or 'path'");
    return ref;
  }
  const char* key = hasName ? "name" : "path";
  const json& v = args[key];
  // The type test must come first, because get_ref throws on a value that is not a string.
  // Accepted keys are 1 to 4096 bytes long.
  if (!v.is_string() || v.get_ref<const std::string&>().empty() || v.get_ref<const std::string&>().size() > 4096) {
    request.fail(std::string("'") + key + "' must be a non-empty string");
    return ref;
  }
  ref.given = true;
  ref.byPath = hasPath;
  ref.key = v.get<std::string>();
  return ref;
}

std::optional<Vec2> screenPoint(GameObject& object) {
  if (auto* rect = object.getComponent<RectTransform>()) return rect->screenRect().center();
  if (Camera* camera = Camera::main()) {
    Vec3 p = camera->worldToScreenPoint(object.transform().position());
    // A point with z at or below 0 is not in front of the camera, so its x and y are not used.
    if (p.z > 0) return Vec2(p.x, p.y);
  }
  (void)object;
  return std::nullopt;
}

json screenJson(GameObject& object) {
  auto p = screenPoint(object);
  return p ? json::array({p->x, p->y}) : json(nullptr);
}

json componentNames(const GameObject& object) {
  json names = json::array();
  // Components already marked for destruction are left out, as in collect() below.
  for (const auto& c : object.components())
    if (!c->destroyRequested()) names.push_back(c->typeName());
  return names;
}

// "GameObject" is not looked up as a component, so its fields are listed by hand; other names go
// through the component type's field table. `out` is reset to an empty object even when the result
// is false.
bool inspectComponent(const GameObject& object, std::string_view className, json& out) {
  out = json::object();
  if (className == "GameObject") {
    out["name"] = object.name();
    out["activeSelf"] = object.activeSelf();
    out["activeInHierarchy"] = object.activeInHierarchy();
    out["tag"] = object.tag();
    out["layer"] = object.layer();
    return true;
  }
  Component* c = object.getComponentByName(className);
  if (!c) return false;
  out = c->componentType().toJson(c);
  return true;
}

namespace {
// Visits an object before its children and does not look at the active state. The name must match
// exactly, so a derived class with a type name of its own is not collected. The pointers do not
// own the components and are meant for immediate use.
void collect(const GameObject& object, std::string_view className, std::vector<Component*>& out) {
  for (const auto& c : object.components())
    if (!c->destroyRequested() && className == c->typeName()) out.push_back(c.get());
  for (const auto& child : object.children()) collect(*child, className, out);
}
}  // namespace

std::vector<Component*> componentsOfClass(std::string_view className) {
  std::vector<Component*> out;
  for (Scene* scene : SceneManager::get().loadedScenes())
    for (const auto& root : scene->roots()) collect(*root, className, out);
  return out;
}

}  // namespace engine::automation
