#pragma once
// Named layers 0..31, named per engine. Built in: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

using LayerMaskBits = std::uint32_t;

class Layers {
 public:
  static constexpr int Default = 0;
  static constexpr int IgnoreRaycast = 2;
  static constexpr int Water = 4;
  static constexpr int UI = 5;
  static constexpr LayerMaskBits Everything = 0xffffffffu;
  static constexpr LayerMaskBits DefaultRaycastLayers = ~(1u << IgnoreRaycast);

  static int nameToLayer(std::string_view name);  // -1 when unknown
  static const std::string& layerToName(int layer);  // "" when unnamed
  static void setName(int layer, std::string name);
  static LayerMaskBits mask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
