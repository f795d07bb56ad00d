/*
 * Makes the engine's component classes known to the ComponentRegistry and teaches MeshCollider to
 * find its mesh. The registry part is one `add` per class; the mesh part is a callback that runs
 * later, when a collider asks for the mesh its data describes, and reads that data with the field
 * codec for Mesh pointers.
 */
#include "engine/runtime/EngineComponents.h"

#include "engine/core/Fields.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/Water.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeSolver.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SteeringWheel.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParticleEmitter.h"

namespace engine {

// A class is added here by type, so its header must be included above. Some classes have no
// include of their own name, such as ContentSizeFitter, RectTransform and RenderEnvironment: they
// come in through other headers.
void registerEngineComponents() {
  // A MeshCollider takes its mesh in data as a MeshRenderer does: by asset name or procedural definition.
  MeshCollider::setMeshResolver([](const nlohmann::json& data, MeshCollider::Triangles& out, std::string& error) {
    // The lambda captures nothing, so it stays valid after this function returns. `mesh` holds the
    // result only for the length of the call; what the collider needs has to be put into `out`
    // before it goes.
    std::shared_ptr<Mesh> mesh;
    FieldReadContext ctx;
    // A null pointer counts as failure even if the read reports success, since the lines below
    // dereference it. `out` is still untouched at this point.
    if (!FieldCodec<std::shared_ptr<Mesh>>::read(data, mesh, ctx) || !mesh) {
      // Prefers the codec's own reason; when it gave none, the message quotes the JSON, so the bad
      // entry can be found in the data.
      error = ctx.error.empty() ? "no mesh " + data.dump() : ctx.error;
      return false;
    }
    out.name = mesh->name;
    out.vertices = mesh->positions;
    out.indices = mesh->indices;
    return true;
  });
  // Kept in alphabetical order by class name, which makes a missing or doubled entry easy to spot.
  ComponentRegistry::add<AudioListener>();
  ComponentRegistry::add<AudioSource>();
  ComponentRegistry::add<BoxCollider>();
  ComponentRegistry::add<Button>();
  ComponentRegistry::add<Camera>();
  ComponentRegistry::add<CameraBrain>();
  ComponentRegistry::add<Canvas>();
  ComponentRegistry::add<CanvasGroup>();
  ComponentRegistry::add<CanvasScaler>();
  ComponentRegistry::add<CapsuleCollider>();
  ComponentRegistry::add<ConfigurableJoint>();
  ComponentRegistry::add<ContentSizeFitter>();
  ComponentRegistry::add<GraphicRaycaster>();
  ComponentRegistry::add<GridLayoutGroup>();
  ComponentRegistry::add<HorizontalLayoutGroup>();
  ComponentRegistry::add<Image>();
  ComponentRegistry::add<LayoutElement>();
  ComponentRegistry::add<Light>();
  ComponentRegistry::add<LineRenderer>();
  ComponentRegistry::add<Mask>();
  ComponentRegistry::add<MeshCollider>();
  ComponentRegistry::add<MeshRenderer>();
  ComponentRegistry::add<ParticleSystem>();
  ComponentRegistry::add<RectMask2D>();
  ComponentRegistry::add<RectTransform>();
  ComponentRegistry::add<RenderEnvironment>();
  ComponentRegistry::add<Rigidbody>();
  ComponentRegistry::add<Rope>();
  ComponentRegistry::add<RopeSolver>();
  ComponentRegistry::add<ScrollRect>();
  ComponentRegistry::add<Scrollbar>();
  ComponentRegistry::add<Slider>();
  ComponentRegistry::add<SphereCollider>();
  ComponentRegistry::add<SteeringWheel>();
  ComponentRegistry::add<Text>();
  ComponentRegistry::add<TrailRenderer>();
  ComponentRegistry::add<UiParticleEmitter>();
  ComponentRegistry::add<VerticalLayoutGroup>();
  ComponentRegistry::add<VirtualCamera>();
  ComponentRegistry::add<Water>();
  ComponentRegistry::add<WheelCollider>();
}

}  // namespace engine
