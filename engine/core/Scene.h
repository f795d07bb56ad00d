#pragma once
// Scenes, the build list and scene loading.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace engine {

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }  // -1 for the persistent scene
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

  // First match in hierarchy order.
  template <typename T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (auto& r : roots_)
      if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& r : roots_) {
      auto v = r->getComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  }

 private:
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend class Engine;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// Builds the content of a scene; called with the empty scene active.
using SceneBuilder = std::function<void(Scene&)>;

class AsyncOperation {
 public:
  float progress() const { return progress_; }  // 0..0.9 while loading, 0.9 until activation, then 1
  bool isDone() const { return done_; }
  // While false the load holds at 0.9 and the old scene stays.
  bool allowSceneActivation = true;
  std::function<void()> completed;

 private:
  friend class SceneManager;
  int buildIndex_ = 0;
  float progress_ = 0;
  bool done_ = false;
};

class SceneManager {
 public:
  static SceneManager& get();  // the current engine's

  // Build list: index 0 is the start-up scene.
  int addScene(std::string name, SceneBuilder build);
  void clearBuildList();
  int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
  const std::string& sceneName(int buildIndex) const;

  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // The active scene and the persistent objects, in hierarchy order (persistent last).
  std::vector<Scene*> loadedScenes();

  // Replaces the active scene at the end of this frame (immediately when no frame is running).
  // Out-of-range indices log an error and do nothing.
  void loadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
  bool isLoading() const { return pendingLoad_ >= 0 || static_cast<bool>(async_); }
  // A load builds its scene at the end of this frame (as things stand now), or this is the first
  // frame of a scene built at the end of the last one.
  bool activationDue();
  // Simulated background-load time of an asynchronous load, in real seconds.
  void setAsyncLoadSeconds(float s) { asyncLoadSeconds_ = s; }

  template <typename T>
  T* findObjectOfType(bool includeInactive = false) {
    for (Scene* s : loadedScenes())
      if (T* t = s->findObjectOfType<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* s : loadedScenes()) {
      auto v = s->findObjectsOfType<T>(includeInactive);
      out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  }
  // Active objects with `tag`, in hierarchy order: the first, or all.
  GameObject* findWithTag(std::string_view tag);
  std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);
  // First object named `name` in hierarchy order; an active one is preferred.
  GameObject* findByName(std::string_view name);
  // Names joined by '/' from a root object.
  GameObject* findByPath(std::string_view path);

  Event<Scene&> sceneLoaded;     // after a scene was built and activated
  Event<Scene&> sceneUnloading;  // before a scene's objects are destroyed

  SceneManager();
  ~SceneManager();
  void shutdown();  // destroys every scene's objects (app teardown)

 private:
  friend class Engine;
  void endOfFrame();  // performs due loads
  void advanceAsync(float unscaledDt);
  float progressAfter(float unscaledDt) const;  // of the pending asynchronous load
  void performLoad(int buildIndex);
  struct Entry {
    std::string name;
    SceneBuilder build;
  };
  std::vector<Entry> buildList_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  int pendingLoad_ = -1;
  std::optional<std::uint64_t> builtOnFrame_;  // Clock::frameCount of the last build
  bool loading_ = false;  // performLoad is running (unload callbacks, builder, awake, sceneLoaded)
  std::shared_ptr<AsyncOperation> async_;
  float asyncLoadSeconds_ = 0.5f;
};

}  // namespace engine
