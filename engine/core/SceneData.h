#pragma once
// Scenes and templates as data (format: docs/data-format.md). One loader reads both: objects with
// their name, tag, layer, active flag, transform, components (through the field tables) and
// children; nested templates with per-instance overrides; C++ builders named from the data for what
// is generated; references by path, bound once the whole hierarchy exists and before anything wakes.
// A malformed or inconsistent file never stops the load: each fault is logged with the file, the
// object path and the field, and the rest loads.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

// Generates part of an object named from data: {"builder": "terrain", "args": {…}} calls the
// builder registered as "terrain" with the new object (already named, placed and tagged) and the
// args, before the entry's own components and children are added. Faults go to `errors`, one line
// each, and the load goes on.
using DataBuilder = std::function<void(GameObject& object, const nlohmann::json& args, std::vector<std::string>& errors)>;

struct DataLoad {
  std::vector<GameObject*> roots;   // the objects made at the top of the file
  std::vector<std::string> errors;  // "file: object 'path': Component.field: reason", each logged
  bool ok() const { return errors.empty(); }
};

class SceneData {
 public:
  static void registerBuilder(std::string name, DataBuilder build);
  static bool hasBuilder(std::string_view name);

  // Builds the objects of a scene file at the root of the active scene.
  static DataLoad loadScene(const std::string& file);
  // The same from text; `file` names it in errors.
  static DataLoad loadSceneText(std::string_view text, const std::string& file);
  // The same from a parsed document.
  static DataLoad loadSceneDocument(const nlohmann::json& doc, const std::string& file);
  // A build-list entry that loads `file`. The file is read and parsed on the first load and kept:
  // loading the scene again (a restart) only builds it.
  static SceneBuilder sceneBuilder(std::string file);

  // A template file holds one object entry; it is registered under `name`. False (logged) when the
  // file cannot be read or is not JSON; other faults show when it is instantiated.
  static bool registerTemplateFile(std::string name, const std::string& file);
  static bool registerTemplateText(std::string name, std::string_view text, const std::string& file);
  // Every *.json in `folder`, named after the file ("Coin.json" is "Coin"); how many registered.
  static int registerTemplates(const std::string& folder);

  // Reads a file as JSON (comments allowed); false with `error` set when it cannot.
  static bool parse(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error);
};

namespace detail {
// Resources' side of the loader: instantiates a registered template with optional overrides.
GameObject* instantiateTemplate(std::string_view name, Transform* parent, const nlohmann::json* overrides,
                                const Vec3* position, const Quat* rotation);
GameObject* cloneObject(const GameObject& original, Transform* parent);
}  // namespace detail

}  // namespace engine
