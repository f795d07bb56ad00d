#pragma once
// Per-layer draw distances on the scene's cameras, and switching those cameras off while the
// customization shop shows its own view.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Layers.h"
#include "engine/render/FieldCodecDecl.h"

namespace engine {
class Camera;
}

namespace game {

struct LayerCullingSettings {
  std::string layerName;
  float cullingDistance = 0.f;  // m
};

class LayerCulling final : public engine::Behaviour {
  ENGINE_COMPONENT(LayerCulling)
 public:
  static constexpr float kUnlistedDistance = 700.f;  // m, every layer without its own setting

  std::vector<engine::Ref<engine::Camera>> cameras;
  std::vector<LayerCullingSettings> layerCullingSettings;
  std::vector<engine::LayerMaskBits> originalCullingMasks;  // per camera, when the component started
  std::array<float, 32> defaultCullDistances{};              // m; all kUnlistedDistance after start
  float defaultDistance = 1300.f;                            // m, for PopulateAllLayers
  std::vector<engine::Ref<engine::Camera>> disabledCameras;  // switched off for the shop
  bool enableCulling = true;                                 // stored by ToggleCulling only

  // Gives every managed camera the recorded mask plus the listed layers, the per-layer distances
  // and spherical culling.
  void ApplyCulling();
  void ToggleCulling(bool state);
  void DisableAllCameras();
  void EnableCameras();
  // Authoring: one setting with defaultDistance for every named layer.
  void PopulateAllLayers();

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void start() override;
};

}  // namespace game

// In data: {"layerName": "Water", "cullingDistance": 300} (both optional).
ENGINE_DECLARE_FIELD_CODEC(game::LayerCullingSettings)
