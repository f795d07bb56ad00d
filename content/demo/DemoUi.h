#pragma once
// The UI half of the demo scene: a title, and a bright rounded panel with a coin counter and two
// buttons. PLAY sends a burst of coins into the counter (each coin adds to it with a punch); SHOP
// adds a coin and swaps its own colour. Objects: Canvas, title, panel, coinCounter, playButton,
// shopButton, settingsButton, coinFx.
namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// Makes `canvasObject` the demo's canvas and fills it.
void buildDemoUi(engine::GameObject& canvasObject);
// The same on a new root object "Canvas" of the scene.
void buildDemoUi(engine::Scene& scene);

}  // namespace content
