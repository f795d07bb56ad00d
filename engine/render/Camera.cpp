/*
 * Keeps enabled cameras in the engine's RenderWorld list and does the maths between world, view
 * and screen. The static lookups read that list, so a disabled camera is not found by them.
 * worldToScreenPoint goes through the matrices, while the screen-to-world methods share
 * viewDirectionThrough, which undoes the same projection without inverting a matrix. Pixel y grows
 * downwards and NDC y upwards, so both directions flip it.
 */
#include "engine/render/Camera.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderWorldInternal.h"

namespace engine {
void Camera::onEnable() { addOnce(RenderWorld::of(engine()).cameras, this); }
void Camera::onDisable() { std::erase(RenderWorld::of(engine()).cameras, this); }

Camera* Camera::main() { return main(Engine::current()); }
Camera* Camera::main(Engine& engine) {
  const auto& cameras = RenderWorld::of(engine).cameras;
  // List order decides between several tagged cameras; depth plays no part here.
  for (Camera* c : cameras)
    if (c->gameObject().compareTag("MainCamera")) return c;
  return cameras.empty() ? nullptr : cameras.front();
}

std::vector<Camera*> Camera::allCameras() { return allCameras(Engine::current()); }
std::vector<Camera*> Camera::allCameras(Engine& engine) {
  std::vector<Camera*> out = RenderWorld::of(engine).cameras;
  // Sorts a copy, leaving the registered order intact. Stability matters for equal depths: 1, 0, 1
  // comes out as second, first, third.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

float Camera::aspect() const {
  int w = Screen::width(), h = Screen::height();
  // A screen without a size gets a portrait ratio instead of a division by zero.
  return h > 0 && w > 0 ? static_cast<float>(w) / static_cast<float>(h) : 9.f / 16.f;
}

Mat4 Camera::viewMatrix() const {
  // The camera looks along its +z; GL views look along -z, hence the mirror.
  const Transform& t = transform();
  // Built from position and rotation only, so a scale on the object does not distort the view.
  Mat4 worldToLocal = glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(Mat4(1.f), -t.position());
  return glm::scale(Mat4(1.f), Vec3(1, 1, -1)) * worldToLocal;
}

Mat4 Camera::projectionMatrix() const { return projectionMatrix(aspect()); }

Mat4 Camera::projectionMatrix(float aspectRatio) const {
  float fov = std::clamp(fieldOfView, 0.01f, 179.f) * Mathf::Deg2Rad;
  float n = std::max(1e-4f, nearClipPlane);
  // Keeps far beyond near, as equal planes would divide by zero: near 0.3 with far 0.1 uses
  // 0.3003.
  float f = std::max(n * 1.001f, farClipPlane);
  return glm::perspective(fov, aspectRatio, n, f);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  Vec4 clip = projectionMatrix() * viewMatrix() * Vec4(world, 1.f);
  // Callers must check the sign of this: behind the camera clip.w is negative too, and the divide
  // yields mirrored but plausible x and y.
  float depth = glm::dot(world - transform().position(), transform().forward());
  float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  Vec2 ndc(clip.x / w, clip.y / w);
  return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(Screen::width()),
          (0.5f - ndc.y * 0.5f) * static_cast<float>(Screen::height()), depth};
}

Vec3 Camera::viewDirectionThrough(const Vec2& screen) const {
  float w = static_cast<float>(std::max(1, Screen::width())), h = static_cast<float>(std::max(1, Screen::height()));
  Vec2 ndc(screen.x / w * 2.f - 1.f, 1.f - screen.y / h * 2.f);
  // Must use the same clamp as projectionMatrix, or picking would drift from what is drawn. At 90
  // degrees tanHalf is 1, so with aspect 2 the right edge gives local (2, 0, 1).
  float tanHalf = std::tan(std::clamp(fieldOfView, 0.01f, 179.f) * Mathf::Deg2Rad * 0.5f);
  // Camera-local direction with +z forward.
  Vec3 local(ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.f);
  return transform().rotation() * local;
}

Ray Camera::screenPointToRay(const Vec2& screen) const {
  Vec3 d = viewDirectionThrough(screen);  // z component 1 along forward
  Ray r;
  // d is deliberately not normalized yet: with a forward component of 1, this product reaches the
  // near plane at every pixel, not a sphere around the camera.
  r.origin = transform().position() + d * nearClipPlane;
  r.direction = glm::normalize(d);
  return r;
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
  // screen.z is depth along forward, not length along the ray, matching the z that
  // worldToScreenPoint returns.
  return transform().position() + viewDirectionThrough(Vec2(screen.x, screen.y)) * screen.z;
}

float Camera::cullDistance(int layer) const {
  if (layer < 0 || layer >= 32) return farClipPlane;
  float d = layerCullDistances[static_cast<std::size_t>(layer)];
  return d > 0.f ? std::min(d, farClipPlane) : farClipPlane;
}

bool Camera::culledByDistance(int layer, const Vec3& worldPoint, float scale) const {
  if (layer < 0 || layer >= 32) return false;
  float limit = layerCullDistances[static_cast<std::size_t>(layer)];
  // A layer without its own distance is normally left to the far plane, but a scale below 1 has to
  // shorten something: far 1000 at 0.5 culls beyond 500.
  if (limit <= 0.f && scale < 1.f) limit = farClipPlane;
  if (limit <= 0.f) return false;
  limit *= scale;
  Vec3 d = worldPoint - transform().position();
  // The spherical distance does not change as the camera turns. The forward one is negative behind
  // the camera, so such points are not beyond a positive limit.
  float distance = layerCullSpherical ? glm::length(d) : glm::dot(d, transform().forward());
  return distance > limit;
}

bool Camera::seesLayer(int layer) const {
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
  return layer >= 0 && layer < 32 && (cullingMask & (1u << static_cast<unsigned>(layer))) != 0;
}

void Camera::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("fieldOfView", &Camera::fieldOfView, "deg");
  f.field("nearClipPlane", &Camera::nearClipPlane, "m");
  f.field("farClipPlane", &Camera::farClipPlane, "m");
  f.field("cullingMask", &Camera::cullingMask);
  f.field("depth", &Camera::depth);
  f.field("clearFlags", &Camera::clearFlags);
  f.field("backgroundColor", &Camera::backgroundColor);
  f.field("layerCullSpherical", &Camera::layerCullSpherical);
  // Written as all 32; read also as {"layer name or number": distance} (the others 0).
  f.computed<Camera>(
      "layerCullDistances", [](const Camera& c) { return FieldCodec<std::array<float, 32>>::write(c.layerCullDistances); },
      [](Camera& c, const nlohmann::json& v, FieldReadContext& ctx) {
        if (!v.is_object()) return FieldCodec<std::array<float, 32>>::read(v, c.layerCullDistances, ctx);
        // Filled aside and assigned only after every entry has been read, so a failed read leaves
        // the camera's distances unchanged.
        std::array<float, 32> distances{};
        for (const auto& [key, value] : v.items()) {
          // Names win over numbers: "8" is taken as index 8 only if no layer has that name.
          int layer = Layers::nameToLayer(key);
          if (layer < 0 && !key.empty() && std::all_of(key.begin(), key.end(), ::isdigit)) layer = std::stoi(key);
          if (layer < 0 || layer >= 32) return ctx.fail("no layer '" + key + "'");
          if (!FieldCodec<float>::read(value, distances[static_cast<std::size_t>(layer)], ctx))
            return ctx.fail(key + ": " + ctx.error);
        }
        c.layerCullDistances = distances;
        return true;
      },
      "m");
}

}  // namespace engine
