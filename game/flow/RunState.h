#pragma once
// The states one run goes through, from the main menu to the end-of-run panel. The scene registry
// holds the current one (ReferenceManger::runState); every change goes through
// ReferenceManger::SetRunState, which logs it.
#include "engine/core/Enums.h"

namespace game {

enum class RunState {
  Menu,       // main menu over the vehicle on the slingshot
  CameraIn,   // tapped to start: the camera swings behind the vehicle
  Armed,      // slingshot ready: drag and slingshot enabled
  CameraOut,  // backed out: the camera swings back to the menu view
  Dragging,   // the player pulls the vehicle back
  Returning,  // a failed release slides the vehicle back
  Released,   // a valid release
  OnRamp,     // rolling down the ramp
  Flying,     // past the launcher at the ramp's lip
  Down,       // first ground or water contact
  Finished,   // the finish zone reached
  Ended,      // the end-of-run panel is open
};

}  // namespace game

ENGINE_ENUM_NAMES(game::RunState, {game::RunState::Menu, "Menu"}, {game::RunState::CameraIn, "CameraIn"},
                  {game::RunState::Armed, "Armed"}, {game::RunState::CameraOut, "CameraOut"},
                  {game::RunState::Dragging, "Dragging"}, {game::RunState::Returning, "Returning"},
                  {game::RunState::Released, "Released"}, {game::RunState::OnRamp, "OnRamp"},
                  {game::RunState::Flying, "Flying"}, {game::RunState::Down, "Down"},
                  {game::RunState::Finished, "Finished"}, {game::RunState::Ended, "Ended"})
