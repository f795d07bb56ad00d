#include "engine/physics/PhysicsComponent.h"

#include <algorithm>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// Derived destructors have left the world already; only the waiting list may still hold it.
PhysicsComponent::~PhysicsComponent() {
  if (auto* registry = engine().findService<PhysicsRegistry>()) std::erase(registry->waiting, this);
}

void PhysicsComponent::onEnable() {
  PhysicsRegistry& registry = engine().service<PhysicsRegistry>();
  if (PhysicsWorld* w = registry.current())
    w->add(this);
  else
    registry.waiting.push_back(this);
}

void PhysicsComponent::onDisable() { leaveWorld(); }

void PhysicsComponent::leaveWorld() {
  if (world_) world_->remove(this);
  if (auto* registry = engine().findService<PhysicsRegistry>()) std::erase(registry->waiting, this);
}

}  // namespace engine
