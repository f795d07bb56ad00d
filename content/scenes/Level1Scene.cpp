// Build index 1, a placeholder level until the real levels exist: the showcase world (terrain, ramp,
// water, a car, particles) with its menu panel, plus a spinning object with a child, a bobbing one,
// a seconds counter, an input probe and an inactive object.
#include "content/demo/Demo3D.h"
#include "content/demo/DemoUi.h"
#include "content/scenes/DemoBehaviours.h"
#include "content/scenes/SceneParts.h"

namespace content {

using namespace engine;

void buildLevel1Scene(Scene& scene) {
  buildDemo3D(scene);
  buildDemoUi(scene);

  GameObject* spinner = GameObject::create("Spinner");
  spinner->transform().setPosition({-5, 6, 6});
  addBox(*spinner, Color::hex(0x3080ff));
  spinner->addComponent<Spinner>();
  GameObject* blade = GameObject::create("Blade", &spinner->transform());
  blade->transform().setLocalPosition({1.5f, 0, 0});
  blade->transform().setLocalScale({2.f, 0.2f, 0.2f});
  addBox(*blade, Color::hex(0xffffff));

  GameObject* bobber = GameObject::create("Bobber");
  bobber->transform().setPosition({5, 5, 6});
  addBox(*bobber, Color::hex(0x40c040));
  bobber->addComponent<Bobber>();

  GameObject::create("Counter")->addComponent<Counter>();
  GameObject::create("InputProbe")->addComponent<InputProbe>();

  GameObject* hidden = GameObject::create("Hidden");
  hidden->setTag("Finish");
  hidden->setActive(false);
}

}  // namespace content
