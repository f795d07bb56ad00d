/*
 * Keeps one active and one persistent scene, replaces the active one from the build list, and
 * searches both by name, tag or path. A load asked for during a frame or another load is only
 * recorded, and endOfFrame carries it out. An asynchronous load also advances its simulated
 * progress there and builds its scene once it reaches 0.9 with activation allowed. Both kinds end
 * in performLoad, which destroys the old objects and runs the builder between the unloading and
 * loaded events.
 */
#include "engine/core/Scene.h"

#include "engine/core/Clock.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {

Scene::~Scene() = default;

SceneManager& SceneManager::get() { return Engine::current().scenes(); }

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("Untitled", -1)), persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {}

SceneManager::~SceneManager() = default;

int SceneManager::addScene(std::string name, SceneBuilder build) {
  buildList_.push_back(Entry{std::move(name), std::move(build)});
  return static_cast<int>(buildList_.size()) - 1;
}

void SceneManager::clearBuildList() { buildList_.clear(); }

// An index outside the list yields a static empty string, so the returned reference is valid in
// that case too.
const std::string& SceneManager::sceneName(int buildIndex) const {
  static const std::string none;
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return none;
  return buildList_[buildIndex].name;
}

std::vector<Scene*> SceneManager::loadedScenes() { return {active_.get(), persistent_.get()}; }

void SceneManager::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    log::error("Scene with build index {} is not in the build list ({} scenes)", buildIndex, buildList_.size());
    return;
  }
  // A load asked for by a callback of a load would free the objects still being built or
  // notified; like a load during a frame, it waits for the end of the (next) frame.
  if (Engine::current().inFrame() || loading_)
    pendingLoad_ = buildIndex;
  else
    performLoad(buildIndex);
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    log::error("Scene with build index {} is not in the build list ({} scenes)", buildIndex, buildList_.size());
    return nullptr;
  }
  // The replaced operation lives on for whoever holds it, but it advances no further and its
  // callback is not called.
  if (async_) log::warn("Scene load of {} replaces the pending load of {}", buildIndex, async_->buildIndex_);
  async_ = std::make_shared<AsyncOperation>();
  async_->buildIndex_ = buildIndex;
  return async_;
}

float SceneManager::progressAfter(float unscaledDt) const {
  // With 0.5 s of load time and a 0.25 s frame the step is 0.45, so the second frame reaches 0.9.
  // A load time of zero or less gets there in one step.
  const float step = asyncLoadSeconds_ > 0 ? 0.9f * unscaledDt / asyncLoadSeconds_ : 0.9f;
  return std::min(0.9f, async_->progress_ + step);
}

void SceneManager::advanceAsync(float unscaledDt) {
  if (!async_) return;
  async_->progress_ = progressAfter(unscaledDt);
}

// Looks ahead without changing anything: it uses the same progressAfter as endOfFrame, so it has
// to be asked before that call advances the progress.
bool SceneManager::activationDue() {
  if (pendingLoad_ >= 0) return true;
  // The first frame of a scene built at the end of the last frame runs its first physics step.
  if (builtOnFrame_ && *builtOnFrame_ + 1 == Engine::current().clock().frameCount) return true;
  if (!async_ || !async_->allowSceneActivation) return false;
  return progressAfter(Engine::current().clock().unscaledDeltaTime) >= 0.9f;
}

void SceneManager::endOfFrame() {
  Clock& c = Engine::current().clock();
  if (async_) {
    advanceAsync(c.unscaledDeltaTime);
    if (async_->progress_ >= 0.9f && async_->allowSceneActivation) {
      // Moved out first, so that a callback of this load can start a new asynchronous load without
      // it being mistaken for this one.
      auto op = std::move(async_);
      // Drops a plain load recorded earlier in the frame; one recorded by the callbacks below is
      // still picked up by the check after this block.
      pendingLoad_ = -1;
      performLoad(op->buildIndex_);
      builtOnFrame_ = c.frameCount;
      op->progress_ = 1.f;
      op->done_ = true;
      if (op->completed) op->completed();
    }
  }
  if (pendingLoad_ >= 0) {
    int idx = pendingLoad_;
    // Cleared before the load, so that a request made by its callbacks survives until the next
    // endOfFrame.
    pendingLoad_ = -1;
    performLoad(idx);
    builtOnFrame_ = c.frameCount;
  }
}

void SceneManager::performLoad(int buildIndex) {
  Engine& e = Engine::current();
  // Clears the flag on every way out, an exception from a builder or callback included.
  struct Loading {
    bool& flag;
    explicit Loading(bool& f) : flag(f) { flag = true; }
    ~Loading() { flag = false; }
  } loading(loading_);
  sceneUnloading.raise(*active_);
  while (!active_->roots_.empty()) EngineInternal::destroyNow(e, active_->roots_.back().get());
  active_ = std::make_unique<Scene>(buildList_[buildIndex].name, buildIndex);
  log::info("Loading scene {} '{}'", buildIndex, active_->name());
  {
    // The inner block closes this scope before sceneLoaded is raised, so listeners see the
    // finished scene.
    ConstructionScope scope;
    // A copy, because the builder may change the build list while it runs.
    SceneBuilder build = buildList_[buildIndex].build;
    if (build) build(*active_);
  }
  sceneLoaded.raise(*active_);
}

void SceneManager::shutdown() {
  Engine& e = Engine::current();
  for (Scene* s : {active_.get(), persistent_.get()})
    while (!s->roots_.empty()) EngineInternal::destroyNow(e, s->roots_.back().get());
  async_.reset();
  pendingLoad_ = -1;
}

namespace {
// Depth first, parent before children. Inactive matches do not end the search; the first is kept
// for the caller to fall back on.
GameObject* findIn(GameObject& g, std::string_view name, bool wantActive, GameObject*& firstInactive) {
  if (g.name() == name) {
    if (!wantActive || g.activeInHierarchy()) return &g;
    if (!firstInactive) firstInactive = &g;
  }
  for (auto& ch : g.children())
    if (GameObject* r = findIn(*ch, name, wantActive, firstInactive)) return r;
  return nullptr;
}
}  // namespace

GameObject* SceneManager::findByName(std::string_view name) {
  GameObject* firstInactive = nullptr;
  for (Scene* s : loadedScenes())
    for (auto& r : s->roots())
      if (GameObject* g = findIn(*r, name, true, firstInactive)) return g;
  return firstInactive;
}

namespace {
// An inactive object ends the descent, so nothing below it is looked at.
void collectTagged(GameObject& g, std::string_view tag, std::vector<GameObject*>& out, bool firstOnly) {
  if (!g.activeInHierarchy() || (firstOnly && !out.empty())) return;
  if (g.compareTag(tag)) out.push_back(&g);
  for (auto& ch : g.children()) collectTagged(*ch, tag, out, firstOnly);
}
}  // namespace

std::vector<GameObject*> SceneManager::findGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (Scene* s : loadedScenes())
    for (auto& r : s->roots()) collectTagged(*r, tag, out, false);
  return out;
}

GameObject* SceneManager::findWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (Scene* s : loadedScenes())
    for (auto& r : s->roots()) collectTagged(*r, tag, out, true);
  return out.empty() ? nullptr : out.front();
}

// "Hall/Door/Lid" looks for a root "Hall" and then "Door/Lid" below it. If that root lacks the
// rest, the next root of the same name is tried.
GameObject* SceneManager::findByPath(std::string_view path) {
  auto slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  for (Scene* s : loadedScenes())
    for (auto& r : s->roots()) {
      if (r->name() != rootName) continue;
      if (slash == std::string_view::npos) return r.get();
      if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->gameObject();
    }
  return nullptr;
}

}  // namespace engine
