/*
 * Gives each listed camera per-layer cull distances, and switches the cameras off while
 * customization is open. start records the cameras' masks and fills the default distances before
 * ApplyCulling, which rebuilds both from those records for each camera. The open and close events
 * drive DisableAllCameras and EnableCameras, which share the list of cameras to turn back on. The
 * codec at the top reads and writes one layer setting as JSON.
 */
#include "game/camera/LayerCulling.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ObjectReader.h"
#include "game/flow/EventManager.h"

namespace engine {

nlohmann::json FieldCodec<game::LayerCullingSettings, void>::write(const game::LayerCullingSettings& v) {
  return {{"layerName", v.layerName}, {"cullingDistance", FieldCodec<float>::write(v.cullingDistance)}};
}

bool FieldCodec<game::LayerCullingSettings, void>::read(const nlohmann::json& v, game::LayerCullingSettings& out,
                                                        FieldReadContext& ctx) {
  if (!expectObject(v, ctx)) return false;
  ObjectReader r(v, ctx);
  // Filled apart from `out`, so a failed read leaves the caller's value untouched.
  game::LayerCullingSettings s;
  if (!r.optional("layerName", s.layerName) || !r.optional("cullingDistance", s.cullingDistance) || !r.finish())
    return false;
  out = std::move(s);
  return true;
}

}  // namespace engine

namespace game {

using engine::Camera;

void LayerCulling::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("cameras", &LayerCulling::cameras);
  f.field("layerCullingSettings", &LayerCulling::layerCullingSettings);
  f.observe("originalCullingMasks", &LayerCulling::originalCullingMasks);
  f.observe("defaultCullDistances", &LayerCulling::defaultCullDistances, "m");
  f.field("defaultDistance", &LayerCulling::defaultDistance, "m");
  f.observe("disabledCameras", &LayerCulling::disabledCameras);
  f.field("enableCulling", &LayerCulling::enableCulling);
}

void LayerCulling::onEnable() {
  EventManager::OnCustomizationOpen.add(this, &LayerCulling::DisableAllCameras);
  EventManager::OnCustomizationClose.add(this, &LayerCulling::EnableCameras);
}

void LayerCulling::onDisable() {
  EventManager::OnCustomizationOpen.remove(this, &LayerCulling::DisableAllCameras);
  EventManager::OnCustomizationClose.remove(this, &LayerCulling::EnableCameras);
}

void LayerCulling::start() {
  originalCullingMasks.clear();
  // An empty slot still gets an entry, because ApplyCulling looks masks up by the camera's index.
  // The masks must be taken before ApplyCulling adds bits to them.
  for (const auto& camera : cameras) originalCullingMasks.push_back(camera ? camera->cullingMask : engine::Layers::Everything);
  defaultCullDistances.fill(kUnlistedDistance);
  ApplyCulling();
}

void LayerCulling::ApplyCulling() {
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    Camera* camera = cameras[i].get();
    if (!camera) continue;
    // Starting from the defaults each time means that a layer dropped from the settings loses its
    // old distance on the next call.
    std::array<float, 32> distances = defaultCullDistances;
    // A camera added after start has no recorded mask: keep its own.
    engine::LayerMaskBits mask = i < originalCullingMasks.size() ? originalCullingMasks[i] : camera->cullingMask;
    for (const LayerCullingSettings& s : layerCullingSettings) {
      int layer = engine::Layers::nameToLayer(s.layerName);
      // Guards both the 32-entry array and the shift below; a bad name skips that one setting and
      // the rest still apply.
      if (layer < 0 || layer > 31) {
        engine::log::warn("Invalid layer name: {}", s.layerName);
        continue;
      }
      // Layer 9 fills slot 9 and sets mask bit 0x200. If a layer is listed twice, the later
      // distance wins.
      distances[static_cast<std::size_t>(layer)] = s.cullingDistance;
      mask |= 1u << layer;  // a listed layer is always drawn
    }
    camera->cullingMask = mask;
    camera->layerCullDistances = distances;
    camera->layerCullSpherical = true;
  }
}

void LayerCulling::ToggleCulling(bool state) {
  enableCulling = state;
  ApplyCulling();
}

void LayerCulling::DisableAllCameras() {
  disabledCameras.clear();
  for (const auto& ref : cameras) {
    Camera* camera = ref.get();
    // Cameras that were already off are not recorded, so EnableCameras leaves them off.
    if (!camera || !camera->enabled()) continue;
    camera->setEnabled(false);
    disabledCameras.emplace_back(camera);
  }
}

void LayerCulling::EnableCameras() {
  for (const auto& ref : disabledCameras)
    if (Camera* camera = ref.get()) camera->setEnabled(true);
  disabledCameras.clear();
}

// Replaces the whole list with one entry per named layer, all at defaultDistance. The cameras
// change only at the next ApplyCulling.
void LayerCulling::PopulateAllLayers() {
  layerCullingSettings.clear();
  for (int layer = 0; layer < 32; ++layer) {
    const std::string& name = engine::Layers::layerToName(layer);
    if (!name.empty()) layerCullingSettings.push_back({name, defaultDistance});
  }
}

}  // namespace game
