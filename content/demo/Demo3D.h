#pragma once
// The 3D demo scene shown until the level scenes exist: rolling terrain, a ramp with a lip, a lake
// with moving water, a box car, confetti, coins, a hoop, trees, a sun with shadows, sky and fog, and a
// camera tagged "MainCamera" behind and above the ramp, framed for a portrait screen.
namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// Fills `world` (the data names it; the level's "Demo3D") with the whole showcase world, and sets
// the sky and fog.
void buildDemoWorld(engine::GameObject& world);
// The same under a new root object "Demo3D" of the scene.
void buildDemo3D(engine::Scene& scene);

}  // namespace content
