#pragma once
// The camera rig state one engine owns: its enabled virtual cameras and brains. Reached through
// engine.service<CameraRig>(); the public classes wrap it.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class CameraBrain;
class VirtualCamera;

struct CameraRig {
  std::vector<VirtualCamera*> cameras;  // enabled, in activation order
  std::vector<CameraBrain*> brains;     // enabled
  std::uint64_t activationSerial = 0;   // orders cameras of equal priority

  static CameraRig& of(Engine& engine) { return engine.service<CameraRig>(); }
};

}  // namespace engine
