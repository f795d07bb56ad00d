#pragma once
// Queries against the current PhysicsWorld and the layer collision matrix.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Physics {
 public:
  // Whether queries with QueryTriggerInteraction::UseGlobal hit triggers (default true).
  static bool queriesHitTriggers;

  static Vec3 gravity();  // m/s² of the current world
  static void setGravity(const Vec3& g);

  // Nearest hit of the ray within maxDistance (m); a query never reaches beyond 10 km.
  static bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = INFINITY,
                      LayerMaskBits layerMask = Layers::DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = INFINITY,
                      LayerMaskBits layerMask = Layers::DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every hit of the ray, nearest first, one per collider.
  static std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = INFINITY,
                                            LayerMaskBits layerMask = Layers::DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A sphere of `radius` swept along the ray; the nearest hit. Colliders the sphere already
  // overlaps at the start are not reported.
  static bool sphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = INFINITY,
                         LayerMaskBits layerMask = Layers::DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the sphere.
  static std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                              LayerMaskBits layerMask = Layers::Everything,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool checkSphere(const Vec3& center, float radius, LayerMaskBits layerMask = Layers::DefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Layer collision matrix (process-wide, symmetric; everything collides by default).
  static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool getIgnoreLayerCollision(int layerA, int layerB);
  static LayerMaskBits collisionMask(int layer);  // layers that `layer` collides with
  static bool layersCollide(int layerA, int layerB) { return (collisionMask(layerA) >> (layerB & 31)) & 1u; }
  static std::uint64_t matrixRevision();  // changes whenever the matrix does
};

}  // namespace engine
