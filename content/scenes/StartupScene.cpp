// Build index 0: counts the session, shows a pulsing logo for a second, then loads the first level.
#include "content/scenes/DemoBehaviours.h"
#include "content/scenes/SceneParts.h"

namespace content {

using namespace engine;

void buildStartupScene(Scene&) {
  addMainCamera({0, 0, -6});

  GameObject* boot = GameObject::create("Boot");
  boot->addComponent<SessionCounter>();
  boot->addComponent<StartupLoader>();

  GameObject* logo = GameObject::create("Logo");
  addBox(*logo, Color::hex(0xffb000));
  Tween::scale(logo->transform(), Vec3(1.2f), 0.5f).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
}

}  // namespace content
