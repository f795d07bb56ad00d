// Small process-wide services: random numbers, layers, screen, statics inspection, resources.
#include <array>
#include <map>
#include <random>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"

namespace engine {

// ---- Random
static std::mt19937_64& rng() {
  static std::mt19937_64 r(12345);
  return r;
}
void Random::seed(std::uint64_t s) { rng().seed(s); }
float Random::value() { return static_cast<float>(static_cast<double>(rng()() >> 11) * (1.0 / 9007199254740991.0)); }
float Random::range(float min, float max) { return min + (max - min) * value(); }
int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(rng()() % span));
}
Vec3 Random::onUnitSphere() {
  float z = range(-1.f, 1.f);
  float a = range(0.f, 2.f * Mathf::PI);
  float r = std::sqrt(std::max(0.f, 1.f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}
Vec3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
Vec2 Random::insideUnitCircle() {
  float a = range(0.f, 2.f * Mathf::PI);
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}

// ---- Layers
static std::array<std::string, 32>& layerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
int Layers::nameToLayer(std::string_view name) {
  for (int i = 0; i < 32; ++i)
    if (!layerNames()[i].empty() && layerNames()[i] == name) return i;
  return -1;
}
const std::string& Layers::layerToName(int layer) {
  static const std::string empty;
  return layer >= 0 && layer < 32 ? layerNames()[layer] : empty;
}
void Layers::setName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) layerNames()[layer] = std::move(name);
}
LayerMaskBits Layers::mask(std::initializer_list<std::string_view> names) {
  LayerMaskBits m = 0;
  for (auto n : names)
    if (int l = nameToLayer(n); l >= 0) m |= 1u << l;
  return m;
}

// ---- Screen
namespace {
struct ScreenState {
  int width = 540, height = 960;
  float dpi = 1.f;
  bool fullscreen = false;
};
ScreenState& screen() {
  static ScreenState s;
  return s;
}
}  // namespace
int Screen::width() { return screen().width; }
int Screen::height() { return screen().height; }
float Screen::dpiScale() { return screen().dpi; }
bool Screen::fullScreen() { return screen().fullscreen; }
void Screen::set(int w, int h, float dpi) {
  screen().width = std::max(1, w);
  screen().height = std::max(1, h);
  screen().dpi = dpi > 0 ? dpi : 1.f;
}
void Screen::setFullScreenFlag(bool f) { screen().fullscreen = f; }

// ---- Resources
namespace {
struct AssetEntry {
  std::type_index type = typeid(void);
  std::shared_ptr<void> asset;
};
struct ResourceTables {
  std::map<std::string, TemplateBuilder, std::less<>> templates;
  std::map<std::string, AssetEntry, std::less<>> assets;
};
ResourceTables& tables() {
  static ResourceTables t;
  return t;
}
}  // namespace

void Resources::registerTemplate(std::string name, TemplateBuilder build) {
  tables().templates[std::move(name)] = std::move(build);
}
bool Resources::hasTemplate(std::string_view name) { return tables().templates.count(name) > 0; }

GameObject* Resources::instantiate(std::string_view name, Transform* parent) {
  auto it = tables().templates.find(name);
  if (it == tables().templates.end()) return nullptr;
  TemplateBuilder build = it->second;  // a builder may register templates itself
  ConstructionScope scope;
  GameObject* root = GameObject::create(std::string(name), parent);
  build(*root);
  return root;
}

void Resources::registerAssetRaw(std::string name, std::type_index type, std::shared_ptr<void> asset) {
  tables().assets[std::move(name)] = AssetEntry{type, std::move(asset)};
}
std::shared_ptr<void> Resources::loadRaw(std::string_view name, std::type_index type) {
  auto it = tables().assets.find(name);
  if (it == tables().assets.end() || it->second.type != type) return nullptr;
  return it->second.asset;
}
void Resources::clear() {
  tables().templates.clear();
  tables().assets.clear();
}

}  // namespace engine
