/*
 * Reads and adjusts the current engine's Clock through static calls; the clock is looked up on
 * each call, so no time state is kept here.
 */
#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"

namespace engine {

static Clock& clk() { return Engine::current().clock(); }

// Inside a fixed step this returns the fixed step, so the same movement code works in both kinds
// of update; time() switches in the same way.
float Time::deltaTime() { return clk().inFixedStep ? clk().fixedDeltaTime : clk().deltaTime; }
float Time::unscaledDeltaTime() { return clk().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return clk().fixedDeltaTime; }
// The floor of 0.0001 s keeps the step above zero.
void Time::setFixedDeltaTime(float s) { clk().fixedDeltaTime = std::max(0.0001f, s); }
double Time::time() { return clk().inFixedStep ? clk().fixedTime : clk().time; }
double Time::unscaledTime() { return clk().unscaledTime; }
double Time::fixedTime() { return clk().fixedTime; }
float Time::timeScale() { return clk().timeScale; }
void Time::setTimeScale(float scale) { clk().timeScale = std::max(0.f, scale); }
std::uint64_t Time::frameCount() { return clk().frameCount; }
int Time::targetFrameRate() { return clk().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { clk().targetFrameRate = fps; }
int Time::maxFixedStepsPerFrame() { return clk().maxFixedStepsPerFrame; }
// At least one step per frame stays allowed.
void Time::setMaxFixedStepsPerFrame(int n) { clk().maxFixedStepsPerFrame = std::max(1, n); }
float Time::maximumDeltaTime() { return clk().maximumDeltaTime; }
bool Time::inFixedTimeStep() { return clk().inFixedStep; }

}  // namespace engine
