#pragma once
// Routines: C++20 coroutines owned by a behaviour and resumed by the engine's frame loop.
//
//   Routine Blinker::blink() {
//     co_await seconds(0.5f);      // scaled time
//     co_await nextFrame();
//     co_await until([&] { return speed() < 0.9f; });
//     co_await otherRoutine();     // runs a nested routine to its end
//   }
//   startRoutine(blink());
//
// A started routine runs at once up to its first wait. It stops when its behaviour's object is
// deactivated or destroyed (not when the behaviour alone is disabled), or on stopRoutine.
//
// A routine is a coroutine function or member function: its parameters are copied into its frame
// and a member's object is the behaviour that owns the routine, so both live as long as it runs.
// A lambda with captures does not compile as a routine: called on the spot, as in
// `startRoutine([this, target]() -> Routine {...}())`, its captures die at the end of the statement
// while the routine runs on and reads them. Pass the state as parameters instead
// (`[](Door* self, Vec3 target) -> Routine {...}(this, target)`) or make it a member function.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

class Behaviour;
struct RoutineEntry;

enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, Seconds, RealSeconds, Until };

namespace detail {
// The closure of a lambda with captures: a non-empty class that cannot be default-constructed
// or assigned (engine objects, the owners of member routines, are not closures).
template <typename T>
inline constexpr bool capturingClosure = std::is_class_v<T> && !std::is_empty_v<T> &&
                                         !std::is_base_of_v<Object, T> && !std::is_copy_assignable_v<T> &&
                                         !std::is_default_constructible_v<T>;
}  // namespace detail

struct WaitState {
  WaitKind kind = WaitKind::None;
  double resumeAt = 0;           // Seconds / RealSeconds: the time to reach
  std::function<bool()> cond;    // Until
  std::uint64_t beganFrame = 0;  // frame count when the wait began
  std::uint64_t beganPhase = 0;  // scheduler phase when the wait began
};

class Routine {
 public:
  struct promise_type {
    RoutineEntry* entry = nullptr;
    std::coroutine_handle<> continuation;  // the awaiting parent routine, if nested
    promise_type() = default;
    // Sees the coroutine's parameters; for a lambda the first one is its closure.
    template <typename First, typename... Rest>
    explicit promise_type(First&, Rest&...) {
      static_assert(!detail::capturingClosure<std::remove_cvref_t<First>>,
                    "a routine cannot be a lambda with captures: the captures die with the call while the "
                    "routine runs on; pass them as parameters or use a member function (Routine.h)");
    }
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a routine from inside another runs it to its end first.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const noexcept {}

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Identifies a started routine; stopping a finished or unknown one does nothing.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// Awaitable waits.
struct WaitAwaiter {
  WaitState wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

WaitAwaiter nextFrame();
WaitAwaiter endOfFrame();
WaitAwaiter nextFixedStep();
WaitAwaiter seconds(float s);      // scaled time; frozen while the time scale is 0
WaitAwaiter realSeconds(float s);  // unscaled time
WaitAwaiter until(std::function<bool()> condition);

// One running routine in the scheduler.
struct RoutineEntry {
  std::uint64_t id = 0;
  Behaviour* owner = nullptr;
  Routine::Handle top;               // owned; destroyed when the routine ends or is stopped
  std::coroutine_handle<> leaf;      // the innermost coroutine awaiting, resumed next
  WaitState wait;
  bool finished = false;
};

}  // namespace engine
