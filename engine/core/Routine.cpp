/*
 * Runs coroutines as cooperative routines on the engine's clock. Each started routine has one
 * entry that holds its outermost frame, the innermost suspended frame (the leaf) and what that
 * leaf waits for. Awaiting a nested routine moves the leaf down, and finishing it moves the leaf
 * back up. Three passes resume the entries whose wait is over. Stopping only marks an entry; its
 * frame is destroyed by compact() once no pass or resume is active, as counted by depth_.
 */
#include <exception>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

// ---- coroutine plumbing

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // A nested routine that failed or was stopped ends its whole chain: the parent stays suspended
  // until the scheduler frees it.
  if (p.continuation && !(p.entry && p.entry->finished)) {
    // The parent runs next without returning to the scheduler, so the leaf must already name it
    // for the following resume.
    if (p.entry) p.entry->leaf = p.continuation;
    return p.continuation;
  }
  // Hands control back to whoever called resume(), which then finds the routine done or marked
  // finished.
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrown only to sort it by type; nothing escapes into the scheduler.
    throw;
  } catch (const std::exception& ex) {
    log::error("Routine failed: {}", ex.what());
  } catch (...) {
    log::error("Routine failed with an unknown exception");
  }
  // Runs before the final suspend, whose awaiter reads this flag and so leaves the parent
  // suspended.
  if (entry) entry->finished = true;
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  RoutineEntry* entry = parent.promise().entry;
  // The child shares its parent's entry, so a wait at any depth is recorded in the same place.
  // Returning its handle starts the child at once.
  handle_.promise().entry = entry;
  handle_.promise().continuation = parent;
  if (entry) entry->leaf = handle_;
  return handle_;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  RoutineEntry* entry = h.promise().entry;
  if (!entry) return;  // a routine that was never started cannot wait
  Engine& e = Engine::current();
  // Records when the wait began, so that the pass now running does not end it straight away.
  wait.beganFrame = e.clock().frameCount;
  wait.beganPhase = e.routines().phase();
  // Until now resumeAt held a duration. Awaiting seconds(2) at time 10 turns it into 12.
  if (wait.kind == WaitKind::Seconds) wait.resumeAt += e.clock().time;
  if (wait.kind == WaitKind::RealSeconds) wait.resumeAt += e.clock().unscaledTime;
  entry->wait = std::move(wait);
  entry->leaf = h;
}

static WaitAwaiter makeWait(WaitKind kind, double s = 0) {
  WaitAwaiter a;
  a.wait.kind = kind;
  a.wait.resumeAt = s;
  return a;
}
WaitAwaiter nextFrame() { return makeWait(WaitKind::NextFrame); }
WaitAwaiter endOfFrame() { return makeWait(WaitKind::EndOfFrame); }
WaitAwaiter nextFixedStep() { return makeWait(WaitKind::FixedStep); }
WaitAwaiter seconds(float s) { return makeWait(WaitKind::Seconds, s); }
WaitAwaiter realSeconds(float s) { return makeWait(WaitKind::RealSeconds, s); }
WaitAwaiter until(std::function<bool()> condition) {
  WaitAwaiter a = makeWait(WaitKind::Until);
  a.wait.cond = std::move(condition);
  return a;
}

// ---- scheduler

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
  // Destroying a frame runs its locals' destructors, which may stop or start routines: take the
  // list first so that nothing walks it while it is being freed.
  std::vector<std::unique_ptr<RoutineEntry>> doomed;
  doomed.swap(entries_);
  // Keeps a stop() called from those destructors from compacting in the middle of the loop.
  // Routines they start go into the emptied list and outlive this call.
  ++depth_;
  for (auto& e : doomed) {
    e->finished = true;
    if (e->top) e->top.destroy();
  }
  --depth_;
  if (depth_ == 0 && dirty_) compact();
}

RoutineHandle RoutineScheduler::start(Behaviour* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = ++nextId_;
  entry->owner = owner;
  entry->top = routine.release();
  entry->leaf = entry->top;
  entry->top.promise().entry = entry.get();
  RoutineEntry* raw = entry.get();
  entries_.push_back(std::move(entry));
  // Read before resuming: the routine runs up to its first wait right here, and if it ends there,
  // compact() may free the entry.
  std::uint64_t id = raw->id;
  resume(raw);
  return RoutineHandle{id};
}

void RoutineScheduler::resume(RoutineEntry* e) {
  ++depth_;
  // Cleared before resuming, because the resumed body writes its next wait into this same field.
  e->wait = WaitState{};
  e->leaf.resume();
  --depth_;
  if (e->top.done()) e->finished = true;
  if (e->finished) dirty_ = true;
  // Must come last, as it may free `e`. A nested resume leaves the cleanup to the outermost one.
  if (depth_ == 0 && dirty_) compact();
}

void RoutineScheduler::stop(std::uint64_t id) {
  for (auto& e : entries_)
    if (e->id == id && !e->finished) {
      // Marking instead of destroying lets a routine stop itself: its body runs on to the next
      // suspension and the frame is freed afterwards.
      e->finished = true;
      dirty_ = true;
    }
  if (depth_ == 0 && dirty_) compact();
}

void RoutineScheduler::stopAll(Behaviour* owner) {
  for (auto& e : entries_)
    if (e->owner == owner && !e->finished) {
      e->finished = true;
      dirty_ = true;
    }
  if (depth_ == 0 && dirty_) compact();
}

bool RoutineScheduler::isRunning(std::uint64_t id) const {
  for (auto& e : entries_)
    if (e->id == id) return !e->finished;
  return false;
}

std::size_t RoutineScheduler::count() const {
  std::size_t n = 0;
  for (auto& e : entries_) n += e->finished ? 0 : 1;
  return n;
}

void RoutineScheduler::compact() {
  // Reset first, so that a routine stopped by the destructors below sets it again and is collected
  // by a later compact.
  dirty_ = false;
  // Destroying a frame may run destructors that stop other routines; collect first.
  std::vector<Routine::Handle> dead;
  std::erase_if(entries_, [&](const std::unique_ptr<RoutineEntry>& e) {
    if (!e->finished) return false;
    dead.push_back(e->top);
    return true;
  });
  // With the depth raised, a stop() from a destructor cannot start a second compact inside this
  // one.
  ++depth_;
  for (auto h : dead)
    if (h) h.destroy();
  --depth_;
}

void RoutineScheduler::runPass(Pass pass) {
  // Each pass gets its own number. A wait begun during pass 7 carries 7 and is not `earlier` until
  // pass 8, so seconds(0) cannot loop within one pass.
  ++phase_;
  const Clock& c = Engine::current().clock();
  ++depth_;
  // Indexed, with the size read again each time, because a resumed routine may start others and
  // grow the vector. The raised depth_ holds back compact() meanwhile.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    RoutineEntry* e = entries_[i].get();
    if (e->finished) continue;
    const WaitState& w = e->wait;
    bool due = false;
    bool earlier = w.beganPhase < phase_;
    switch (pass) {
      case Pass::Fixed: due = w.kind == WaitKind::FixedStep && earlier; break;
      case Pass::EndOfFrame: due = w.kind == WaitKind::EndOfFrame && earlier; break;
      case Pass::Frame:
        switch (w.kind) {
          // Compares frames rather than passes: a wait begun in frame 5, in whichever pass, is due
          // in the frame pass of frame 6.
          case WaitKind::NextFrame: due = w.beganFrame < c.frameCount; break;
          // The small tolerance keeps clock rounding from costing an extra frame.
          case WaitKind::Seconds: due = earlier && c.time >= w.resumeAt - 1e-9; break;
          case WaitKind::RealSeconds: due = earlier && c.unscaledTime >= w.resumeAt - 1e-9; break;
          // An empty condition counts as met. The condition runs user code that may stop this
          // routine, hence the second check of `finished` before resuming.
          case WaitKind::Until: due = earlier && (!w.cond || w.cond()); break;
          default: break;
        }
        break;
    }
    if (due && !e->finished) resume(e);
  }
  --depth_;
  if (depth_ == 0 && dirty_) compact();
}

void RoutineScheduler::resumeFixedStep() { runPass(Pass::Fixed); }
void RoutineScheduler::resumeFrame() { runPass(Pass::Frame); }
void RoutineScheduler::resumeEndOfFrame() { runPass(Pass::EndOfFrame); }

}  // namespace engine
