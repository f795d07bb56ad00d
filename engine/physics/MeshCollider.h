#pragma once
// Triangle meshes. A non-convex mesh is static or on a kinematic body only (a dynamic body uses its
// convex hull and logs an error). A convex mesh collides as the hull of its vertices.
//
// In data the mesh is given as a MeshRenderer takes it, a registered mesh asset's name or a
// procedural definition, e.g. "mesh": {"shape": "box", "size": [4, 1, 4]}.
// Physics knows no render meshes: the runtime installs the resolver that turns one into triangles.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider final : public Collider {
  ENGINE_COMPONENT(MeshCollider)
 public:
  struct Triangles {
    std::string name;  // what `get` answers for the mesh
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
  };
  // Fills `out` from a mesh given in data; false with `error` set when it names no mesh.
  using MeshResolver = std::function<bool(const nlohmann::json& mesh, Triangles& out, std::string& error)>;
  static void setMeshResolver(MeshResolver resolver);

  MeshCollider();
  ~MeshCollider() override;

  // Object-local vertices (m) and three indices per triangle. Bad indices are dropped with an error.
  void setMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);
  // Name of the mesh given in data; empty when it came from setMesh.
  const std::string& meshName() const { return meshName_; }
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
  bool convex() const { return convex_; }
  void setConvex(bool convex);
  static void describe(Fields& f);

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) const override;
  Vec3 closestPointInShape(const Vec3& p, const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;
  Vec3 centroidInShape(const Vec3& scale) const override;
  void onEnable() override;

 private:
  friend class PhysicsWorld;
  bool usesHull() const;  // convex, or forced to the hull on a dynamic body
  float measureVolume(const Vec3& scale) const;
  Vec3 boxCentre(const Vec3& scale) const;
  std::vector<float> scaledVertices(const Vec3& scale) const;
  std::vector<int> scaledIndices() const;
  // Starts building the triangle data the first step will need, on a worker (a scene's load).
  void prepareTriangles() const;

  std::string meshName_;
  std::vector<Vec3> vertices_;
  std::vector<std::uint32_t> indices_;
  bool convex_ = false;
  bool hullForced_ = false;  // set by the world while the mesh rides a dynamic body
  // A body's mass properties are worked out again at every change of its colliders, each time over
  // every triangle: kept per scale until the mesh changes.
  struct MassProperties {
    Vec3 scale{0.f};
    float volume = 0.f;
    Vec3 centroid{0.f};
    bool hasVolume = false, hasCentroid = false;
  };
  mutable MassProperties mass_;
};

}  // namespace engine
