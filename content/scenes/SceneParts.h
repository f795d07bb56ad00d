#pragma once
// Pieces the placeholder scenes share; drawn only when this build has the renderer.
#include "engine/core/Core.h"

namespace content {

// A camera tagged MainCamera at `position`, looking at the origin.
engine::GameObject* addMainCamera(const engine::Vec3& position);
// A unit box mesh on `object`.
void addBox(engine::GameObject& object, const engine::Color& color);

void buildStartupScene(engine::Scene& scene);
void buildLevel1Scene(engine::Scene& scene);

}  // namespace content
