/*
 * Switches a level icon from its locked picture to its selected one; empty references are skipped
 * and repeated calls are harmless.
 */
#include "game/levelend/Level.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace game {

void Level::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("obj", &Level::obj);
  f.field("locked", &Level::locked);
  f.field("selected", &Level::selected);
}

void Level::Unlock() {
  if (locked) locked->setActive(false);
  if (selected) selected->setActive(true);
}

}  // namespace game
