/*
 * Converts curves, colour gradients and float ranges to and from JSON. Each reader also accepts a
 * short constant form, builds its result in a local value and assigns the output only on success,
 * so a failed read leaves the caller's value as it was. Curve and gradient keys are range-checked
 * and then sorted, because evaluate() walks them in ascending time.
 */
#include "engine/render/Gradient.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/render/ObjectReader.h"

namespace engine {
namespace {

using nlohmann::json;

bool readKeyTime(const json& v, float& time, FieldReadContext& ctx) {
  if (!FieldCodec<float>::read(v, time, ctx)) return false;
  // Written as a negated range test so that NaN is rejected too; a NaN key would also break the
  // ordering the sort relies on.
  if (!(time >= 0.f && time <= 1.f)) return ctx.fail("time " + v.dump() + " is outside 0..1");
  return true;
}

template <typename Keys>
void sortKeys(Keys& keys) {
  // Stable, so keys with equal times keep their written order, which makes hard steps possible:
  // with [0.5, 0] before [0.5, 1], evaluate(0.5) gives 0 and later times start from 1.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

}  // namespace

json FieldCodec<Curve, void>::write(const Curve& v) {
  json a = json::array();
  for (const Curve::Key& k : v.keys) a.push_back({FieldCodec<float>::write(k.time), FieldCodec<float>::write(k.value)});
  return a;
}

bool FieldCodec<Curve, void>::read(const json& v, Curve& out, FieldReadContext& ctx) {
  if (v.is_number()) {
    float c;
    if (!FieldCodec<float>::read(v, c, ctx)) return false;
    out = Curve::constant(c);
    return true;
  }
  if (!v.is_array()) return ctx.fail("expected a number or [[time, value], …], got " + detail::jsonKind(v));
  Curve c;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& k = v[i];
    Curve::Key key{};
    if (!k.is_array() || k.size() != 2) return ctx.fail("[" + std::to_string(i) + "]: expected [time, value]");
    // The inner message is wrapped with the key's index, as in "[1]: time 1.5 is outside 0..1".
    if (!readKeyTime(k[0], key.time, ctx) || !FieldCodec<float>::read(k[1], key.value, ctx))
      return ctx.fail("[" + std::to_string(i) + "]: " + ctx.error);
    c.keys.push_back(key);
  }
  sortKeys(c.keys);
  out = std::move(c);
  return true;
}

json FieldCodec<Gradient, void>::write(const Gradient& v) {
  json a = json::array();
  for (const Gradient::Key& k : v.keys)
    a.push_back({{"time", FieldCodec<float>::write(k.time)}, {"color", FieldCodec<Color>::write(k.color)}});
  return a;
}

bool FieldCodec<Gradient, void>::read(const json& v, Gradient& out, FieldReadContext& ctx) {
  // A colour (a string, or an array of numbers) is a constant gradient.
  if (v.is_string() || (v.is_array() && !v.empty() && v[0].is_number())) {
    Color c;
    if (!FieldCodec<Color>::read(v, c, ctx)) return false;
    out = Gradient::constant(c);
    return true;
  }
  // An empty array gets this far, since the colour test needs a first element, and gives a
  // gradient without keys, which evaluates to white.
  if (!v.is_array()) return ctx.fail("expected a colour or [{\"time\", \"color\"}, …], got " + detail::jsonKind(v));
  Gradient g;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& k = v[i];
    Gradient::Key key{0.f, Colors::white};
    std::string where = "[" + std::to_string(i) + "]: ";
    if (!expectObject(k, ctx)) return ctx.fail(where + ctx.error);
    ObjectReader r(k, ctx);
    r.skip("time");
    // Has to come before k["time"], because operator[] on a const json requires the key to exist.
    if (!k.contains("time") || !k.contains("color")) return ctx.fail(where + "a key needs \"time\" and \"color\"");
    if (!readKeyTime(k["time"], key.time, ctx) || !r.optional("color", key.color) || !r.finish())
      return ctx.fail(where + ctx.error);
    g.keys.push_back(key);
  }
  sortKeys(g.keys);
  out = std::move(g);
  return true;
}

json FieldCodec<FloatRange, void>::write(const FloatRange& v) {
  // Equal ends collapse to the constant form: 2..2 is written as 2, while 1..3 is written as [1,
  // 3].
  if (v.min == v.max) return FieldCodec<float>::write(v.min);
  return {FieldCodec<float>::write(v.min), FieldCodec<float>::write(v.max)};
}

bool FieldCodec<FloatRange, void>::read(const json& v, FloatRange& out, FieldReadContext& ctx) {
  if (v.is_array()) {
    Vec2 range;
    if (!detail::readFloats<Vec2, 2>(v, range, ctx)) return ctx.fail("expected a number or [min, max]");
    // The ends may be given in either order: [5, 2] becomes min 2, max 5.
    out = FloatRange(std::min(range.x, range.y), std::max(range.x, range.y));
    return true;
  }
  float c;
  if (!v.is_number()) return ctx.fail("expected a number or [min, max], got " + detail::jsonKind(v));
  if (!FieldCodec<float>::read(v, c, ctx)) return false;
  out = FloatRange(c);
  return true;
}

}  // namespace engine
