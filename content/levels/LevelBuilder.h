#pragma once
// The one level builder: turns a level file (content/data/levels/LevelN.json, read into a
// LevelPlan) into the world of a level scene. Under the object it is given it makes:
//   Sun                      the directional light; the sky, fog and ambient are the root's RenderEnvironment
//   Terrain/Tile…            ground tiles with mesh colliders, tag "Ground"
//   Water/Surface…, Body…    water surfaces (trigger, tag "Ground", layer "Water") and water bodies (tag "Water")
//   Ramp/Deck                the launch ramp (tag "Ramp"), Ramp/Structure its tower and pillars
//   Ramp/Launcher            the C_Launcher trigger at the lip
//   Ramp/Slingshot           the rig (Slingshot, disabled): poolLeft/Right with their gears and
//                            sparks, resetCenter/center, TargetPivot/target, obiSolver with the band
//                            variants stringObjectsLeft/Right/0…4, carSpawnPoint
//   FinishZone               trigger, tag "LevelComplete", with its pad and arch
//   Props, Sky               merged decoration meshes
//   Pickups/…, Ground/…      pickups in the air and what stands on the ground (PickupBuilder.h)
//   CourseStart, CourseEnd   the course's ends
// A scene names it as {"name": "World", "builder": "level", "args": {"file": "Level3.json"}}.
#include <string>
#include <vector>

#include "content/levels/LevelPlan.h"

namespace engine {
class GameObject;
}

namespace content {

// The course's geometry derived from a plan, shared by the builder and its tests.
struct LevelLayout {
  float lipHeight;      // m above the floor
  float platformZ;      // z of the platform's front edge (where the descent starts)
  float backZ;          // z of the platform's back edge
  float restZ;          // z of the vehicle on the slingshot
  float finishZ;        // z of the finish zone's middle
  float floor;          // m, course floor height
};
LevelLayout layoutOf(const LevelPlan& plan);
// Height of the ramp's surface above the floor at z (z from backZ to 0, the lip).
float rampSurface(const LevelRamp& ramp, float z);
// The terrain's height at a world point.
float terrainHeight(const LevelPlan& plan, float x, float z);

// Builds the world of `plan` under `root`; what the plan asked for and could not get (an unknown
// prop kind), one line each.
std::vector<std::string> buildLevel(engine::GameObject& root, const LevelPlan& plan);

// Registers the "level" builder: args {"file": "LevelN.json"} under content/data/levels. A file
// that cannot be read or parsed is one error naming it, and the level gets a plain default
// world; a bad value is one error naming the file and the key, and keeps that key's default.
void registerLevelBuilder();

// Reads a level file; faults go to `errors`, each line starting with the file's name.
LevelPlan loadLevelFile(const std::string& path, std::vector<std::string>& errors);

}  // namespace content
