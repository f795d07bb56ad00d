#pragma once
// The UI's world state: one per engine (Engine::service<UiWorld>()), so two engines in one process
// never see each other's canvases or UI systems. UI components keep a pointer to their engine's.
#include <cstdint>
#include <vector>

namespace engine {

class Canvas;
class Engine;
class UiSystem;

struct UiWorld {
  std::vector<Canvas*> canvases;   // active and enabled, in the order they were enabled
  std::vector<UiSystem*> systems;  // live, in creation order
  // Bumped whenever a UI component is created or destroyed, so cached sibling look-ups refresh lazily.
  std::uint64_t generation = 1;
  // The running layout pass (0 outside one), so layout groups reuse sizes measured earlier in it.
  std::uint64_t pass = 0;
  std::uint64_t passCounter = 0;
  int passDepth = 0;

  static UiWorld& of(Engine& engine);
  static UiWorld& current();  // of Engine::current()
};

}  // namespace engine
