/*
 * Keeps a table of 32 layer names for the current engine and translates between names, indices and
 * bit masks. Lookups and renames go through the same table, so a rename affects later calls in
 * that engine only.
 */
#include "engine/core/Layers.h"

#include <array>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// The layer names of one engine (a game may rename layers; another engine keeps its own).
struct LayerNames {
  std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
};
std::array<std::string, 32>& layerNames() { return Engine::current().service<LayerNames>().names; }
}  // namespace

int Layers::nameToLayer(std::string_view name) {
  auto& names = layerNames();
  // Slots without a name are skipped, so searching for an empty name gives -1 instead of the first
  // unnamed slot. With duplicate names the lowest index wins.
  for (int i = 0; i < 32; ++i)
    if (!names[i].empty() && names[i] == name) return i;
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
  // Unknown names add no bit: {"Default", "UI", "nope"} gives 1 | 32 = 33.
  for (auto n : names)
    if (int l = nameToLayer(n); l >= 0) m |= 1u << l;
  return m;
}

}  // namespace engine
