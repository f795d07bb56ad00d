#pragma once
// Simple keyed curves over normalized time 0..1: a float curve and a colour gradient, both linear
// between keys and constant beyond the first and last.
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/FieldCodecDecl.h"

namespace engine {

struct Curve {
  struct Key {
    float time;  // 0..1
    float value;
  };
  std::vector<Key> keys;  // sorted by time; empty: constant 1

  Curve() = default;
  Curve(std::initializer_list<Key> k) : keys(k) {}
  static Curve constant(float v) { return Curve{{0.f, v}}; }
  static Curve linear(float from, float to) { return Curve{{0.f, from}, {1.f, to}}; }

  float evaluate(float t) const {
    if (keys.empty()) return 1.f;
    if (t <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i)
      if (t <= keys[i].time) {
        const Key &a = keys[i - 1], &b = keys[i];
        float span = b.time - a.time;
        return span > 0.f ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
      }
    return keys.back().value;
  }
};

struct Gradient {
  struct Key {
    float time;  // 0..1
    Color color;
  };
  std::vector<Key> keys;  // sorted by time; empty: white

  Gradient() = default;
  Gradient(std::initializer_list<Key> k) : keys(k) {}
  static Gradient constant(Color c) { return Gradient{{0.f, c}}; }
  static Gradient linear(Color from, Color to) { return Gradient{{0.f, from}, {1.f, to}}; }

  Color evaluate(float t) const {
    if (keys.empty()) return Colors::white;
    if (t <= keys.front().time) return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i)
      if (t <= keys[i].time) {
        const Key &a = keys[i - 1], &b = keys[i];
        float span = b.time - a.time;
        return span > 0.f ? Color::lerp(a.color, b.color, (t - a.time) / span) : b.color;
      }
    return keys.back().color;
  }
};

// A value picked uniformly between min and max (equal: a constant).
struct FloatRange {
  float min = 0;
  float max = 0;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
  float lerp(float t) const { return min + (max - min) * t; }
};

}  // namespace engine

// In data (defined in Gradient.cpp; key times in 0..1, sorted when read):
//   a curve       a number (constant) or [[time, value], …]
//   a gradient    a colour (constant) or [{"time": 0, "color": "#ffffff"}, …]
//   a range       a number (constant) or [min, max]
ENGINE_DECLARE_FIELD_CODEC(engine::Curve)
ENGINE_DECLARE_FIELD_CODEC(engine::Gradient)
ENGINE_DECLARE_FIELD_CODEC(engine::FloatRange)
