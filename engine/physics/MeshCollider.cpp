#include "engine/physics/MeshCollider.h"

#include "engine/core/Fields.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Closest point on triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  Vec3 bp = p - b;
  float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  Vec3 cp = p - c;
  float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1.f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// What a triangle shape of one scaled mesh needs besides itself: the arrays it reads, its bounding
// volume tree and the shared edges of its triangles (so that a body sliding across the mesh meets
// one smooth surface: without them a convex shape crossing from one triangle to the next can hit
// the next one's edge head on and stop dead; PhysicsWorld's contact callback smooths the normals).
// Building the tree and the edges is most of a scene's load time, and every attempt reloads the
// same scene: the same scaled mesh shares them, read-only, among the shapes built from it.
struct TriangleData {
  std::vector<float> vertices;  // x, y, z per vertex, scaled, m
  std::vector<int> indices;
  btTriangleIndexVertexArray mesh;
  std::unique_ptr<btBvhTriangleMeshShape> builder;  // owns the tree; never in a world
  btTriangleInfoMap edges;
  TriangleData(std::vector<float> v, std::vector<int> i)
      : vertices(std::move(v)),
        indices(std::move(i)),
        mesh(static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
             static_cast<int>(vertices.size() / 3), vertices.data(), 3 * static_cast<int>(sizeof(float))) {}
  // The tree and the edges, once: a loader's worker may be building them when a shape needs them,
  // and then the shape waits for that build instead of starting its own.
  TriangleData& built() {
    std::call_once(built_, [this] {
      builder = std::make_unique<btBvhTriangleMeshShape>(&mesh, true, true);
      btGenerateInternalEdgeInfo(builder.get(), &edges);
      // The shapes built later take the bounds from here instead of sweeping every triangle again.
      mesh.setPremadeAabb(builder->getLocalAabbMin(), builder->getLocalAabbMax());
    });
    return *this;
  }
  std::size_t triangles() const { return indices.size() / 3; }

 private:
  std::once_flag built_;
};

// Builds triangle data ahead of the shapes that will need it, off the thread that loads the scene:
// a level's meshes take some 50 ms to build, which would otherwise all fall on its first step.
// The result does not depend on which thread builds it.
class TriangleBuilders {
 public:
  TriangleBuilders() {
    const unsigned n = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 3u);
    for (unsigned k = 0; k < n; ++k) threads_.emplace_back([this] { run(); });
  }
  ~TriangleBuilders() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void push(std::shared_ptr<TriangleData> data) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(data));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::shared_ptr<TriangleData> data;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        data = std::move(queue_.front());
        queue_.pop_front();
      }
      data->built();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<TriangleData>> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// A shape of its own (colliders tag their shapes) over shared, immutable triangle data.
struct SharedTriangleMeshShape : public btBvhTriangleMeshShape {
  std::shared_ptr<const TriangleData> data;
  explicit SharedTriangleMeshShape(std::shared_ptr<TriangleData> d)
      : btBvhTriangleMeshShape(&d->built().mesh, true, false), data(d) {
    setOptimizedBvh(d->builder->getOptimizedBvh());
    setTriangleInfoMap(&d->edges);
  }
};

// Recently built triangle data by content. Data in use stays alive through its shapes; unused data
// is kept, oldest dropped first, up to a budget of triangles: a level's colliders hold 40 000 to
// 60 000 in 100 to 150 meshes, so the budget keeps every level's (some 100 bytes a triangle).
class TriangleCache {
 public:
  static constexpr std::size_t kUnusedTriangleBudget = 400'000;

  // The data of this mesh, made when new; `made` tells whether it was.
  std::shared_ptr<TriangleData> get(std::vector<float> vertices, std::vector<int> indices, bool* made = nullptr) {
    const std::uint64_t key = hash(vertices, indices);
    std::lock_guard lock(mutex_);
    if (made) *made = false;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->key != key || it->data->vertices != vertices || it->data->indices != indices) continue;
      entries_.splice(entries_.end(), entries_, it);  // most recent last
      return entries_.back().data;
    }
    entries_.push_back({key, std::make_shared<TriangleData>(std::move(vertices), std::move(indices))});
    std::shared_ptr<TriangleData> data = entries_.back().data;
    if (made) *made = true;
    trim();
    return data;
  }

 private:
  struct Entry {
    std::uint64_t key;
    std::shared_ptr<TriangleData> data;
  };

  static std::uint64_t hash(const std::vector<float>& v, const std::vector<int>& i) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (v.size() * 31 + i.size());
    auto mix = [&h](const void* bytes, std::size_t n) {
      const auto* p = static_cast<const unsigned char*>(bytes);
      for (std::size_t k = 0; k + 8 <= n; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + k, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
      }
      for (std::size_t k = n / 8 * 8; k < n; ++k) h = (h ^ p[k]) * 0x100000001B3ull;
    };
    mix(v.data(), v.size() * sizeof(float));
    mix(i.data(), i.size() * sizeof(int));
    return h;
  }

  void trim() {
    std::size_t unused = 0;
    for (const Entry& e : entries_)
      if (e.data.use_count() == 1) unused += e.data->triangles();
    for (auto it = entries_.begin(); it != entries_.end() && unused > kUnusedTriangleBudget;) {
      if (it->data.use_count() != 1) {
        ++it;
        continue;
      }
      unused -= it->data->triangles();
      it = entries_.erase(it);
    }
  }

  std::mutex mutex_;
  std::list<Entry> entries_;
};

TriangleCache& triangleCache() {
  static TriangleCache cache;
  return cache;
}

TriangleBuilders& triangleBuilders() {
  static TriangleBuilders builders;
  return builders;
}

MeshCollider::MeshResolver& meshResolver() {
  static MeshCollider::MeshResolver resolver;
  return resolver;
}

}  // namespace

void MeshCollider::setMeshResolver(MeshResolver resolver) { meshResolver() = std::move(resolver); }

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) {
  std::size_t n = indices.size() / 3 * 3;
  std::vector<std::uint32_t> kept;
  kept.reserve(n);
  std::size_t dropped = 0;
  for (std::size_t i = 0; i < n; i += 3) {
    if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size()) {
      ++dropped;
      continue;
    }
    kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
  }
  if (dropped || n != indices.size())
    log::error("MeshCollider on '{}': {} triangle(s) with out-of-range indices dropped", gameObject().name(),
               dropped + (indices.size() - n + 2) / 3);
  meshName_.clear();
  vertices_ = std::move(vertices);
  indices_ = std::move(kept);
  mass_ = {};
  shapeChanged();
  if (isActiveAndEnabled()) prepareTriangles();
}

void MeshCollider::setConvex(bool convex) {
  if (convex == convex_) return;
  convex_ = convex;
  shapeChanged();
}

bool MeshCollider::usesHull() const { return convex_ || hullForced_; }

std::unique_ptr<btCollisionShape> MeshCollider::buildShape(const Vec3& scale) const {
  if (vertices_.empty() || (!usesHull() && indices_.empty())) {
    // Nothing to collide with; a tiny sphere keeps the object valid and out of the way.
    return std::make_unique<btSphereShape>(1e-4f);
  }
  if (usesHull()) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (const Vec3& v : vertices_) hull->addPoint(bt::vec(v * scale), false);
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    hull->setMargin(0.01f);  // a hull's margin lies outside it
    return hull;
  }
  return std::make_unique<SharedTriangleMeshShape>(triangleCache().get(scaledVertices(scale), scaledIndices()));
}

std::vector<float> MeshCollider::scaledVertices(const Vec3& scale) const {
  std::vector<float> scaled(vertices_.size() * 3);
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    Vec3 v = vertices_[i] * scale;
    scaled[i * 3] = v.x;
    scaled[i * 3 + 1] = v.y;
    scaled[i * 3 + 2] = v.z;
  }
  return scaled;
}

std::vector<int> MeshCollider::scaledIndices() const { return std::vector<int>(indices_.begin(), indices_.end()); }

void MeshCollider::onEnable() {
  Collider::onEnable();
  prepareTriangles();
}

void MeshCollider::prepareTriangles() const {
  // A mesh on a dynamic body collides as its hull (the world decides at attach; this is its test).
  if (vertices_.empty() || indices_.empty() || convex_) return;
  if (Rigidbody* rb = attachedRigidbody(); rb && !rb->isKinematic() && !isTrigger()) return;
  bool made = false;
  std::shared_ptr<TriangleData> data = triangleCache().get(scaledVertices(worldScale()), scaledIndices(), &made);
  if (made) triangleBuilders().push(std::move(data));
}

Vec3 MeshCollider::closestPointInShape(const Vec3& p, const Vec3& scale) const {
  if (vertices_.empty() || indices_.size() < 3) return p;
  if (usesHull()) {
    // Inside the hull of a closed convex mesh: every face plane (oriented away from the centroid)
    // has the point behind it.
    Vec3 centroid(0.f);
    for (const Vec3& v : vertices_) centroid += v * scale;
    centroid /= float(vertices_.size());
    bool inside = true;
    for (std::size_t i = 0; i + 2 < indices_.size() && inside; i += 3) {
      Vec3 a = vertices_[indices_[i]] * scale, b = vertices_[indices_[i + 1]] * scale, c = vertices_[indices_[i + 2]] * scale;
      Vec3 n = glm::cross(b - a, c - a);
      if (glm::dot(n, a - centroid) < 0) n = -n;
      if (glm::dot(n, p - a) > 0) inside = false;
    }
    if (inside) return p;
  }
  Vec3 best = p;
  float bestD = INFINITY;
  for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
    Vec3 q = closestOnTriangle(p, vertices_[indices_[i]] * scale, vertices_[indices_[i + 1]] * scale,
                               vertices_[indices_[i + 2]] * scale);
    float d = glm::dot(q - p, q - p);
    if (d < bestD) {
      bestD = d;
      best = q;
    }
  }
  return best;
}

float MeshCollider::volume(const Vec3& scale) const {
  if (mass_.hasVolume && mass_.scale == scale) return mass_.volume;
  if (mass_.scale != scale) mass_ = {scale};
  mass_.hasVolume = true;
  return mass_.volume = measureVolume(scale);
}

Vec3 MeshCollider::centroidInShape(const Vec3& scale) const {
  if (mass_.hasCentroid && mass_.scale == scale) return mass_.centroid;
  if (mass_.scale != scale) mass_ = {scale};
  mass_.hasCentroid = true;
  return mass_.centroid = boxCentre(scale);
}

float MeshCollider::measureVolume(const Vec3& scale) const {
  // Signed tetrahedra against the origin; an open or flat mesh falls back to its box.
  double v = 0;
  for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
    Vec3 a = vertices_[indices_[i]] * scale, b = vertices_[indices_[i + 1]] * scale, c = vertices_[indices_[i + 2]] * scale;
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  float vol = float(std::fabs(v));
  if (vol > 1e-9f) return vol;
  if (vertices_.empty()) return 1e-6f;
  Vec3 mn = vertices_[0] * scale, mx = mn;
  for (const Vec3& p : vertices_) {
    mn = glm::min(mn, p * scale);
    mx = glm::max(mx, p * scale);
  }
  Vec3 s = glm::max(mx - mn, Vec3(0.01f));
  return s.x * s.y * s.z;
}

Vec3 MeshCollider::boxCentre(const Vec3& scale) const {
  if (vertices_.empty()) return Vec3(0.f);
  Vec3 mn = vertices_[0] * scale, mx = mn;
  for (const Vec3& p : vertices_) {
    mn = glm::min(mn, p * scale);
    mx = glm::max(mx, p * scale);
  }
  return (mn + mx) * 0.5f;
}

void MeshCollider::describe(Fields& f) {
  Collider::describe(f);
  // A mesh asset's name or a procedural definition; null (what `get` answers for a mesh set in code)
  // leaves the mesh as it is.
  f.computed<MeshCollider>(
      "mesh", [](const MeshCollider& m) { return m.meshName_.empty() ? nlohmann::json(nullptr) : nlohmann::json(m.meshName_); },
      [](MeshCollider& m, const nlohmann::json& v, FieldReadContext& ctx) {
        if (v.is_null()) return true;
        if (!meshResolver()) return ctx.fail("no mesh resolver installed (the runtime installs one)");
        Triangles t;
        std::string error;
        if (!meshResolver()(v, t, error)) return ctx.fail(error.empty() ? "no mesh " + v.dump() : error);
        m.setMesh(std::move(t.vertices), std::move(t.indices));
        m.meshName_ = t.name.empty() && v.is_string() ? v.get<std::string>() : t.name;
        return true;
      });
  f.property("convex", &MeshCollider::convex, &MeshCollider::setConvex);
  f.observe("triangles", &MeshCollider::triangleCount);
}

}  // namespace engine
