#pragma once
// Drags the play vehicle back on the slingshot and launches it; disabled until the slingshot is armed.
#include "engine/core/Behaviour.h"

namespace game {

class DragAndLaunch3D : public engine::Behaviour {
  ENGINE_COMPONENT(DragAndLaunch3D)
};

}  // namespace game
