/*
 * Checks the Physics queries (rays, sphere casts, overlaps) and the closest points and bounds of
 * colliders against distances worked out by hand. The fixture lines up a trigger, a crate and a
 * wall along +z, and tests aim at them or place further shapes well to the side. Several tests
 * query right after moving, scaling or disabling an object, since a query must answer for the
 * present state without a step in between. Whether queries meet triggers by default is a static
 * setting, so a test that changes it has to put it back.
 */
#include <algorithm>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

// Seen from the origin along +z: the trigger zone starts at z = 1.5, the crate at 4.5 and the wall
// at 9.5. The expected distances in the tests come from these faces.
struct QueryTest : PhysicsFixture {
  GameObject* wall = nullptr;
  GameObject* crate = nullptr;
  GameObject* zone = nullptr;
  void SetUp() override {
    // The base set-up runs first, because the objects below need its engine and scene.
    PhysicsFixture::SetUp();
    wall = GameObject::create("Wall");
    wall->transform().setPosition(Vec3(0, 0, 10));
    wall->addComponent<BoxCollider>()->setSize(Vec3(10, 10, 1));
    crate = box(Vec3(0, 0, 5), Vec3(1), 2.f);
    // Kinematic, so gravity leaves the crate in its place when a test runs steps.
    crate->getComponent<Rigidbody>()->setIsKinematic(true);
    zone = GameObject::create("Zone");
    zone->transform().setPosition(Vec3(0, 0, 2));
    auto* t = zone->addComponent<SphereCollider>();
    t->setRadius(0.5f);
    t->setIsTrigger(true);
  }
};

TEST_F(QueryTest, RaycastReportsTheNearestHitWithItsDetails) {
  RaycastHit hit;
  Ray ray{Vec3(0, 0, 0), Vec3(0, 0, 1)};
  // Ignoring triggers lets the ray pass the zone at 1.5 and reach the crate's front face at 5 -
  // 0.5 = 4.5.
  ASSERT_TRUE(Physics::raycast(ray, hit, 100.f, Layers::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, crate->getComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, crate->getComponent<Rigidbody>());
  EXPECT_EQ(hit.transform(), &crate->transform());
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
  // Too short, or pointing away: nothing.
  EXPECT_FALSE(Physics::raycast(ray, hit, 1.f, Layers::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
  EXPECT_FALSE(Physics::raycast(Ray{Vec3(0), Vec3(0, 0, -1)}, hit));
}

TEST_F(QueryTest, TriggersAndLayersFilterHits) {
  RaycastHit hit;
  Ray ray{Vec3(0, 0, 0), Vec3(0, 0, 1)};
  ASSERT_TRUE(Physics::raycast(ray, hit));  // by default triggers are hit
  EXPECT_EQ(hit.collider, zone->getComponent<SphereCollider>());
  // The zone has a collider but no Rigidbody, so the hit carries none.
  EXPECT_EQ(hit.rigidbody, nullptr);
  // Only queries that name no trigger interaction follow this setting; the explicit Collide
  // further down still hits the zone.
  Physics::queriesHitTriggers = false;
  ASSERT_TRUE(Physics::raycast(ray, hit));
  EXPECT_EQ(hit.collider, crate->getComponent<BoxCollider>());
  ASSERT_TRUE(Physics::raycast(ray, hit, INFINITY, Layers::Everything, QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider, zone->getComponent<SphereCollider>());
  // Static, so without this line the change would reach the tests that run later.
  Physics::queriesHitTriggers = true;

  crate->setLayer(Layers::IgnoreRaycast);
  // The default mask leaves out the crate's new layer, so the ray goes through it to the wall at
  // 10 - 0.5 = 9.5.
  ASSERT_TRUE(Physics::raycast(ray, hit, INFINITY, Layers::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, wall->getComponent<BoxCollider>());
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  // IgnoreRaycast is a layer number and has to be shifted into a mask; Everything and
  // DefaultRaycastLayers are masks already.
  ASSERT_TRUE(Physics::raycast(ray, hit, INFINITY, 1u << Layers::IgnoreRaycast));
  EXPECT_EQ(hit.collider, crate->getComponent<BoxCollider>());
}

TEST_F(QueryTest, RaycastAllListsEveryColliderNearestFirst) {
  // Starting at z = -5, the hits lie at 6.5, 9.5 and 14.5. The zone is listed because no trigger
  // interaction is given.
  auto hits = Physics::raycastAll(Ray{Vec3(0, 0, -5), Vec3(0, 0, 1)}, 100.f);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, zone->getComponent<SphereCollider>());
  EXPECT_EQ(hits[1].collider, crate->getComponent<BoxCollider>());
  EXPECT_EQ(hits[2].collider, wall->getComponent<BoxCollider>());
  EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(),
                             [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; }));
}

TEST_F(QueryTest, SphereCastAndOverlapSphere) {
  RaycastHit hit;
  // Passes beside the crate's edge with a ray, but a 0.3 m sphere grazes it.
  Ray ray{Vec3(0.7f, 0, 0), Vec3(0, 0, 1)};
  // The crate ends at x = 0.5, so a ray at x = 0.7 misses it by 0.2.
  EXPECT_TRUE(Physics::raycast(ray, hit, 100.f, Layers::Everything, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, wall->getComponent<BoxCollider>());
  ASSERT_TRUE(Physics::sphereCast(ray, 0.3f, hit, 100.f, Layers::Everything, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, crate->getComponent<BoxCollider>());
  // The distance is how far the sphere's centre travels. At touch the centre is 0.3 from the
  // crate's edge and 0.2 to its side, so it is still √(0.09 - 0.04) ≈ 0.22 short of z = 4.5, at
  // about 4.28.
  EXPECT_NEAR(hit.distance, 4.5f - std::sqrt(0.3f * 0.3f - 0.2f * 0.2f), 0.03f);

  // The sphere covers z from 2.3 to 4.7, which overlaps the zone (up to 2.5) and the crate (from
  // 4.5).
  auto near = Physics::overlapSphere(Vec3(0, 0, 3.5f), 1.2f);
  EXPECT_EQ(near.size(), 2u);  // the trigger and the crate, not the wall
  EXPECT_NE(std::find(near.begin(), near.end(), zone->getComponent<SphereCollider>()), near.end());
  EXPECT_NE(std::find(near.begin(), near.end(), crate->getComponent<BoxCollider>()), near.end());
  EXPECT_EQ(Physics::overlapSphere(Vec3(0, 0, 3.5f), 1.2f, Layers::Everything, QueryTriggerInteraction::Ignore).size(), 1u);
  EXPECT_FALSE(Physics::checkSphere(Vec3(0, 20, 0), 1.f));
  // The sphere touches no face of the wall, so this holds only if a box counts as solid.
  EXPECT_TRUE(Physics::checkSphere(Vec3(0, 0, 10), 0.1f));  // inside the wall
}

TEST_F(QueryTest, ClosestPointOnEachShape) {
  auto* b = crate->getComponent<BoxCollider>();
  // Each axis is clamped to the box on its own: x = 3 comes back to 0.5, while y and z are already
  // within it.
  EXPECT_NEAR(glm::length(b->closestPoint(Vec3(3, 0.2f, 5)) - Vec3(0.5f, 0.2f, 5)), 0.f, 1e-5f);
  EXPECT_EQ(b->closestPoint(Vec3(0.1f, 0, 5)), Vec3(0.1f, 0, 5));  // inside: the point itself

  GameObject* s = GameObject::create("S");
  s->transform().setPosition(Vec3(20, 0, 0));
  s->transform().setLocalScale(Vec3(2));
  s->addComponent<SphereCollider>()->setRadius(0.5f);  // radius 1 at this scale
  EXPECT_NEAR(glm::length(s->getComponent<SphereCollider>()->closestPoint(Vec3(20, 5, 0)) - Vec3(20, 1, 0)), 0.f, 1e-5f);

  GameObject* c = GameObject::create("C");
  c->transform().setPosition(Vec3(30, 0, 0));
  auto* cap = c->addComponent<CapsuleCollider>();
  cap->setRadius(0.5f);
  cap->setHeight(3.f);
  cap->setDirection(CapsuleCollider::X);
  // The height of 3 includes the round ends, so the tip along x is 1.5 from the centre, at 31.5.
  EXPECT_NEAR(glm::length(cap->closestPoint(Vec3(35, 0, 0)) - Vec3(31.5f, 0, 0)), 0.f, 1e-5f);
  // x = 30.5 is beside the straight part, which runs from 29 to 31, so the nearest point is one
  // radius out, straight towards the query.
  EXPECT_NEAR(glm::length(cap->closestPoint(Vec3(30.5f, 4, 0)) - Vec3(30.5f, 0.5f, 0)), 0.f, 1e-5f);

  GameObject* m = GameObject::create("M");
  m->transform().setPosition(Vec3(40, 0, 0));
  auto* mesh = m->addComponent<MeshCollider>();
  mesh->setMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2});
  EXPECT_NEAR(glm::length(mesh->closestPoint(Vec3(40.5f, 3, 0.5f)) - Vec3(40.5f, 0, 0.5f)), 0.f, 1e-5f);
  // Beyond the quad's border the answer lies on its edge at x = 40 + 1, not on the endless plane.
  EXPECT_NEAR(glm::length(mesh->closestPoint(Vec3(43, -2, 0)) - Vec3(41, 0, 0)), 0.f, 1e-5f);
  Bounds bb = b->bounds();
  EXPECT_NEAR(bb.min().z, 4.5f, 1e-4f);
  EXPECT_NEAR(bb.max().x, 0.5f, 1e-4f);
}

TEST_F(QueryTest, StaticCollidersFollowTheirTransform) {
  RaycastHit hit;
  wall->transform().setPosition(Vec3(0, 0, 20));
  // An inactive object must leave the queries at once, or the ray would stop at the crate and not
  // reach the wall at 20 - 0.5 = 19.5.
  crate->setActive(false);
  ASSERT_TRUE(Physics::raycast(Ray{Vec3(0), Vec3(0, 0, 1)}, hit, INFINITY, Layers::Everything, QueryTriggerInteraction::Ignore));
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
  crate->setActive(true);
  ASSERT_TRUE(Physics::raycast(Ray{Vec3(0), Vec3(0, 0, 1)}, hit, INFINITY, Layers::Everything, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, crate->getComponent<BoxCollider>());
}

TEST_F(QueryTest, TriangleMeshesCollideAndConvexMeshesFall) {
  // A static ramp-less floor made of two triangles, and a dropped convex tetrahedron on it.
  GameObject* floor = GameObject::create("Floor");
  floor->transform().setPosition(Vec3(100, 0, 0));
  floor->addComponent<MeshCollider>()->setMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
  GameObject* rock = GameObject::create("Rock");
  rock->transform().setPosition(Vec3(100, 3, 0));
  auto* hull = rock->addComponent<MeshCollider>();
  // The base lies at y = 0 in local space, so the rock's position reads 0 when it rests on the
  // floor.
  hull->setMesh({{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 0.8f, 0}}, {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});
  // Set before the Rigidbody is added, so the falling body has a convex shape from the start.
  hull->setConvex(true);
  rock->addComponent<Rigidbody>();
  steps(100);
  EXPECT_NEAR(rock->transform().position().y, 0.f, 0.05f);
  // Either is accepted: the rock may lie still without having fallen asleep yet.
  EXPECT_TRUE(rock->getComponent<Rigidbody>()->isSleeping() || glm::length(rock->getComponent<Rigidbody>()->velocity()) < 0.05f);
}

}  // namespace

TEST_F(QueryTest, BoundsOfAScaledMeshLeaveItsShapeInTheWorldAlone) {
  // A slope rising along z: a vertical ray through the middle meets it at y = 2.5 (y = 5 at twice the size).
  GameObject* m = GameObject::create("Slope");
  auto* mc = m->addComponent<MeshCollider>();
  mc->setMesh({Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(0, 5, 5)}, {0, 1, 2});
  RaycastHit hit;
  // This first ray puts the shape into the world at scale 1, so the later bounds call has
  // something it could wrongly alter.
  ASSERT_TRUE(Physics::raycast(Vec3(0, 20, 0), Vec3(0, -1, 0), hit));
  m->transform().setLocalScale(Vec3(2));
  // The corner at x = 5 doubles to 10. Asking for bounds must measure the new size without leaving
  // a resized shape behind for the ray below.
  EXPECT_NEAR(mc->bounds().max().x, 10.f, 0.1f);  // measured at the new size, before any step
  m->transform().setLocalScale(Vec3(1));
  ASSERT_TRUE(Physics::raycast(Vec3(0, 20, 0), Vec3(0, -1, 0), hit));
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
}

TEST_F(QueryTest, TheSameMeshBuiltAgainSharesItsTreeYetAnswersAsItsOwnCollider) {
  // A scene reload builds the same terrain again: the copies (and one a hair higher, which must get
  // its own tree) each answer rays as themselves, and a box dropped on the reloaded one stays on it.
  const std::vector<Vec3> slope{Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(0, 5, 5), Vec3(5, 0, 5)};
  const std::vector<std::uint32_t> triangles{0, 1, 2, 1, 3, 2};
  // Builds the slope from the same points each time. A lift raises only the far corner, so even
  // one changed vertex has to count as a different mesh.
  auto place = [&](const char* name, float x, float lift) {
    GameObject* g = GameObject::create(name);
    g->transform().setPosition(Vec3(x, 0, 0));
    std::vector<Vec3> v = slope;
    v[2].y += lift;
    auto* mc = g->addComponent<MeshCollider>();
    mc->setMesh(v, triangles);
    return mc;
  };
  // Checks the collider as well as the height: with a shared tree, a hit could be credited to the
  // wrong copy while the height still looked right.
  auto heightAt = [](float x, Collider* expected) {
    RaycastHit hit;
    EXPECT_TRUE(Physics::raycast(Vec3(x, 20, 0), Vec3(0, -1, 0), hit, INFINITY, Layers::Everything,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, expected);
    return hit.point.y;
  };
  MeshCollider* first = place("First", 200, 0.f);
  MeshCollider* second = place("Second", 220, 0.f);
  MeshCollider* higher = place("Higher", 240, 1.f);
  steps(1);
  EXPECT_NEAR(heightAt(200, first), 2.5f, 1e-3f);
  EXPECT_NEAR(heightAt(220, second), 2.5f, 1e-3f);
  // The middle is halfway up the slope, so a corner at 5 + 1 = 6 gives 3. A tree wrongly shared
  // with the others would give 2.5.
  EXPECT_NEAR(heightAt(240, higher), 3.f, 1e-3f);

  // The second copy must keep working when the one it shares with is gone, and the copy placed
  // afterwards must work in the same spot.
  GameObject::destroy(&first->gameObject());
  steps(1);
  EXPECT_NEAR(heightAt(220, second), 2.5f, 1e-3f);
  MeshCollider* again = place("Again", 200, 0.f);
  steps(1);
  EXPECT_NEAR(heightAt(200, again), 2.5f, 1e-3f);
  EXPECT_NEAR(again->bounds().max().y, 5.f, 0.05f);
  GameObject* rock = box(Vec3(200, 6, 0), Vec3(0.5f), 1.f);
  // 3 s, in which a free fall would cover about 44 m.
  steps(150);
  // It slides down the slope; through it, it would have fallen tens of metres.
  EXPECT_GT(rock->transform().position().y, 0.f);
}
