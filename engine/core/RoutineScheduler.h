/*
 * Holds the started routines and offers one resume call each for fixed steps, frames and ends of
 * frame; a routine is stopped by its id or through its owning behaviour.
 */
#pragma once
// Runs the engine's routines: resumes each at the frame phase its wait names.
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class RoutineScheduler {
 public:
  ~RoutineScheduler();
  RoutineHandle start(Behaviour* owner, Routine routine);
  void stop(std::uint64_t id);
  void stopAll(Behaviour* owner);
  bool isRunning(std::uint64_t id) const;
  std::size_t count() const;

  void resumeFixedStep();
  void resumeFrame();
  void resumeEndOfFrame();

  std::uint64_t phase() const { return phase_; }
  void clear();

 private:
  enum class Pass { Fixed, Frame, EndOfFrame };
  void runPass(Pass pass);
  void resume(RoutineEntry* e);
  void compact();

  // Held by pointer, so an entry keeps its address when the vector grows.
  std::vector<std::unique_ptr<RoutineEntry>> entries_;
  std::uint64_t nextId_ = 0;
  std::uint64_t phase_ = 1;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace engine
