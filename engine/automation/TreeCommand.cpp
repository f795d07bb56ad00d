// tree: the loaded hierarchy, so a tester can see what there is to find and tap.
#include "engine/automation/Commands.h"
#include "engine/automation/ObjectQuery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine::automation {

namespace {

json node(const GameObject& object) {
  json children = json::array();
  for (const auto& child : object.children())
    if (!child->destroyRequested()) children.push_back(node(*child));
  return json{{"name", object.name()},
              {"path", object.path()},
              {"active", object.activeInHierarchy()},
              {"components", componentNames(object)},
              {"children", std::move(children)}};
}

}  // namespace

void addTreeCommand(CommandTable& table) {
  table["tree"] = [](Request& r, json& answer) {
    TargetRef target = readTarget(r, r.args(), false);
    if (r.failed()) return;
    if (target.given) {
      if (GameObject* go = requireTarget(r, target)) answer["tree"] = node(*go);
      return;
    }
    // One entry per loaded scene, the persistent objects last (index -1).
    json scenes = json::array();
    for (Scene* scene : SceneManager::get().loadedScenes()) {
      json roots = json::array();
      for (const auto& root : scene->roots())
        if (!root->destroyRequested()) roots.push_back(node(*root));
      scenes.push_back(json{{"scene", scene->name()}, {"index", scene->buildIndex()}, {"children", std::move(roots)}});
    }
    answer["tree"] = std::move(scenes);
  };
}

}  // namespace engine::automation
