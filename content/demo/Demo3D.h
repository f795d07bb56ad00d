#pragma once
// The 3D demo scene shown until the level scenes exist: rolling terrain, a ramp with a lip, a lake
// with moving water, a box car, confetti, coins, a hoop, trees, a sun with shadows, sky and fog, and a
// camera tagged "MainCamera" behind and above the ramp, framed for a portrait screen.
namespace engine {
class Scene;
}

namespace content {

void buildDemo3D(engine::Scene& scene);

}  // namespace content
