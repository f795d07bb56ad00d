/*
 * Gives each object a process-wide id counted up from 1, its current engine, and the token whose
 * expiry tells a Ref its target is gone.
 */
#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/Engine.h"

namespace engine {

static std::atomic<std::uint64_t> g_nextId{1};

Object::Object() : id_(g_nextId++), engine_(&Engine::current()), alive_(std::make_shared<int>(0)) {}
Object::~Object() = default;

}  // namespace engine
