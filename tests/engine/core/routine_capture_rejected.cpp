// Must not compile: a routine lambda with captures would read them after they died
// (see the core test RoutineOfACapturingLambdaDoesNotCompile).
#include "engine/core/Behaviour.h"

engine::Routine dangling(engine::Behaviour& owner) {
  float delay = 1.f;
  owner.startRoutine([delay]() -> engine::Routine { co_await engine::seconds(delay); }());
  co_return;
}
