#pragma once
// The UI half of the demo scene: a title, and a bright rounded panel with a coin counter and two
// buttons. PLAY sends a burst of coins into the counter (each coin adds to it with a punch); SHOP
// adds a coin and swaps its own colour. Objects: Canvas, title, panel, coinCounter, playButton,
// shopButton, settingsButton, coinFx.
namespace engine {
class Scene;
}

namespace content {

void buildDemoUi(engine::Scene& scene);

}  // namespace content
