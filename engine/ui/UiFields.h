#pragma once
// Field-table codecs of the UI's own value types.
//   Sprite      the name of an icon ("coin", "roundedRect", "circle"), of a Sprite or UiTexture
//               registered in Resources, or null for none (plain colour).
//   ColorBlock  {"normalColor": …, "highlightedColor": …, "pressedColor": …, "disabledColor": …,
//               "colorMultiplier": n, "fadeDuration": s}; members left out keep their value.
//   RectOffset  {"left": n, "right": n, "top": n, "bottom": n}; members left out keep their value.
//   Rect        [x, y, width, height] (shown only).
#include "engine/core/Fields.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTexture.h"

namespace engine {

// The sprite registered (or drawn) under `name`; false when there is none.
bool findSprite(std::string_view name, Sprite& out);

template <>
struct FieldCodec<Sprite> {
  static nlohmann::json write(const Sprite& s);
  static bool read(const nlohmann::json& v, Sprite& out, FieldReadContext& ctx);
};

template <>
struct FieldCodec<ColorBlock> {
  static nlohmann::json write(const ColorBlock& c);
  static bool read(const nlohmann::json& v, ColorBlock& out, FieldReadContext& ctx);
};

template <>
struct FieldCodec<RectOffset> {
  static nlohmann::json write(const RectOffset& r);
  static bool read(const nlohmann::json& v, RectOffset& out, FieldReadContext& ctx);
};

template <>
struct FieldCodec<Rect> {
  static nlohmann::json write(const Rect& r) { return FieldCodec<Vec4>::write(Vec4(r.x, r.y, r.width, r.height)); }
  static bool read(const nlohmann::json& v, Rect& out, FieldReadContext& ctx) {
    Vec4 r;
    if (!FieldCodec<Vec4>::read(v, r, ctx)) return false;
    out = {r.x, r.y, r.z, r.w};
    return true;
  }
};

}  // namespace engine
