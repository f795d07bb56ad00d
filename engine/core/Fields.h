#pragma once
// Field tables. Every component class lists its authored and observable fields once, in a static
// describe declared in its class and defined in its .cpp, after its base's:
//
//   void Rigidbody::describe(Fields& f) {
//     Component::describe(f);
//     f.property("mass", &Rigidbody::mass, &Rigidbody::setMass, "kg");
//     f.field("drag", &Rigidbody::drag_, "1/s");
//     f.observe("velocity", &Rigidbody::velocity, "m/s");
//   }
// From the table come the automation `get`, reading and writing
// components as JSON (scenes and templates as data) and per-instance overrides of templates.
//   field     a data member: read from data, written to JSON;
//   property  a getter and a setter;
//   observe   a getter only: shown by `get`, refused in data;
//   computed  lambdas over the component, for values that are not a plain member or accessor;
//   global    a process-wide static of the class, readable by `get` without an instance.
// A type is supported when FieldCodec<T> exists: numbers, bool, strings, enumerations with a name
// table (Enums.h), Vec2/3/4, Quat, Color, Ref<T> (a path within the scene or template), vectors and
// arrays of those; other folders add their own (assets by name).
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Enums.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Resources.h"

namespace engine {

// What reading a field from data may need besides the value.
struct FieldReadContext {
  // Binds a reference to the object at `path`. The scene and template loader resolves paths after the
  // whole hierarchy exists; without one, paths resolve at once against the loaded scenes. `bind`
  // answers an error text, empty when the object fits.
  using Bind = std::function<std::string(GameObject* target)>;
  std::function<void(const std::string& path, Bind bind)> deferReference;
  std::string error;  // set by a codec that refuses a value
  // The component and field being read (set by ComponentType::read), for loaders that report or
  // track deferred references.
  Component* component = nullptr;
  std::string_view field;

  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }
};

template <typename T, typename Enable = void>
struct FieldCodec;  // static nlohmann::json write(const T&); static bool read(const json&, T&, FieldReadContext&)

template <typename T, typename = void>
struct HasFieldCodec : std::false_type {};
template <typename T>
struct HasFieldCodec<T, std::void_t<decltype(FieldCodec<T>::write(std::declval<const T&>()))>> : std::true_type {};

namespace detail {
std::string jsonKind(const nlohmann::json& v);
bool readNumber(const nlohmann::json& v, double& out, FieldReadContext& ctx);
nlohmann::json writeFloat(double v);
template <typename V, int N>
bool readFloats(const nlohmann::json& v, V& out, FieldReadContext& ctx) {
  if (!v.is_array() || v.size() != static_cast<std::size_t>(N))
    return ctx.fail("expected an array of " + std::to_string(N) + " numbers, got " + jsonKind(v));
  for (int i = 0; i < N; ++i) {
    double d;
    if (!readNumber(v[i], d, ctx)) return false;
    out[i] = static_cast<float>(d);
  }
  return true;
}
// Resolves now against the loaded scenes (no loader) or defers to the loader.
void bindReference(const std::string& path, FieldReadContext::Bind bind, FieldReadContext& ctx);
std::string objectPath(const Object* object);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static nlohmann::json write(bool v) { return v; }
  static bool read(const nlohmann::json& v, bool& out, FieldReadContext& ctx) {
    if (!v.is_boolean()) return ctx.fail("expected true or false, got " + detail::jsonKind(v));
    out = v.get<bool>();
    return true;
  }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static nlohmann::json write(T v) { return v; }
  static bool read(const nlohmann::json& v, T& out, FieldReadContext& ctx) {
    using L = std::numeric_limits<T>;
    // Whole JSON numbers are checked as integers: through a double, 64-bit values would round.
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(L::max())) return out = static_cast<T>(u), true;
    } else if (v.is_number_integer()) {
      auto i = v.get<std::int64_t>();
      bool fits = L::is_signed ? i >= static_cast<std::int64_t>(L::lowest()) && i <= static_cast<std::int64_t>(L::max())
                               : i >= 0 && static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(L::max());
      if (fits) return out = static_cast<T>(i), true;
    } else {
      double d;
      if (!detail::readNumber(v, d, ctx)) return false;
      if (d != std::floor(d)) return ctx.fail("expected a whole number, got " + v.dump());
      // max() + 1 is a power of two, exact as a double, where max() itself may round up.
      if (d >= static_cast<double>(L::lowest()) && d < static_cast<double>(L::max()) + 1.0)
        return out = static_cast<T>(d), true;
    }
    return ctx.fail(v.dump() + " is out of range [" + std::to_string(L::lowest()) + ", " + std::to_string(L::max()) + "]");
  }
};

// Non-finite values read and write as "Infinity", "-Infinity" and "NaN" (JSON has no such numbers).
template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static nlohmann::json write(T v) { return detail::writeFloat(v); }
  static bool read(const nlohmann::json& v, T& out, FieldReadContext& ctx) {
    double d;
    if (!detail::readNumber(v, d, ctx)) return false;
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
      return ctx.fail(v.dump() + " is out of range for this field");
    out = static_cast<T>(d);
    return true;
  }
};

template <>
struct FieldCodec<std::string> {
  static nlohmann::json write(const std::string& v) { return v; }
  static bool read(const nlohmann::json& v, std::string& out, FieldReadContext& ctx) {
    if (!v.is_string()) return ctx.fail("expected a string, got " + detail::jsonKind(v));
    out = v.get<std::string>();
    return true;
  }
};

template <typename E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E> && HasEnumNames<E>::value>> {
  static nlohmann::json write(E v) {
    std::string_view name = enumName(v);
    if (name.empty()) return static_cast<long long>(v);
    return std::string(name);
  }
  static bool read(const nlohmann::json& v, E& out, FieldReadContext& ctx) {
    using U = std::underlying_type_t<E>;
    if (v.is_number_integer()) {
      // Range first: a number that only fits after truncation is not that value.
      U number{};
      FieldReadContext probe;
      if (FieldCodec<U>::read(v, number, probe))
        if (auto e = enumFromInt<E>(number)) {
          out = *e;
          return true;
        }
    } else if (v.is_string() && parseEnum(v.get_ref<const std::string&>(), out)) {
      return true;
    }
    std::string names;
    for (const auto& [value, name] : EnumNames<E>::entries) names += (names.empty() ? "" : ", ") + std::string(name);
    return ctx.fail("expected one of " + names + ", got " + v.dump());
  }
};

template <>
struct FieldCodec<Vec2> {
  static nlohmann::json write(const Vec2& v) { return {detail::writeFloat(v.x), detail::writeFloat(v.y)}; }
  static bool read(const nlohmann::json& v, Vec2& out, FieldReadContext& ctx) { return detail::readFloats<Vec2, 2>(v, out, ctx); }
};
template <>
struct FieldCodec<Vec3> {
  static nlohmann::json write(const Vec3& v) {
    return {detail::writeFloat(v.x), detail::writeFloat(v.y), detail::writeFloat(v.z)};
  }
  static bool read(const nlohmann::json& v, Vec3& out, FieldReadContext& ctx) { return detail::readFloats<Vec3, 3>(v, out, ctx); }
};
template <>
struct FieldCodec<Vec4> {
  static nlohmann::json write(const Vec4& v) {
    return {detail::writeFloat(v.x), detail::writeFloat(v.y), detail::writeFloat(v.z), detail::writeFloat(v.w)};
  }
  static bool read(const nlohmann::json& v, Vec4& out, FieldReadContext& ctx) { return detail::readFloats<Vec4, 4>(v, out, ctx); }
};
// [x, y, z, w].
template <>
struct FieldCodec<Quat> {
  static nlohmann::json write(const Quat& q) { return FieldCodec<Vec4>::write(Vec4(q.x, q.y, q.z, q.w)); }
  static bool read(const nlohmann::json& v, Quat& out, FieldReadContext& ctx) {
    Vec4 q;
    if (!detail::readFloats<Vec4, 4>(v, q, ctx)) return false;
    float len = glm::length(q);
    if (!std::isfinite(len) || len < 1e-6f) return ctx.fail("expected a rotation [x, y, z, w] of non-zero length, got " + v.dump());
    out = glm::normalize(Quat(q.w, q.x, q.y, q.z));
    return true;
  }
};
// [r, g, b, a] in 0..1; data may also give [r, g, b] or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  static nlohmann::json write(const Color& c) { return FieldCodec<Vec4>::write(c.toVec4()); }
  static bool read(const nlohmann::json& v, Color& out, FieldReadContext& ctx);
};

// A path (full from its root when written; within the scene or template when read), or null.
template <typename T>
struct FieldCodec<Ref<T>> {
  static nlohmann::json write(const Ref<T>& r) {
    T* p = r.get();
    return p ? nlohmann::json(detail::objectPath(p)) : nlohmann::json(nullptr);
  }
  static bool read(const nlohmann::json& v, Ref<T>& out, FieldReadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return true;
    }
    if (!v.is_string()) return ctx.fail("expected a path or null, got " + detail::jsonKind(v));
    Ref<T>* slot = &out;
    detail::bindReference(v.get<std::string>(), [slot](GameObject* go) -> std::string {
      if constexpr (std::is_same_v<T, GameObject>) {
        *slot = go;
      } else {
        T* c = go->getComponent<T>();
        if (!c) return "has no " + std::string(T::kTypeName);
        *slot = c;
      }
      return {};
    }, ctx);
    return true;
  }
};

// Shared assets (meshes, materials, clips) by the name they are registered under in Resources.
template <typename T, typename = void>
struct IsNamedAsset : std::false_type {};
template <typename T>
struct IsNamedAsset<T, std::void_t<decltype(std::declval<const T&>().name)>> : std::true_type {};
template <typename T>
struct IsNamedAsset<T, std::void_t<decltype(std::declval<const T&>().name())>> : std::true_type {};

template <typename T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<IsNamedAsset<T>::value>> {
  static std::string nameOf(const T& asset) {
    if constexpr (std::is_member_function_pointer_v<decltype(&T::name)>)
      return std::string(asset.name());
    else
      return asset.name;
  }
  static nlohmann::json write(const std::shared_ptr<T>& v) { return v ? nlohmann::json(nameOf(*v)) : nlohmann::json(nullptr); }
  static bool read(const nlohmann::json& v, std::shared_ptr<T>& out, FieldReadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return true;
    }
    if (!v.is_string()) return ctx.fail("expected an asset name or null, got " + detail::jsonKind(v));
    auto asset = Resources::load<T>(v.get_ref<const std::string&>());
    if (!asset) return ctx.fail("no asset named '" + v.get<std::string>() + "'");
    out = std::move(asset);
    return true;
  }
};

template <typename T>
struct FieldCodec<std::vector<T>> {
  static nlohmann::json write(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const T& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
  static bool read(const nlohmann::json& v, std::vector<T>& out, FieldReadContext& ctx) {
    if (!v.is_array()) return ctx.fail("expected an array, got " + detail::jsonKind(v));
    out.resize(v.size());  // stable element addresses while references bind
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!FieldCodec<T>::read(v[i], out[i], ctx)) return ctx.fail("[" + std::to_string(i) + "]: " + ctx.error);
    return true;
  }
};

template <typename T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
  static nlohmann::json write(const std::array<T, N>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const T& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
  static bool read(const nlohmann::json& v, std::array<T, N>& out, FieldReadContext& ctx) {
    if (!v.is_array() || v.size() != N)
      return ctx.fail("expected an array of " + std::to_string(N) + ", got " + detail::jsonKind(v));
    for (std::size_t i = 0; i < N; ++i)
      if (!FieldCodec<T>::read(v[i], out[i], ctx)) return ctx.fail("[" + std::to_string(i) + "]: " + ctx.error);
    return true;
  }
};

// Types that hold references bind them in place, later, by address: they are read into the field
// itself, never through a copy.
template <typename T>
struct ContainsRef : std::false_type {};
template <typename T>
struct ContainsRef<Ref<T>> : std::true_type {};
template <typename T>
struct ContainsRef<std::vector<T>> : ContainsRef<T> {};
template <typename T, std::size_t N>
struct ContainsRef<std::array<T, N>> : ContainsRef<T> {};

// Values known to hold no reference, read through a copy so that a refused value leaves the field as
// it was. Anything else (a codec of another folder may bind references inside it) reads in place.
template <typename T, typename = void>
struct ReadThroughCopy
    : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4> ||
                         std::is_same_v<T, Quat> || std::is_same_v<T, Color>> {};
template <typename T>
struct ReadThroughCopy<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct ReadThroughCopy<std::vector<T>> : ReadThroughCopy<T> {};
template <typename T, std::size_t N>
struct ReadThroughCopy<std::array<T, N>> : ReadThroughCopy<T> {};

struct FieldInfo {
  std::string name;
  std::string unit;  // "m", "s", "deg", "m/s", "kg", … or empty
  // Reads the value from a component (null for globals).
  std::function<nlohmann::json(const Component&)> get;
  // Writes a value from data; null for observed fields.
  std::function<bool(Component&, const nlohmann::json&, FieldReadContext&)> set;
  std::function<nlohmann::json()> getGlobal;  // globals only
  bool authored() const { return static_cast<bool>(set); }
  bool global() const { return static_cast<bool>(getGlobal); }
};

class Fields {
 public:
  explicit Fields(std::vector<FieldInfo>& out) : out_(out) {}

  template <typename T, typename C>
  Fields& field(const char* name, T C::*member, const char* unit = "") {
    static_assert(HasFieldCodec<T>::value, "no FieldCodec for this field's type");
    return add(name, unit,
               [member](const Component& c) { return FieldCodec<T>::write(static_cast<const C&>(c).*member); },
               [member](Component& c, const nlohmann::json& v, FieldReadContext& ctx) {
                 T& slot = static_cast<C&>(c).*member;
                 if constexpr (ReadThroughCopy<T>::value) {
                   // A refused value leaves the field as it was, not half-read.
                   T value = slot;
                   if (!FieldCodec<T>::read(v, value, ctx)) return false;
                   slot = std::move(value);
                   return true;
                 } else {
                   return FieldCodec<T>::read(v, slot, ctx);
                 }
               });
  }

  template <typename C, typename Getter, typename Setter>
  Fields& property(const char* name, Getter getter, Setter setter, const char* unit = "") {
    using T = std::decay_t<std::invoke_result_t<Getter, const C&>>;
    static_assert(HasFieldCodec<T>::value, "no FieldCodec for this property's type");
    static_assert(!ContainsRef<T>::value, "references are fields (Ref<T> members), not properties");
    return add(name, unit,
               [getter](const Component& c) { return FieldCodec<T>::write(std::invoke(getter, static_cast<const C&>(c))); },
               [getter, setter](Component& c, const nlohmann::json& v, FieldReadContext& ctx) {
                 T value = std::invoke(getter, static_cast<const C&>(c));
                 if (!FieldCodec<T>::read(v, value, ctx)) return false;
                 std::invoke(setter, static_cast<C&>(c), value);
                 return true;
               });
  }
  // Member-function pointers name their class; lambdas give it explicitly: property<Foo>(…).
  template <typename C, typename R, typename S>
  Fields& property(const char* name, R (C::*getter)() const, S setter, const char* unit = "") {
    return property<C, R (C::*)() const, S>(name, getter, setter, unit);
  }

  template <typename C, typename Getter>
  Fields& observe(const char* name, Getter getter, const char* unit = "") {
    using T = std::decay_t<std::invoke_result_t<Getter, const C&>>;
    return add(name, unit, [getter](const Component& c) { return encode<T>(std::invoke(getter, static_cast<const C&>(c))); }, {});
  }
  template <typename C, typename R>
  Fields& observe(const char* name, R (C::*getter)() const, const char* unit = "") {
    return observe<C, R (C::*)() const>(name, getter, unit);
  }
  template <typename T, typename C>
  Fields& observe(const char* name, T C::*member, const char* unit = "") {
    return add(name, unit, [member](const Component& c) { return encode<T>(static_cast<const C&>(c).*member); }, {});
  }

  // Lambdas over the component: get(const C&) -> json or a codec type; set(C&, const json&,
  // FieldReadContext&) -> bool, or nullptr for an observed value.
  template <typename C, typename Get, typename Set = std::nullptr_t>
  Fields& computed(const char* name, Get get, Set set = nullptr, const char* unit = "") {
    using T = std::decay_t<std::invoke_result_t<Get, const C&>>;
    std::function<bool(Component&, const nlohmann::json&, FieldReadContext&)> setter;
    if constexpr (!std::is_same_v<Set, std::nullptr_t>)
      setter = [set](Component& c, const nlohmann::json& v, FieldReadContext& ctx) { return set(static_cast<C&>(c), v, ctx); };
    return add(name, unit, [get](const Component& c) { return encode<T>(get(static_cast<const C&>(c))); }, std::move(setter));
  }

  template <typename T>
  Fields& global(const char* name, T* variable, const char* unit = "") {
    FieldInfo info;
    info.name = name;
    info.unit = unit ? unit : "";
    info.getGlobal = [variable] { return encode<T>(*variable); };
    out_.push_back(std::move(info));
    return *this;
  }

 private:
  template <typename T>
  static nlohmann::json encode(const T& v) {
    if constexpr (std::is_same_v<T, nlohmann::json>)
      return v;
    else
      return FieldCodec<T>::write(v);
  }

  Fields& add(const char* name, const char* unit, std::function<nlohmann::json(const Component&)> get,
              std::function<bool(Component&, const nlohmann::json&, FieldReadContext&)> set);
  std::vector<FieldInfo>& out_;
};

// The field table and factory of one component class, built once on first use.
class ComponentType {
 public:
  explicit ComponentType(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  const FieldInfo* field(std::string_view name) const;
  // Adds a component of this class to `object`; nullptr for classes that data cannot create.
  Component* create(GameObject& object) const { return create_ ? create_(object) : nullptr; }
  bool creatable() const { return static_cast<bool>(create_); }

  // Every field's value (observed ones too unless authoredOnly), globals included.
  nlohmann::json toJson(const Component* component, bool authoredOnly = false) const;
  // Applies the members of `object` (a JSON object of field values). Each refused field adds
  // "field: reason" to `errors` and the others still apply. False when any was refused.
  bool read(Component& component, const nlohmann::json& object, FieldReadContext& ctx,
            std::vector<std::string>& errors) const;

  template <typename T>
  static const ComponentType& of() {
    return componentTypeOf<T>();
  }

 private:
  friend const ComponentType& detail::makeComponentType(const char*, void (*)(Fields&), Component* (*)(GameObject&));
  std::string name_;
  std::vector<FieldInfo> fields_;
  Component* (*create_)(GameObject&) = nullptr;
};

// Component classes by name, for data that names them. Each library registers its own classes
// (registerCoreComponents(), …); the game registers its classes beside its scenes.
class ComponentRegistry {
 public:
  template <typename T>
  static void add() {
    add(componentTypeOf<T>());
  }
  static void add(const ComponentType& type);
  static const ComponentType* find(std::string_view name);
  static std::vector<const ComponentType*> all();
};


}  // namespace engine
