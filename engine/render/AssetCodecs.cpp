// Field codecs of meshes and materials: a registered asset by name, or a definition in the data that
// builds one.
//
// Mesh definitions (sizes in metres; every key but "shape" optional, defaults shown):
//   {"shape": "box",      "size": [1, 1, 1]}
//   {"shape": "sphere",   "radius": 0.5, "segments": 24, "rings": 16}
//   {"shape": "capsule",  "radius": 0.5, "height": 2, "segments": 24, "rings": 16}   along y, whole length
//   {"shape": "cylinder", "radius": 0.5, "radiusBottom": radius, "radiusTop": radius, "height": 1, "segments": 24}
//   {"shape": "cone",     "radius": 0.5, "height": 1, "segments": 24}                apex up
//   {"shape": "wedge"|"ramp", "size": [1, 1, 1]}                rising from y 0 at -z to size.y at +z
//   {"shape": "torus",    "majorRadius": 0.5, "minorRadius": 0.15, "majorSegments": 24, "minorSegments": 12}
//   {"shape": "plane"|"grid", "size": [10, 10], "cells": [1, 1]}                      xz plane facing +y
//   {"shape": "extrude",  "outline": [[x, y], …], "depth": 1}   polygon in xy extruded along z
//   {"shape": "profile",  "profile": [[z, y], …], "width": 1}   side profile in zy extruded along x
// and on every shape "color" (vertex colour, white) and "name". Terrain needs a height function: it
// is built in C++ and registered as an asset.
//
// Material objects (every key optional, defaults of Material):
//   {"name": "Paint", "base": "RegisteredMaterial" (copied, then the other keys apply),
//    "color": "#ff3030", "emission": [r, g, b], "texture": "TextureName", "textureScale": [1, 1],
//    "textureOffset": [0, 0], "transparent": false, "blend": "Alpha"|"Additive", "doubleSided": false,
//    "unlit": false, "receiveFog": true, "specular": 0, "shininess": 32,
//    "properties": {"_Glow": 0.5, "_Tint": [r, g, b, a]}}   other named shader properties
//
// A definition without "name" is named by its own text. Equal definitions share one asset, so a
// thousand boxes of one size draw one mesh; the asset's name reads back to it (written fields
// round-trip). Unknown keys and bad values are refused with the key named.
#include <map>
#include <mutex>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ObjectReader.h"
#include "engine/render/Meshes.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

using nlohmann::json;

std::shared_ptr<Mesh> buildMesh(const json& definition, FieldReadContext& ctx) {
  ObjectReader r(definition, ctx);
  r.skip("name");
  std::string shape;
  if (!definition.contains("shape")) return ctx.fail("a mesh definition needs \"shape\""), nullptr;
  if (!r.optional("shape", shape)) return nullptr;
  Color color = Colors::white;
  if (!r.optional("color", color)) return nullptr;

  std::shared_ptr<Mesh> mesh;
  bool ok = true;
  if (shape == "box" || shape == "wedge" || shape == "ramp") {
    Vec3 size(1.f);
    ok = r.positive("size", size);
    if (ok) mesh = shape == "box" ? Meshes::box(size, color) : Meshes::wedge(size, color);
  } else if (shape == "sphere" || shape == "capsule") {
    float radius = 0.5f, height = 2.f;
    int segments = 24, rings = 16;
    ok = r.positive("radius", radius) && r.count("segments", segments, 3) && r.count("rings", rings, 2);
    if (ok && shape == "capsule") ok = r.positive("height", height);
    if (ok)
      mesh = shape == "sphere" ? Meshes::sphere(radius, segments, rings, color)
                               : Meshes::capsule(radius, height, segments, rings, color);
  } else if (shape == "cylinder" || shape == "cone") {
    float radius = 0.5f, height = 1.f;
    int segments = 24;
    ok = r.positive("radius", radius) && r.positive("height", height) && r.count("segments", segments, 3);
    float bottom = radius, top = shape == "cone" ? 0.f : radius;
    if (ok && shape == "cylinder") ok = r.positive("radiusBottom", bottom) && r.positive("radiusTop", top);
    if (ok) mesh = Meshes::cylinder(bottom, top, height, segments, color);
  } else if (shape == "torus") {
    float major = 0.5f, minor = 0.15f;
    int majorSegments = 24, minorSegments = 12;
    ok = r.positive("majorRadius", major) && r.positive("minorRadius", minor) &&
         r.count("majorSegments", majorSegments, 3) && r.count("minorSegments", minorSegments, 3);
    if (ok) mesh = Meshes::torus(major, minor, majorSegments, minorSegments, color);
  } else if (shape == "plane" || shape == "grid") {
    Vec2 size(10.f);
    std::array<int, 2> cells{1, 1};
    ok = r.optional("size", size) && r.optional("cells", cells);
    if (ok && !(size.x > 0.f && size.y > 0.f && std::isfinite(size.x) && std::isfinite(size.y)))
      ok = ctx.fail("size: every size must be positive");
    const int most = ObjectReader::kMaxSegments;
    if (ok && (cells[0] < 1 || cells[1] < 1 || cells[0] > most || cells[1] > most))
      ok = ctx.fail("cells: must be in [1, " + std::to_string(ObjectReader::kMaxSegments) + "]");
    if (ok) mesh = Meshes::planeGrid(size.x, size.y, cells[0], cells[1], color);
  } else if (shape == "extrude" || shape == "profile") {
    bool profile = shape == "profile";
    const char* pointsKey = profile ? "profile" : "outline";
    const char* depthKey = profile ? "width" : "depth";
    std::vector<Vec2> points;
    float depth = 1.f;
    ok = r.optional(pointsKey, points) && r.positive(depthKey, depth);
    if (ok && points.size() < 3) ok = ctx.fail(std::string(pointsKey) + ": needs at least 3 points");
    if (ok && points.size() > 4096) ok = ctx.fail(std::string(pointsKey) + ": more than 4096 points");
    if (ok) mesh = profile ? Meshes::extrudeProfile(points, depth, color) : Meshes::extrude(points, depth, color);
  } else {
    return ctx.fail("unknown shape '" + shape +
                    "' (box, sphere, capsule, cylinder, cone, wedge, ramp, torus, plane, grid, extrude, profile)"),
           nullptr;
  }
  if (!ok || !r.finish()) return nullptr;
  return mesh;
}

// Writes the named shader properties of a material object: a number, [x, y, z, w] or a colour.
bool readProperties(const json& props, Material& m, FieldReadContext& ctx) {
  if (!props.is_object()) return ctx.fail("properties: expected an object, got " + detail::jsonKind(props));
  for (const auto& [key, value] : props.items()) {
    if (value.is_number()) {
      double d;
      if (!detail::readNumber(value, d, ctx)) return ctx.fail("properties." + key + ": " + ctx.error);
      m.setFloat(key, static_cast<float>(d));
      continue;
    }
    Color c;
    if (!FieldCodec<Color>::read(value, c, ctx))
      return ctx.fail("properties." + key + ": expected a number, [x, y, z, w] or a colour");
    m.setColor(key, c);
  }
  return true;
}

std::shared_ptr<Material> buildMaterial(const json& definition, FieldReadContext& ctx) {
  ObjectReader r(definition, ctx);
  auto m = std::make_shared<Material>();
  r.skip("name");
  std::string base;
  if (!r.optional("base", base)) return nullptr;
  if (!base.empty()) {
    auto from = Resources::load<Material>(base);
    if (!from) return ctx.fail("base: no material named '" + base + "'"), nullptr;
    *m = *from;
  }
  bool ok = r.optional("color", m->baseColor) && r.optional("emission", m->emissionColor) &&
            r.optional("texture", m->texture) && r.optional("textureScale", m->textureScale) &&
            r.optional("textureOffset", m->textureOffset) && r.optional("transparent", m->transparent) &&
            r.optional("blend", m->blend) && r.optional("doubleSided", m->doubleSided) &&
            r.optional("unlit", m->unlit) && r.optional("receiveFog", m->receiveFog) &&
            r.optional("specular", m->specular) && r.optional("shininess", m->shininess);
  r.skip("properties");
  if (ok && definition.contains("properties")) ok = readProperties(definition["properties"], *m, ctx);
  if (!ok || !r.finish()) return nullptr;
  return m;
}

// Assets built from definitions, by the name they were given. Holds the definition so that a name whose asset
// was freed builds it again.
template <typename T>
class DefinitionCache {
 public:
  using Build = std::shared_ptr<T> (*)(const json&, FieldReadContext&);
  explicit DefinitionCache(Build build) : build_(build) {}

  std::shared_ptr<T> fromDefinition(const json& definition, FieldReadContext& ctx) {
    auto named = definition.find("name");
    if (named != definition.end() && !named->is_string())
      return ctx.fail("name: expected a string, got " + detail::jsonKind(*named)), nullptr;
    std::string name = named != definition.end() ? named->get<std::string>() : definition.dump();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it != entries_.end() && it->second.definition == definition)
      if (auto alive = it->second.asset.lock()) return alive;
    auto asset = build_(definition, ctx);
    if (!asset) return nullptr;
    if (it != entries_.end() && it->second.definition != definition && !it->second.asset.expired())
      log::warn("'{}' is defined again with other values; later references by name get the new one", name);
    asset->name = name;
    entries_[name] = {definition, asset};
    return asset;
  }

  std::shared_ptr<T> byName(std::string_view name, FieldReadContext& ctx) {
    json definition;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(name);
      if (it == entries_.end()) return nullptr;
      if (auto alive = it->second.asset.lock()) return alive;
      definition = it->second.definition;
    }
    return fromDefinition(definition, ctx);
  }

 private:
  struct Entry {
    json definition;
    std::weak_ptr<T> asset;
  };
  Build build_;
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

template <typename T>
bool readAsset(const json& v, std::shared_ptr<T>& out, FieldReadContext& ctx, DefinitionCache<T>& cache,
               const char* kind) {
  if (v.is_null()) {
    out = nullptr;
    return true;
  }
  std::shared_ptr<T> asset;
  if (v.is_object()) {
    asset = cache.fromDefinition(v, ctx);
    if (!asset) return false;
  } else if (v.is_string()) {
    const std::string& name = v.get_ref<const std::string&>();
    asset = Resources::load<T>(name);
    if (!asset) asset = cache.byName(name, ctx);
    // An unnamed definition's name is its own text.
    if (!asset && !name.empty() && name.front() == '{') {
      json definition = json::parse(name, nullptr, false);
      if (definition.is_object() && !(asset = cache.fromDefinition(definition, ctx))) return false;
    }
    if (!asset) return ctx.fail(std::string("no ") + kind + " named '" + name + "'");
  } else {
    return ctx.fail(std::string("expected a ") + kind + " name, a " + kind + " object or null, got " +
                    detail::jsonKind(v));
  }
  out = std::move(asset);
  return true;
}

DefinitionCache<Mesh>& meshes() {
  static DefinitionCache<Mesh> cache(&buildMesh);
  return cache;
}
DefinitionCache<Material>& materials() {
  static DefinitionCache<Material> cache(&buildMaterial);
  return cache;
}

}  // namespace

json FieldCodec<std::shared_ptr<Mesh>, void>::write(const std::shared_ptr<Mesh>& v) {
  return v ? json(v->name) : json(nullptr);
}
bool FieldCodec<std::shared_ptr<Mesh>, void>::read(const json& v, std::shared_ptr<Mesh>& out, FieldReadContext& ctx) {
  return readAsset(v, out, ctx, meshes(), "mesh");
}

json FieldCodec<std::shared_ptr<Material>, void>::write(const std::shared_ptr<Material>& v) {
  return v ? json(v->name) : json(nullptr);
}
bool FieldCodec<std::shared_ptr<Material>, void>::read(const json& v, std::shared_ptr<Material>& out,
                                                       FieldReadContext& ctx) {
  return readAsset(v, out, ctx, materials(), "material");
}

}  // namespace engine
