#pragma once
// Screen-space particles for bursts of collected items: each particle pops out from the start point, then flies to
// the target with easing and shrinks as it lands. A callback runs as each particle arrives (e.g. to
// tick the counter up) and another when the last one of the emission has.
//
//   emitter->emit(12, *collectButton, *coinCounter, [&](int) { ++shown; }, [&] { done(); });
#include <functional>
#include <vector>

#include "engine/core/Tween.h"
#include "engine/ui/Graphic.h"

namespace engine {

class UiParticleEmitter final : public Graphic {
  ENGINE_COMPONENT(UiParticleEmitter)
 public:
  UiParticleEmitter();

  Sprite sprite;                    // default: a white disc
  Vec2 particleSize{72.f, 72.f};    // canvas units
  float burstRadius = 160.f;        // canvas units the particles spread to before flying
  float burstDuration = 0.3f;       // s
  float flyDuration = 0.55f;        // s
  float stagger = 0.04f;            // s between departures
  float endScale = 0.6f;            // size at arrival relative to the start
  Ease burstEase = Ease::OutCubic;
  Ease flyEase = Ease::InCubic;
  bool useUnscaledTime = true;      // keep playing while the game is paused

  using ArrivedFn = std::function<void(int index)>;
  // From and to are screen pixels (origin top-left).
  void emit(int count, Vec2 fromScreen, Vec2 toScreen, ArrivedFn onParticleArrived = {}, std::function<void()> onComplete = {});
  // From the centre of one rect to the centre of another.
  void emit(int count, RectTransform& from, RectTransform& to, ArrivedFn onParticleArrived = {},
            std::function<void()> onComplete = {});
  int aliveCount() const { return static_cast<int>(particles_.size()); }
  void clear();

  void populate(UiMesh& mesh) override;
  UiDrawState drawState() override;

  static void describe(Fields& f);

 protected:
  void update() override;

 private:
  struct Emission {
    int remaining = 0;
    ArrivedFn arrived;
    std::function<void()> complete;
  };
  struct Particle {
    Vec2 start, burst, end;  // local space of the emitter's rect
    float age = 0.f;         // s; negative while waiting for its departure
    float spin = 0.f;        // degrees at arrival
    int index = 0;
    std::size_t emission = 0;
  };
  float random01();
  std::vector<Particle> particles_;
  std::vector<Emission> emissions_;
  std::uint32_t rng_ = 0x9E3779B9u;
};

}  // namespace engine
