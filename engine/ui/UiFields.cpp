/*
 * Converts the UI's value types to and from JSON for the field tables. Structs are read member by
 * member into a copy, which replaces the target only when the whole object was accepted; sprites
 * travel as names that findSprite resolves. A refused value yields false and a message in the read
 * context, with the member's name put in front for structs.
 */
#include "engine/ui/UiFields.h"

#include "engine/core/Resources.h"
#include "engine/ui/Icons.h"

namespace engine {

namespace {

// Reads the members of a JSON object onto named slots; a member without a slot is refused.
template <typename Slots>
bool readMembers(const nlohmann::json& v, FieldReadContext& ctx, Slots slots) {
  if (!v.is_object()) return ctx.fail("expected an object, got " + detail::jsonKind(v));
  for (const auto& [key, value] : v.items()) {
    bool known = false;
    // slots returns false only when the codec of the matching member refused the value, so
    // ctx.error already holds the reason. The new text is composed before fail is called, which
    // keeps that reason.
    if (!slots(key, value, known)) return ctx.fail(key + ": " + ctx.error);
    if (!known) return ctx.fail("unknown member '" + key + "'");
  }
  return true;
}

// Reads value into target if key is this slot's name. A mismatch also returns true, so that slots
// can be chained with &&: for "fadeDuration" the first five slots of a ColorBlock pass and the
// sixth reads. Only known tells a match from a key that nobody took.
template <typename T>
bool slot(const char* name, T& target, const std::string& key, const nlohmann::json& value, bool& known,
          FieldReadContext& ctx) {
  if (key != name) return true;
  known = true;
  return FieldCodec<T>::read(value, target, ctx);
}

}  // namespace

// The first match wins: an icon hides a Sprite resource of the same name, which in turn hides a
// UiTexture.
bool findSprite(std::string_view name, Sprite& out) {
  if (Icons::find(name, out)) return true;
  if (auto s = Resources::load<Sprite>(name)) {
    out = *s;
    // Without a name FieldCodec<Sprite>::write could not refer to the sprite, so it takes the one
    // it was found under.
    if (out.name.empty()) out.name = name;
    return true;
  }
  if (auto t = Resources::load<UiTexture>(name)) {
    out = Sprite::of(std::move(t));
    out.name = name;
    return true;
  }
  return false;
}

// The object form for an unnamed sprite is one-way: read accepts only a string or null.
nlohmann::json FieldCodec<Sprite>::write(const Sprite& s) {
  if (!s) return nullptr;
  if (!s.name.empty()) return s.name;
  // Made at run time (a thumbnail): shown, but data cannot name it.
  return {{"unnamed", FieldCodec<Vec2>::write(s.size)}};
}

bool FieldCodec<Sprite>::read(const nlohmann::json& v, Sprite& out, FieldReadContext& ctx) {
  if (v.is_null()) {
    out = Sprite{};
    return true;
  }
  if (!v.is_string()) return ctx.fail("expected a sprite name or null, got " + detail::jsonKind(v));
  if (!findSprite(v.get_ref<const std::string&>(), out))
    return ctx.fail("no icon, sprite or UI texture named '" + v.get<std::string>() + "'");
  return true;
}

nlohmann::json FieldCodec<ColorBlock>::write(const ColorBlock& c) {
  return {{"normalColor", FieldCodec<Color>::write(c.normalColor)},
          {"highlightedColor", FieldCodec<Color>::write(c.highlightedColor)},
          {"pressedColor", FieldCodec<Color>::write(c.pressedColor)},
          {"disabledColor", FieldCodec<Color>::write(c.disabledColor)},
          {"colorMultiplier", detail::writeFloat(c.colorMultiplier)},
          {"fadeDuration", detail::writeFloat(c.fadeDuration)}};
}

bool FieldCodec<ColorBlock>::read(const nlohmann::json& v, ColorBlock& out, FieldReadContext& ctx) {
  // Work on a copy of the current value. If "normalColor" is fine but "fadeDuration" is refused,
  // out keeps its old colour too.
  ColorBlock c = out;
  bool ok = readMembers(v, ctx, [&](const std::string& k, const nlohmann::json& x, bool& known) {
    return slot("normalColor", c.normalColor, k, x, known, ctx) &&
           slot("highlightedColor", c.highlightedColor, k, x, known, ctx) &&
           slot("pressedColor", c.pressedColor, k, x, known, ctx) &&
           slot("disabledColor", c.disabledColor, k, x, known, ctx) &&
           slot("colorMultiplier", c.colorMultiplier, k, x, known, ctx) &&
           slot("fadeDuration", c.fadeDuration, k, x, known, ctx);
  });
  if (ok) out = c;
  return ok;
}

nlohmann::json FieldCodec<RectOffset>::write(const RectOffset& r) {
  return {{"left", detail::writeFloat(r.left)},
          {"right", detail::writeFloat(r.right)},
          {"top", detail::writeFloat(r.top)},
          {"bottom", detail::writeFloat(r.bottom)}};
}

bool FieldCodec<RectOffset>::read(const nlohmann::json& v, RectOffset& out, FieldReadContext& ctx) {
  // Starting from the current value, {"left": 8} applied to an offset of 4 on each side gives left
  // 8 and leaves the others at 4.
  RectOffset r = out;
  bool ok = readMembers(v, ctx, [&](const std::string& k, const nlohmann::json& x, bool& known) {
    return slot("left", r.left, k, x, known, ctx) && slot("right", r.right, k, x, known, ctx) &&
           slot("top", r.top, k, x, known, ctx) && slot("bottom", r.bottom, k, x, known, ctx);
  });
  if (ok) out = r;
  return ok;
}

}  // namespace engine
