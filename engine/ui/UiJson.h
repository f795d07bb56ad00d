#pragma once
// JSON helpers for the inspectable fields of UI components (vectors and colours as arrays).
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine::uijson {
inline nlohmann::json vec(Vec2 v) { return nlohmann::json::array({v.x, v.y}); }
inline nlohmann::json color(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }
inline nlohmann::json rect(const Rect& r) { return nlohmann::json::array({r.x, r.y, r.width, r.height}); }
}  // namespace engine::uijson
