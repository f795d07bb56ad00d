// Build index 1, a placeholder level: a spinning object with a child, a bobbing one, a seconds
// counter, an input probe and an inactive object.
#include "content/scenes/DemoBehaviours.h"
#include "content/scenes/SceneParts.h"

namespace content {

using namespace engine;

void buildLevel1Scene(Scene&) {
  addMainCamera({0, 1, -10});

  GameObject* spinner = GameObject::create("Spinner");
  addBox(*spinner, Color::hex(0x3080ff));
  spinner->addComponent<Spinner>();
  GameObject* blade = GameObject::create("Blade", &spinner->transform());
  blade->transform().setLocalPosition({1.5f, 0, 0});
  blade->transform().setLocalScale({2.f, 0.2f, 0.2f});
  addBox(*blade, Color::hex(0xffffff));

  GameObject* bobber = GameObject::create("Bobber");
  bobber->transform().setPosition({2, 0, 0});
  addBox(*bobber, Color::hex(0x40c040));
  bobber->addComponent<Bobber>();

  GameObject::create("Counter")->addComponent<Counter>();
  GameObject::create("InputProbe")->addComponent<InputProbe>();

  GameObject* hidden = GameObject::create("Hidden");
  hidden->setTag("Finish");
  hidden->setActive(false);
}

}  // namespace content
