/*
 * Implements the runtime side of field tables: converting JSON values, reading and writing whole
 * components, and looking up component classes by name. makeComponentType fills a table once
 * through the class's describe function, and ComponentType then walks that table in toJson and
 * read. Codecs report a refusal by storing a text in the shared FieldReadContext and returning
 * false; read turns those texts into one error per field and carries on. References may instead be
 * handed to a loader that binds them later.
 */
#include "engine/core/Fields.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

namespace detail {

std::string jsonKind(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

bool readNumber(const nlohmann::json& v, double& out, FieldReadContext& ctx) {
  if (v.is_number()) {
    out = v.get<double>();
    // A JSON value built in code can hold an infinity; non-finite numbers are accepted only as the
    // three exact strings below. On this failure out has already been overwritten.
    if (!std::isfinite(out)) return ctx.fail("number out of range");
    return true;
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s == "Infinity") return out = std::numeric_limits<double>::infinity(), true;
    if (s == "-Infinity") return out = -std::numeric_limits<double>::infinity(), true;
    if (s == "NaN") return out = std::numeric_limits<double>::quiet_NaN(), true;
  }
  return ctx.fail("expected a number, got " + jsonKind(v));
}

// The counterpart of readNumber: the library would dump a non-finite number as null, which
// readNumber refuses.
nlohmann::json writeFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return v;
}

// A component is written as the path of its GameObject; the type of the reference field picks the
// component again on reading. Null gives an empty path.
std::string objectPath(const Object* object) {
  if (auto* go = dynamic_cast<const GameObject*>(object)) return go->path();
  if (auto* c = dynamic_cast<const Component*>(object)) return c->gameObject().path();
  return {};
}

// There is no return value, so a failed lookup shows only in ctx.error. The Ref codec still
// returns true then, which is why ComponentType::read checks the error text after a successful set
// as well.
void bindReference(const std::string& path, FieldReadContext::Bind bind, FieldReadContext& ctx) {
  if (ctx.deferReference) {
    ctx.deferReference(path, std::move(bind));
    return;
  }
  GameObject* target = SceneManager::get().findByPath(path);
  if (!target) {
    ctx.fail("no object at path '" + path + "'");
    return;
  }
  if (std::string error = bind(target); !error.empty()) ctx.fail("'" + path + "' " + error);
}

const ComponentType& makeComponentType(const char* name, void (*describe)(Fields&), Component* (*create)(GameObject&)) {
  // Lives as long as the process: component classes are static knowledge, not world state.
  auto* type = new ComponentType(name);
  // Fields keeps a reference to the type's own vector, so describe fills the table in place. A
  // null create leaves a class that data cannot create.
  Fields f(type->fields_);
  describe(f);
  type->create_ = create;
  return *type;
}

}  // namespace detail

// Assigns out only once the whole value has been accepted, so a refused color leaves it unchanged.
bool FieldCodec<Color>::read(const nlohmann::json& v, Color& out, FieldReadContext& ctx) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // Checking length and digits first means std::stoul below cannot throw. The cast is needed
    // because std::isxdigit is undefined for negative char values.
    bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
               std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex) return ctx.fail("expected \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    unsigned long n = std::stoul(s.substr(1), nullptr, 16);
    // Six digits get an opaque alpha: "#ff8000" becomes 0xff8000ff, giving red 1, green 128/255,
    // blue 0 and alpha 1.
    if (s.size() == 7) n = (n << 8) | 0xffu;
    out = Color(((n >> 24) & 0xff) / 255.f, ((n >> 16) & 0xff) / 255.f, ((n >> 8) & 0xff) / 255.f, (n & 0xff) / 255.f);
    return true;
  }
  if (v.is_array() && v.size() == 3) {
    Vec3 rgb;
    if (!detail::readFloats<Vec3, 3>(v, rgb, ctx)) return false;
    out = Color(rgb.x, rgb.y, rgb.z, 1.f);
    return true;
  }
  Vec4 rgba;
  if (!v.is_array() || v.size() != 4) return ctx.fail("expected [r, g, b], [r, g, b, a] or \"#rrggbb\", got " + detail::jsonKind(v));
  if (!detail::readFloats<Vec4, 4>(v, rgba, ctx)) return false;
  out = Color::fromVec4(rgba);
  return true;
}

Fields& Fields::add(const char* name, const char* unit, std::function<nlohmann::json(const Component&)> get,
                    std::function<bool(Component&, const nlohmann::json&, FieldReadContext&)> set) {
  FieldInfo info{name, unit ? unit : "", std::move(get), std::move(set), {}};
  // A derived class may list a base's field again (to make it authored or change its unit).
  for (FieldInfo& existing : out_)
    if (existing.name == info.name) {
      // Replaced in place, so the field keeps its base class position in the table and in error
      // lists.
      existing = std::move(info);
      return *this;
    }
  out_.push_back(std::move(info));
  return *this;
}

const FieldInfo* ComponentType::field(std::string_view name) const {
  for (const FieldInfo& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

// With a null component only globals are written. Globals have no setter, so authoredOnly leaves
// them out.
nlohmann::json ComponentType::toJson(const Component* component, bool authoredOnly) const {
  nlohmann::json out = nlohmann::json::object();
  for (const FieldInfo& f : fields_) {
    if (authoredOnly && !f.authored()) continue;
    if (f.global())
      out[f.name] = f.getGlobal();
    else if (component)
      out[f.name] = f.get(*component);
  }
  return out;
}

// Applies each member on its own, so fields accepted before or after a refused one stay changed. A
// caller that needs all or nothing must restore the component itself.
bool ComponentType::read(Component& component, const nlohmann::json& object, FieldReadContext& ctx,
                         std::vector<std::string>& errors) const {
  if (!object.is_object()) {
    errors.push_back("expected an object of fields, got " + detail::jsonKind(object));
    return false;
  }
  bool ok = true;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const FieldInfo* f = field(it.key());
    std::string error;
    if (!f) {
      std::string names;
      for (const FieldInfo& known : fields_)
        if (known.authored()) names += (names.empty() ? "" : ", ") + known.name;
      error = "unknown field of " + name_ + " (fields: " + (names.empty() ? "none" : names) + ")";
    } else if (!f->authored()) {
      error = "is read-only";
    } else {
      // Cleared for each field, or an earlier refusal would be reported against this one.
      ctx.error.clear();
      ctx.component = &component;
      ctx.field = f->name;
      if (!f->set(component, it.value(), ctx)) error = ctx.error.empty() ? "refused" : ctx.error;
      else if (!ctx.error.empty()) error = ctx.error;  // a reference that failed to resolve at once
    }
    if (!error.empty()) {
      // Giving "heavy" to a floating-point field named mass yields "mass: expected a number, got a
      // string".
      errors.push_back(it.key() + ": " + error);
      ok = false;
    }
  }
  ctx.error.clear();
  // The context may outlive this call, so it must not keep pointing at the component or the field
  // name.
  ctx.component = nullptr;
  ctx.field = {};
  return ok;
}

namespace {
// Built on first use, so classes can register during static initialization. The transparent
// comparator lets find take a string_view without building a string.
std::map<std::string, const ComponentType*, std::less<>>& registry() {
  static std::map<std::string, const ComponentType*, std::less<>> types;
  return types;
}
}  // namespace

// Adding the same type again is harmless. When two types share a name, the first one stays
// registered and the clash is logged.
void ComponentRegistry::add(const ComponentType& type) {
  auto [it, inserted] = registry().emplace(type.name(), &type);
  if (!inserted && it->second != &type) log::error("Two component classes are named '{}'", type.name());
}

const ComponentType* ComponentRegistry::find(std::string_view name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second;
}

// The result is sorted by class name, following the map's order, not the order of registration.
std::vector<const ComponentType*> ComponentRegistry::all() {
  std::vector<const ComponentType*> out;
  for (auto& [name, type] : registry()) out.push_back(type);
  return out;
}

}  // namespace engine
