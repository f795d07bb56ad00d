#pragma once
// The ears of the scene: 3D sources are heard from this component's transform. With several
// enabled listeners the most recently enabled one is used; with none, sources are heard from the
// world origin. Listeners, the master volume and the pause belong to the engine (AudioWorld).
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class AudioListener final : public Component {
  ENGINE_COMPONENT(AudioListener)
 public:
  ~AudioListener() override;

  // Of the current engine: the master volume 0..1 of everything heard, and the pause that holds
  // every source except those with ignoreListenerPause.
  static float volume();
  static void setVolume(float volume);
  static bool pause();
  static void setPause(bool pause);

  // The listener heard in the current engine (or in `engine`); nullptr when none is enabled.
  static AudioListener* active();
  static AudioListener* active(Engine& engine);

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
