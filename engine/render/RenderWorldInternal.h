#pragma once
// The render state one engine owns: its live cameras, lights, renderers, render systems and render
// settings. Reached through engine.service<RenderWorld>(); the public classes wrap it.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class Light;
class RendererComponent;
class RenderSystem;

struct RenderWorld {
  std::vector<Camera*> cameras;  // enabled, in enabling order
  std::vector<Light*> lights;    // enabled
  std::vector<RendererComponent*> renderers;  // enabled
  std::vector<RenderEnvironment*> environments;  // enabled, the last one in force
  RenderSettings settings;  // in force while no environment is enabled
  // Shared with the render systems, which may outlive the engine.
  std::shared_ptr<std::vector<RenderSystem*>> systems = std::make_shared<std::vector<RenderSystem*>>();

  static RenderWorld& of(Engine& engine) { return engine.service<RenderWorld>(); }
};

template <typename T>
void addOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace engine
