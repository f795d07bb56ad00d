/*
 * Builds the objects the vehicle meets in a level, from the plan's pickups and ground lists.
 * buildPickups first makes one Looks, the meshes and materials that objects of a kind share, then
 * passes it to airPickups and groundItems, which create the objects with their colliders and game
 * components. Heights in the air count from the course floor, while things standing on the ground
 * take the terrain's height at their place. The mesh functions merge simple shapes into one mesh
 * per kind, and the props that stand on the ground have their origin at the base, so an object can
 * be put straight at ground height.
 */
#include "content/levels/PickupBuilder.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "content/levels/LevelBuilder.h"
#include "engine/core/Core.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/ParticleSystem.h"
#include "game/pickups/PickupLayers.h"
#include "game/pickups/Pickups.h"
#include "game/pickups/Props.h"

namespace content {

using namespace engine;

namespace {

constexpr float kCoinRadius = 0.75f;     // m
// Wider than the disc by 0.15 m, so a near miss still collects the coin.
constexpr float kCoinReach = 0.9f;       // m, the coin's trigger
constexpr float kPropMass = 2.f;         // kg: a hit at flight speed throws a prop far
constexpr float kPlaneMass = 12.f;       // kg

// Scales first, then turns, then moves, so neither the scale nor the turn affects the position.
// The angles are in degrees.
Mat4 placed(Vec3 position, Vec3 euler = Vec3(0), Vec3 scale = Vec3(1)) {
  Mat4 m = glm::translate(Mat4(1.f), position) * glm::mat4_cast(quatFromEuler(euler));
  return glm::scale(m, scale);
}

// Position and angles are relative to the parent, so what hangs under a turned group turns with
// it.
GameObject* child(const std::string& name, GameObject& parent, Vec3 position = Vec3(0), Vec3 euler = Vec3(0)) {
  GameObject* go = GameObject::create(name, &parent.transform());
  go->transform().setLocalPosition(position);
  go->transform().setLocalEulerAngles(euler);
  return go;
}

// Takes over the finished mesh; the bounds are worked out here, once the parts are in, so
// appending afterwards would leave them out of date.
std::shared_ptr<Mesh> named(Mesh&& mesh, const char* name) {
  auto out = std::make_shared<Mesh>(std::move(mesh));
  out->name = name;
  out->recalculateBounds();
  return out;
}

// Outline counter-clockwise, as extrude wants it.
std::vector<Vec2> ccw(std::vector<Vec2> outline) {
  // Sums the cross products of neighbouring points, twice the signed area, with the last point
  // wrapping round to the first. A negative sum means clockwise: the boost's chevron gives about
  // -1.81 and is reversed. An empty outline passes through unchanged.
  float area = 0.f;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 &a = outline[i], &b = outline[(i + 1) % outline.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0.f) std::reverse(outline.begin(), outline.end());
  return outline;
}

// A gold coin standing up, facing along z: the disc, a raised rim and a raised centre.
std::shared_ptr<Mesh> coinMesh() {
  Mesh m;
  // The cylinder and torus have their axis along y; a quarter turn about x lays it along z, so the
  // coin stands upright.
  const Vec3 up(90.f, 0.f, 0.f);
  // Few faces: a level shows dozens of coins at once.
  m.append(*Meshes::cylinder(kCoinRadius, kCoinRadius, 0.14f, 16, Color::hex(0xffc81e)), placed(Vec3(0), up));
  m.append(*Meshes::torus(kCoinRadius - 0.04f, 0.07f, 16, 3, Color::hex(0xffe066)), placed(Vec3(0), up));
  // At 0.2 m thick against the disc's 0.14, the centre stands out 0.03 m on both faces.
  m.append(*Meshes::cylinder(0.36f, 0.36f, 0.2f, 10, Color::hex(0xffe680)), placed(Vec3(0), up));
  return named(std::move(m), "Pickup/Coin");
}

// Two chevrons pointing up inside a ring: the boost.
std::shared_ptr<Mesh> boostMesh() {
  Mesh m;
  // Listed clockwise from the tip, which is why it goes through ccw before extrude.
  std::vector<Vec2> chevron = ccw({{0.f, 0.55f}, {0.95f, -0.35f}, {0.62f, -0.62f}, {0.f, -0.02f}, {-0.62f, -0.62f}, {-0.95f, -0.35f}});
  m.append(*Meshes::extrude(chevron, 0.3f, Color::hex(0x3ff2ff)), placed({0.f, 0.38f, 0.f}));
  // 0.8 m below the first chevron, which leaves a gap of 0.23 m in the middle: the upper notch is
  // at 0.36 and the lower tip at 0.13.
  m.append(*Meshes::extrude(chevron, 0.3f, Color::hex(0xb8fbff)), placed({0.f, -0.42f, 0.f}));
  m.append(*Meshes::torus(1.45f, 0.09f, 26, 6, Color::hex(0xff9f1c)), placed(Vec3(0), {90.f, 0.f, 0.f}));
  return named(std::move(m), "Pickup/Boost");
}

// A horseshoe magnet, red and blue halves with silver tips, in the xy plane.
std::shared_ptr<Mesh> magnetMesh() {
  constexpr float outer = 0.95f, inner = 0.45f, leg = 0.75f;
  Mesh m;
  for (int side = 0; side < 2; ++side) {
    // Mirrors the half: -1 sweeps the arc from 270 down to 180 degrees, the left side, and 1 from
    // 270 up to 360, the right.
    float s = side == 0 ? -1.f : 1.f;
    std::vector<Vec2> half;
    for (int i = 0; i <= 8; ++i) {  // the outer arc from the bottom to the side
      float a = (270.f + s * 90.f * static_cast<float>(i) / 8.f) * Mathf::Deg2Rad;
      half.push_back({outer * std::cos(a), outer * std::sin(a)});
    }
    half.push_back({s * outer, leg});
    half.push_back({s * inner, leg});
    // Goes back along the inner arc to close the outline. The two halves wind in opposite
    // directions, so ccw reverses the left one.
    for (int i = 8; i >= 0; --i) {
      float a = (270.f + s * 90.f * static_cast<float>(i) / 8.f) * Mathf::Deg2Rad;
      half.push_back({inner * std::cos(a), inner * std::sin(a)});
    }
    m.append(*Meshes::extrude(ccw(half), 0.42f, Color::hex(side == 0 ? 0xe63946 : 0x2f6fe4)));
    // The tip rests on the leg's end at y 0.75 and is 0.02 m deeper than the leg, so their faces
    // do not coincide.
    m.append(*Meshes::box({outer - inner, 0.3f, 0.44f}, Color::hex(0xe9eef5)),
             placed({s * (outer + inner) * 0.5f, leg + 0.15f, 0.f}));
  }
  return named(std::move(m), "Pickup/Magnet");
}

// The outer tube leaves an opening of 2.9 m radius and the inner ring narrows it to 2.68 m, which
// the gate's size in airPickups has to fit.
std::shared_ptr<Mesh> hoopMesh(Color ring, Color inner) {
  Mesh m;
  m.append(*Meshes::torus(3.2f, 0.3f, 32, 8, ring), placed(Vec3(0), {90.f, 0.f, 0.f}));
  m.append(*Meshes::torus(2.75f, 0.07f, 32, 4, inner), placed(Vec3(0), {90.f, 0.f, 0.f}));
  // The name follows from the colour: the orange ring has more red than blue and becomes the flip
  // hoop, the violet one the roll hoop. Another ring colour can change the name.
  return named(std::move(m), ring.r > ring.b ? "Pickup/HoopFlip" : "Pickup/HoopRoll");
}

std::shared_ptr<Mesh> crateMesh() {
  Mesh m;
  const Color wood = Color::hex(0xc98b45), plank = Color::hex(0x8a5a2b);
  m.append(*Meshes::box(Vec3(1.2f), wood), placed({0.f, 0.6f, 0.f}));
  for (int face = 0; face < 4; ++face) {  // a frame on each side
    // Turns about the crate's vertical axis. Parts multiplied behind it are placed as if on the +z
    // face, and the matrix then carries them round to their own side.
    Mat4 f = placed({0.f, 0.6f, 0.f}, {0.f, 90.f * static_cast<float>(face), 0.f});
    for (float y : {-0.53f, 0.53f}) m.append(*Meshes::box({1.24f, 0.14f, 0.05f}, plank), f * placed({0.f, y, 0.61f}));
    // Lying at 45 degrees, the 1.5 m brace spans about 1.16 m each way and stays within the 1.2 m
    // face.
    m.append(*Meshes::box({0.14f, 1.5f, 0.05f}, plank), f * placed({0.f, 0.f, 0.61f}, {0.f, 0.f, 45.f}));
  }
  return named(std::move(m), "Pickup/Crate");
}

std::shared_ptr<Mesh> barrelMesh() {
  Mesh m;
  m.append(*Meshes::cylinder(0.45f, 0.45f, 1.2f, 14, Color::hex(0xd62828)), placed({0.f, 0.6f, 0.f}));
  for (float y : {0.22f, 0.98f}) m.append(*Meshes::cylinder(0.47f, 0.47f, 0.08f, 14, Color::hex(0x3a3d45)), placed({0.f, y, 0.f}));
  // The lid's disc reaches 0.015 m above the barrel's top at 1.2, so the two surfaces do not
  // flicker against each other.
  m.append(*Meshes::cylinder(0.36f, 0.36f, 0.02f, 14, Color::hex(0xffd166)), placed({0.f, 1.205f, 0.f}));
  return named(std::move(m), "Pickup/Barrel");
}

std::shared_ptr<Mesh> coneMesh() {
  Mesh m;
  m.append(*Meshes::box({0.7f, 0.08f, 0.7f}, Color::hex(0x2b2d42)), placed({0.f, 0.04f, 0.f}));
  m.append(*Meshes::cylinder(0.3f, 0.f, 0.9f, 12, Color::hex(0xff6b1a)), placed({0.f, 0.53f, 0.f}));
  // The stripe follows the cone's slope 0.03 m outside it: at its lower edge, y 0.48, the cone's
  // radius is 0.167 against 0.2, and at its upper edge, y 0.68, it is 0.1 against 0.13.
  m.append(*Meshes::cylinder(0.2f, 0.13f, 0.2f, 12, Color::hex(0xffffff)), placed({0.f, 0.58f, 0.f}));
  return named(std::move(m), "Pickup/Cone");
}

// A small high-wing plane pointing along +z, wheels down at y 0.
std::shared_ptr<Mesh> planeMesh() {
  Mesh m;
  const Color body = Color::hex(0xf4f6fa), trim = Color::hex(0xe63946), dark = Color::hex(0x2b2d42);
  // Turned a quarter about x so that the fuselage lies along z. Resizing it or the wing means
  // changing the two box colliders in groundItems as well.
  m.append(*Meshes::capsule(0.75f, 6.2f, 14, 8, body), placed({0.f, 1.5f, 0.f}, {90.f, 0.f, 0.f}));
  m.append(*Meshes::box({9.f, 0.16f, 1.5f}, trim), placed({0.f, 2.3f, 0.6f}));
  m.append(*Meshes::box({3.2f, 0.12f, 0.8f}, trim), placed({0.f, 1.7f, -2.7f}));
  m.append(*Meshes::box({0.14f, 1.4f, 1.0f}, trim), placed({0.f, 2.4f, -2.75f}));
  m.append(*Meshes::sphere(0.62f, 12, 8, Color::hex(0x35506b)), placed({0.f, 1.95f, 1.2f}, Vec3(0), {0.9f, 0.8f, 1.4f}));
  m.append(*Meshes::box({0.16f, 2.4f, 0.1f}, dark), placed({0.f, 1.5f, 3.2f}));
  m.append(*Meshes::cylinder(0.22f, 0.05f, 0.4f, 10, trim), placed({0.f, 1.5f, 3.25f}, {90.f, 0.f, 0.f}));
  for (float x : {-0.9f, 0.9f}) {
    m.append(*Meshes::box({0.08f, 1.0f, 0.08f}, dark), placed({x * 0.8f, 0.7f, 1.0f}, {0.f, 0.f, x > 0 ? 25.f : -25.f}));
    // The wheel's centre is as high as its radius, 0.3 m, and the tail wheel's likewise at 0.16,
    // so the plane stands on y 0.
    m.append(*Meshes::cylinder(0.3f, 0.3f, 0.16f, 12, dark), placed({x, 0.3f, 1.0f}, {0.f, 0.f, 90.f}));
  }
  m.append(*Meshes::cylinder(0.16f, 0.16f, 0.1f, 10, dark), placed({0.f, 0.16f, -2.6f}, {0.f, 0.f, 90.f}));
  return named(std::move(m), "Pickup/Plane");
}

// A treasure chest on a glowing gold ring.
std::shared_ptr<Mesh> rewardBoxMesh() {
  Mesh m;
  const Color wood = Color::hex(0x9c4f1f), gold = Color::hex(0xffc81e);
  m.append(*Meshes::box({1.7f, 0.9f, 1.1f}, wood), placed({0.f, 0.45f, 0.f}));
  // Laid along x with its centre on the chest's top edge: the lower half is hidden in the box and
  // the upper half makes the domed lid. Its diameter of 1.1 m equals the box's depth.
  m.append(*Meshes::cylinder(0.55f, 0.55f, 1.7f, 12, wood), placed({0.f, 0.9f, 0.f}, {0.f, 0.f, 90.f}, {1.f, 1.f, 1.f}));
  for (float x : {-0.6f, 0.f, 0.6f})
    m.append(*Meshes::box({0.14f, 1.55f, 1.16f}, gold), placed({x, 0.75f, 0.f}));
  m.append(*Meshes::box({0.3f, 0.34f, 0.1f}, Color::hex(0xfff1a8)), placed({0.f, 0.85f, 0.58f}));
  m.append(*Meshes::torus(2.1f, 0.12f, 28, 4, gold), placed({0.f, 0.06f, 0.f}));
  return named(std::move(m), "Pickup/RewardBox");
}

// Made once per buildPickups call and handed round by reference, so a row of fifty coins points to
// one mesh and one material. A change to a member shows on whatever uses it.
struct Looks {
  std::shared_ptr<Mesh> coin, boost, magnet, hoopFlip, hoopRoll, crate, barrel, cone, plane, rewardBox;
  std::shared_ptr<Material> gold, glow, shiny, solid, spark;
  Looks() {
    coin = coinMesh();
    boost = boostMesh();
    magnet = magnetMesh();
    hoopFlip = hoopMesh(Color::hex(0xff8c1a), Color::hex(0xfff1a8));
    hoopRoll = hoopMesh(Color::hex(0x7b2cbf), Color::hex(0x3ff2ff));
    crate = crateMesh();
    barrel = barrelMesh();
    cone = coneMesh();
    plane = planeMesh();
    rewardBox = rewardBoxMesh();
    gold = Material::create("Pickup/Gold");
    gold->specular = 0.9f;
    gold->shininess = 56.f;
    gold->emissionColor = Color(0.42f, 0.3f, 0.04f, 1.f);  // bright on the shaded side and at night too
    // Unlit and free of fog, so the boost and the hoops keep their colours at a distance and in
    // the dark.
    glow = Material::create("Pickup/Glow");
    glow->unlit = true;
    glow->receiveFog = false;
    shiny = Material::create("Pickup/Shiny");
    shiny->specular = 0.7f;
    shiny->shininess = 40.f;
    shiny->emissionColor = Color(0.18f, 0.18f, 0.18f, 1.f);
    solid = Material::create("Pickup/Solid");
    solid->specular = 0.2f;
    spark = Material::create("Pickup/Spark", Color(1.f, 0.85f, 0.4f, 1.f));
    spark->transparent = true;
    spark->unlit = true;
    // Additive blending adds the sparks' colour to what lies behind, so overlapping sparks get
    // brighter.
    spark->blend = BlendMode::Additive;
  }
};

// Returns the renderer for callers that need it later: the coin passes its own on to
// InteractionCoin.
MeshRenderer* show(GameObject& go, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
                   bool shadows) {
  auto* r = go.addComponent<MeshRenderer>(mesh, material);
  r->castShadows = shadows;
  return r;
}

// The collect effect: one burst of sparks, left inactive until the pickup switches it on.
GameObject* burst(GameObject& parent, const Looks& looks, Color a, Color b, int count, float speed) {
  GameObject* go = child("particles", parent);
  auto* ps = go->addComponent<ParticleSystem>();
  ps->setSharedMaterial(looks.spark);
  // Plays as soon as the object becomes active, so switching it on is enough to fire the effect.
  ps->playOnAwake = true;
  ps->looping = false;
  ps->duration = 1.f;
  // No steady stream: the particles come from the burst at time 0.
  ps->rateOverTime = 0.f;
  ps->bursts = {ParticleBurst{0.f, count, 1, 0.1f}};
  ps->startLifetime = {0.35f, 0.7f};
  // Speeds vary between half and full: the coin's 4 gives 2 to 4 m/s.
  ps->startSpeed = {speed * 0.5f, speed};
  ps->startSize = {0.15f, 0.35f};
  ps->startColor = a;
  ps->startColorMax = b;
  ps->randomColorBetween = true;
  ps->shape = EmitterShape::Sphere;
  ps->shapeRadius = 0.3f;
  // In world space the sparks stay where they were thrown, even if the pickup moves on.
  ps->simulationSpace = SimulationSpace::World;
  ps->sizeOverLifetime = Curve::linear(1.f, 0.f);
  // Exactly enough for the one burst; a second burst added above would need a higher limit.
  ps->maxParticles = count;
  go->setActive(false);
  return go;
}

// The collider sits on the pickup's root, not on the bobbing look, and the layer is set along with
// it. The hoop has a box instead of a sphere and does these steps itself.
void trigger(GameObject& go, float radius) {
  auto* c = go.addComponent<SphereCollider>();
  c->setRadius(radius);
  c->setIsTrigger(true);
  go.setLayer(game::PickupLayers::pickup());
}

// The pickups in the air. Each kind shares one mesh; none casts a shadow. The idle motion turns and
// bobs the look, a child, so that the trigger stays still and the physics has nothing to follow.
void airPickups(GameObject& root, const LevelPlan& plan, const Looks& looks) {
  // Without pickups there is no empty "Pickups" object in the scene.
  if (plan.pickups.empty()) return;
  GameObject* pickups = child("Pickups", root);
  const float floor = plan.terrain.floor;
  // The counters run over the whole plan, so names stay unique within a kind: after a row of five
  // coins the next row starts at Coin5.
  int coins = 0, boosts = 0, magnets = 0, hoops = 0;
  for (const LevelPickup& p : plan.pickups) {
    Vec3 at(p.at.x, floor + p.at.y, p.at.z);
    if (p.kind == "coins") {
      Vec3 to(p.to.x, floor + p.to.y, p.to.z);
      for (int i = 0; i < p.count; ++i) {
        // The ends are included, so the row has count - 1 gaps; a single coin is handled apart to
        // avoid dividing by zero and lands on `at`.
        float t = p.count == 1 ? 0.f : static_cast<float>(i) / static_cast<float>(p.count - 1);
        // The factor 4t(1 - t) is 0 at both ends and 1 in the middle. With five coins and an arc
        // of 3 m the lifts are 0, 2.25, 3, 2.25 and 0. A negative arc makes the row sag.
        Vec3 q = at + (to - at) * t + Vec3(0.f, p.arc * 4.f * t * (1.f - t), 0.f);
        GameObject* coin = child("Coin" + std::to_string(coins++), *pickups, q);
        GameObject* mesh = child("Look", *coin);
        auto* look = show(*mesh, looks.coin, looks.gold, false);
        trigger(*coin, kCoinReach);
        mesh->addComponent<game::PickupIdle>([](game::PickupIdle& idle) {
          idle.spinSpeed = 200.f;
          idle.bobHeight = 0.12f;
          idle.bobPeriod = 1.6f;
        });
        GameObject* fx = burst(*coin, looks, Color::hex(0xfff1a8), Color::hex(0xffb300), 14, 4.f);
        // The coin is given its renderer besides the effect, while the boost and magnet get just
        // the effect.
        coin->addComponent<game::InteractionCoin>([&](game::InteractionCoin& c) {
          c.particles = fx;
          c._mesh = look;
        });
      }
    } else if (p.kind == "boost") {
      GameObject* boost = child("Boost" + std::to_string(boosts++), *pickups, at);
      GameObject* mesh = child("Look", *boost);
      show(*mesh, looks.boost, looks.glow, false);
      trigger(*boost, 1.6f);
      mesh->addComponent<game::PickupIdle>([](game::PickupIdle& idle) {
        // The boost bobs without spinning, so its chevrons keep pointing up and facing along the
        // course.
        idle.spinSpeed = 0.f;
        idle.bobHeight = 0.3f;
        idle.bobPeriod = 1.2f;
      });
      GameObject* fx = burst(*boost, looks, Color::hex(0x3ff2ff), Color::hex(0xffffff), 24, 7.f);
      boost->addComponent<game::InteractionBoost>([&](game::InteractionBoost& b) { b._particles = {fx}; });
    } else if (p.kind == "magnet") {
      GameObject* magnet = child("Magnet" + std::to_string(magnets++), *pickups, at);
      GameObject* mesh = child("Look", *magnet);
      show(*mesh, looks.magnet, looks.shiny, false);
      trigger(*magnet, 1.4f);
      mesh->addComponent<game::PickupIdle>([](game::PickupIdle& idle) {
        idle.spinSpeed = 90.f;
        idle.bobHeight = 0.3f;
        idle.bobPeriod = 1.4f;
      });
      GameObject* fx = burst(*magnet, looks, Color::hex(0xff4d5a), Color::hex(0x5a8cff), 20, 6.f);
      magnet->addComponent<game::InteractionMagnet>([&](game::InteractionMagnet& m) { m._particles = {fx}; });
    } else if (p.kind == "hoop") {
      // Chooses the look and the spark colours; a "Y" hoop shares the flip hoop's look but still
      // gets its own stunt direction below.
      bool roll = p.direction == "Z";
      GameObject* hoop = child("Hoop" + std::to_string(hoops++), *pickups, at);
      show(*hoop, roll ? looks.hoopRoll : looks.hoopFlip, looks.glow, false);  // a bright ring by day and night
      auto* gate = hoop->addComponent<BoxCollider>();  // the opening, not the ring
      // Half a side is 2.6 m, just inside the inner ring's 2.68 m opening. The 1.2 m depth gives a
      // fast vehicle something to overlap.
      gate->setSize({5.2f, 5.2f, 1.2f});
      gate->setIsTrigger(true);
      hoop->setLayer(game::PickupLayers::pickup());
      GameObject* fx = burst(*hoop, looks, roll ? Color::hex(0xc77dff) : Color::hex(0xffd166),
                             roll ? Color::hex(0x3ff2ff) : Color::hex(0xff6b1a), 40, 9.f);
      // Widens the burst's 0.3 m default so that the sparks start across the whole hoop and not
      // from its centre.
      fx->getComponent<ParticleSystem>()->shapeRadius = 3.f;
      hoop->addComponent<game::InteractionHoop>([&](game::InteractionHoop& h) {
        h._particle = fx;
        h.stuntDirection = p.direction == "Z" ? game::StuntDirection::Z
                           : p.direction == "Y" ? game::StuntDirection::Y
                                                : game::StuntDirection::X;
      });
    }
  }
}

// A kinematic body that the first hit turns loose.
Rigidbody* resting(GameObject& go, float mass) {
  auto* rb = go.addComponent<Rigidbody>();
  rb->setMass(mass);
  rb->setIsKinematic(true);
  return rb;
}

// Makes one prop of a group at a place relative to the group, so the group's yaw turns the
// arrangement as a whole. The collider comes in as a function because crates, barrels and cones
// differ in shape but share the mass, material and game component.
void loose(GameObject& group, const std::string& name, const Vec3& local, float yaw, const std::shared_ptr<Mesh>& mesh,
           const Looks& looks, const std::function<void(GameObject&)>& collider) {
  GameObject* go = child(name, group, local, {0.f, yaw, 0.f});
  show(*go, mesh, looks.solid, true);
  collider(*go);
  resting(*go, kPropMass);
  go->addComponent<game::InteractionProp>();
}

void groundItems(GameObject& root, const LevelPlan& plan, const Looks& looks) {
  if (plan.ground.empty()) return;
  GameObject* ground = child("Ground", root);
  const float floor = plan.terrain.floor;
  int crates = 0, barrels = 0, cones = 0, planes = 0, boxes = 0;
  for (const LevelGroundItem& g : plan.ground) {
    // The second coordinate of `at` is the course's z. The terrain is sampled once, at the group's
    // origin, and the pieces of a group share that height.
    Vec3 base(g.at.x, terrainHeight(plan, g.at.x, g.at.y), g.at.y);
    if (g.kind == "crates" || g.kind == "barrels" || g.kind == "cones") {
      // A group turned by yaw: five crates, four barrels, a row of five cones.
      GameObject* group = child(g.kind + std::to_string(g.kind == "crates" ? crates : g.kind == "barrels" ? barrels : cones),
                                *ground, base, {0.f, g.yaw, 0.f});
      if (g.kind == "crates") {
        // Counted up after the group has been named with the old value, so numbering starts at 0.
        ++crates;
        // The crate's origin is at its base, so the box is raised by half its height to cover the
        // mesh.
        auto box = [](GameObject& go) { go.addComponent<BoxCollider>()->setSize(Vec3(1.2f)); go.getComponent<BoxCollider>()->setCenter({0.f, 0.6f, 0.f}); };
        // Side by side on the ground: a kinematic prop stays where it is until hit, so nothing stacks.
        const Vec3 spots[] = {{-1.3f, 0.f, 0.f}, {0.f, 0.f, 0.2f}, {1.3f, 0.f, -0.1f}, {-0.6f, 0.f, 1.4f}, {0.7f, 0.f, 1.35f}};
        // Alternate turns of -6 and 8 degrees keep the crates from looking lined up.
        for (int n = 0; n < 5; ++n) loose(*group, "Crate" + std::to_string(n), spots[n], n % 2 ? 8.f : -6.f, looks.crate, looks, box);
      } else if (g.kind == "barrels") {
        ++barrels;
        auto capsule = [](GameObject& go) {
          auto* c = go.addComponent<CapsuleCollider>();
          c->setRadius(0.45f);
          c->setHeight(1.2f);
          c->setCenter({0.f, 0.6f, 0.f});
        };
        // The closest two barrels are about 0.99 m apart, more than the 0.9 m diameter, so they
        // start without touching. Keep that gap when moving a spot.
        const Vec3 spots[] = {{-0.5f, 0.f, 0.f}, {0.5f, 0.f, 0.f}, {0.f, 0.f, 0.85f}, {1.f, 0.f, 0.9f}};
        for (int n = 0; n < 4; ++n) loose(*group, "Barrel" + std::to_string(n), spots[n], 35.f * n, looks.barrel, looks, capsule);
      } else {
        ++cones;
        auto box = [](GameObject& go) {
          auto* c = go.addComponent<BoxCollider>();
          c->setSize({0.6f, 0.9f, 0.6f});
          c->setCenter({0.f, 0.45f, 0.f});
        };
        // Centred on the group: the offsets run from -3.2 to 3.2 m in steps of 1.6.
        for (int i = 0; i < 5; ++i) loose(*group, "Cone" + std::to_string(i), {(i - 2) * 1.6f, 0.f, 0.f}, 0.f, looks.cone, looks, box);
      }
    } else if (g.kind == "plane") {
      bool flying = !g.path.empty();
      // A flying plane starts on its path's first point, measured from the course floor; a parked
      // one stands on the terrain at `at`.
      Vec3 start = flying ? Vec3(g.path[0].x, floor + g.path[0].y, g.path[0].z) : base;
      GameObject* plane = child("Plane" + std::to_string(planes++), *ground, start, {0.f, g.yaw, 0.f});
      show(*plane, looks.plane, looks.solid, true);
      plane->setTag("Interactable");
      // Two boxes on one body, a long one for the fuselage and a flat one for the wing, so the
      // empty space under the wing does not count as a hit.
      auto* hull = plane->addComponent<BoxCollider>();
      hull->setSize({1.5f, 1.6f, 6.8f});
      hull->setCenter({0.f, 1.5f, 0.f});
      auto* wing = plane->addComponent<BoxCollider>();
      wing->setSize({9.f, 0.4f, 1.6f});
      wing->setCenter({0.f, 2.3f, 0.6f});
      Rigidbody* rb = resting(*plane, kPlaneMass);
      // Stays null for a parked plane and is passed on that way, so a null flyingVehicle means the
      // plane has no path.
      game::PathMover* mover = nullptr;
      if (flying) {
        mover = plane->addComponent<game::PathMover>([&](game::PathMover& m) {
          // The floor is added here as it was for the start, so the first point and the plane's
          // position agree.
          for (const Vec3& q : g.path) m.points.push_back({q.x, floor + q.y, q.z});
          m.speed = g.speed;
          // The plane already stands on point 0, so it heads for point 1 first. This needs two
          // points, which readGround ensures by clearing a path of one.
          m.target = 1;
        });
      }
      plane->addComponent<game::InteractionPlane>([&](game::InteractionPlane& p) {
        p.rb = rb;
        p.flyingVehicle = mover;
      });
    } else if (g.kind == "rewardBox") {
      GameObject* box = child("RewardBox" + std::to_string(boxes++), *ground, base, {0.f, g.yaw, 0.f});
      show(*box, looks.rewardBox, looks.gold, true);
      // The chest has no solid collider: the zone, 4 m square and 3 m high from the ground up, is
      // a trigger that a vehicle can drive through.
      auto* zone = box->addComponent<BoxCollider>();
      zone->setSize({4.f, 3.f, 4.f});
      zone->setCenter({0.f, 1.5f, 0.f});
      zone->setIsTrigger(true);
      box->addComponent<game::BoxCollection>();
    }
  }
}

}  // namespace

// Expects a plan that came through readLevelPlan. An unknown kind matches no branch in airPickups
// or groundItems and would be passed over without a message, so a new kind has to be added to the
// reader's list and here.
void buildPickups(GameObject& root, const LevelPlan& plan, std::vector<std::string>& errors) {
  (void)errors;  // kinds and values were checked when the plan was read
  Looks looks;
  airPickups(root, plan, looks);
  groundItems(root, plan, looks);
}

}  // namespace content
