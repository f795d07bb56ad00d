#pragma once
// The ears of the scene: 3D sources are heard from this component's transform. With several
// enabled listeners the most recently enabled one is used; with none, sources are heard from the
// world origin.
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class AudioListener final : public Component {
  ENGINE_COMPONENT(AudioListener)
 public:
  ~AudioListener() override;

  static inline float volume = 1.f;  // master volume 0..1 of everything heard
  static inline bool pause = false;  // holds every source except those with ignoreListenerPause

  static AudioListener* active();

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
