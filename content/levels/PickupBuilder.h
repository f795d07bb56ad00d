#pragma once
// The level's pickups in the air (coins, boosts, magnets, hoops) and what stands on the ground
// (loose props, parked and flying planes, reward boxes), built from a level plan under
//   Pickups/Coin…, Boost…, Magnet…, Hoop…   triggers on the layer "Pickup"
//   Ground/Crate…, Barrel…, Cone…           loose props (InteractionProp), tag "Interactable"
//   Ground/Plane…                          planes (InteractionPlane; flying ones on a PathMover)
//   Ground/RewardBox…                      BoxCollection triggers
// Each kind shares one mesh and one material, so a level's coins differ only in their transforms.
#include <string>
#include <vector>

#include "content/levels/LevelPlan.h"

namespace engine {
class GameObject;
}

namespace content {

// Heights in the plan are above the course floor; what stands on the ground stands on the terrain.
void buildPickups(engine::GameObject& root, const LevelPlan& plan, std::vector<std::string>& errors);

}  // namespace content
