#pragma once
// Audio world state: one per engine (Engine::service<AudioWorld>()), so two engines in one process
// never hear each other's listeners or play on each other's systems.
#include <vector>

namespace engine {

class AudioListener;
class AudioSystem;
class Engine;

struct AudioWorld {
  std::vector<AudioSystem*> systems;       // live, in creation order; the last one plays
  std::vector<AudioListener*> listeners;   // enabled, in the order enabled; the last one hears
  float volume = 1.f;                      // master volume 0..1 of everything heard
  bool pause = false;                      // holds every source except those with ignoreListenerPause

  static AudioWorld& of(Engine& engine);
};

}  // namespace engine
