/*
 * Turns a level plan into the objects of a playable level. The scene data's "level" builder loads
 * the JSON file into a LevelPlan and passes it to buildLevel, where Builder creates light, ground,
 * water, ramp with slingshot, finish, props, sky and pickups. Positions come from three pure
 * functions of the plan, layoutOf, rampSurface and terrainHeight, so the meshes, colliders and
 * props agree without asking one another. The lip of the ramp is z 0 and the course runs towards
 * +z. Problems are collected as text, and a file that cannot be read still yields a default world.
 */
#include "content/levels/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/levels/PickupBuilder.h"
#include "content/levels/PropMeshes.h"
#include "content/scenes/Scenes.h"
#include "engine/core/Core.h"
#include "engine/core/SceneData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"
#include "engine/render/Water.h"
#include "engine/render/LineRenderer.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeSolver.h"
#include "game/launch/DirectionPointer.h"
#include "game/launch/Slingshot.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/LevelCompleteTrigger.h"

namespace content {

using namespace engine;

namespace {

constexpr float kTile = 70.f;          // m, terrain tile side
constexpr float kGroundFriction = 1.2f;   // terrain, Coulomb, averaged with a vehicle body's 0.6
constexpr float kGroundBounciness = 0.2f; // terrain restitution, averaged with the body's 0
constexpr float kRampBottom = 0.6f;    // m, the ramp's low point above the floor
constexpr float kDeckThickness = 0.5f; // m
constexpr float kRailFlare = 0.6f;        // m the rails bend outward by at the lip
constexpr float kRailFlareLength = 3.f;   // m before the lip where the bend starts
constexpr int kBandVariants = 5;       // the band's look per slingshot level
constexpr int kBandParticles = 24;     // per half band, post to centre

// Rises from 0 at a to 1 at b with level ends, and stays constant outside; a and b must differ.
// For example, a quarter of the way gives 0.0625 * 2.5 = 0.156.
float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// Gives the wave numbered k its own offset in radians, fixed by the level's seed. Seed 1 with k 2
// gives 1.618 + 4.798 = 6.416, which wraps to 0.133. Changing a k used elsewhere reshapes existing
// levels.
float phase(int seed, int k) { return std::fmod(static_cast<float>(seed) * 1.618f + static_cast<float>(k) * 2.399f, 6.2832f); }

// 0..1 per point, stable: face colours jitter with it.
float hash(float x, float z) { return std::fmod(std::fabs(std::sin(x * 12.9898f + z * 78.233f) * 43758.5453f), 1.f); }

// How far inside a water area a point is: 0 at the middle, 1 on its rounded-rectangle edge.
float waterShape(const LevelWater& w, float x, float z) {
  // Both distances are measured in half sizes, so a corner of the rectangle gives 1 + 1 = 2. In
  // water 40 m wide, a point 30 m from the middle gives 1.5 to the fourth power, about 5.06.
  float dx = std::fabs(x - w.center.x) / (w.size.x * 0.5f), dz = std::fabs(z - w.center.y) / (w.size.y * 0.5f);
  return std::pow(dx, 4.f) + std::pow(dz, 4.f);
}

Mat4 placed(Vec3 position, Vec3 euler = Vec3(0), Vec3 scale = Vec3(1)) {
  // The matrices apply from right to left: a point is scaled, then turned, then moved, so the
  // position is not affected by the scale.
  Mat4 m = glm::translate(Mat4(1.f), position) * glm::mat4_cast(quatFromEuler(euler));
  return glm::scale(m, scale);
}

GameObject* child(const char* name, GameObject& parent, Vec3 position = Vec3(0), Vec3 euler = Vec3(0)) {
  GameObject* go = GameObject::create(name, &parent.transform());
  go->transform().setLocalPosition(position);
  go->transform().setLocalEulerAngles(euler);
  return go;
}

MeshRenderer* render(GameObject& go, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                     bool castShadows = true) {
  auto* r = go.addComponent<MeshRenderer>(std::move(mesh), std::move(material));
  r->castShadows = castShadows;
  return r;
}

// Takes over a mesh assembled from pieces. The bounds are worked out again here because the pieces
// were appended or bent afterwards, and the renderer culls by them.
std::shared_ptr<Mesh> finished(Mesh&& mesh, const char* name) {
  auto out = std::make_shared<Mesh>(std::move(mesh));
  out->name = name;
  out->recalculateBounds();
  return out;
}

// The materials of one level: everything solid is vertex-coloured over white.
struct Materials {
  // One set of materials is shared by the level's objects; colour differences between solid parts
  // live in their vertices, which is what lets many pieces merge into one mesh.
  std::shared_ptr<Material> solid, ramp, ground, glow, cloud, star, spark, arrow;
  explicit Materials(const LevelPalette& p) {
    solid = Material::create("Level/Props");
    solid->specular = 0.15f;
    ramp = Material::create("Level/Ramp");
    ramp->specular = 0.3f;
    ground = Material::create("Level/Ground");
    glow = Material::create("Level/Glow");  // neon: the vertex colour as is
    glow->unlit = true;
    // Neon strips keep their full colour at a distance instead of fading into the night fog.
    glow->receiveFog = false;
    cloud = Material::create("Level/Cloud", p.cloud);
    cloud->emissionColor = Color(p.cloud.r * 0.3f, p.cloud.g * 0.3f, p.cloud.b * 0.3f, 1.f);
    star = Material::create("Level/Star");
    star->unlit = true;
    star->receiveFog = false;
    spark = Material::create("Level/Spark", Color(1.f, 0.75f, 0.3f, 1.f));
    spark->transparent = true;
    spark->unlit = true;
    spark->blend = BlendMode::Additive;
    // The aiming arrow glows; its hue follows the sideways pull.
    arrow = Material::create("Level/Arrow", Color(1.f, 0.85f, 0.2f, 0.9f));
    arrow->transparent = true;
    arrow->unlit = true;
    arrow->emissionColor = Color(1.2f, 0.8f, 0.1f, 1.f);
  }
};

class Builder {
 public:
  // Keeps references to the root and the plan, so both must outlive the builder.
  Builder(GameObject& root, const LevelPlan& plan) : root_(root), plan_(plan), p_(plan.palette), mat_(p_), layout_(layoutOf(plan)) {}

  // The steps place things by formula, not by looking at objects built earlier, so the finish,
  // lights and props need no ground mesh to stand on.
  void build() {
    environment();
    terrain();
    water();
    ramp();
    finish();
    props();
    sky();
    places();
  }

 private:
  void environment() {
    GameObject* sun = child("Sun", root_, Vec3(0), p_.sunAngles);
    auto* light = sun->addComponent<Light>();
    light->color = p_.sun;
    light->intensity = p_.sunIntensity;
    light->shadowStrength = 0.7f;
    light->shadowDistance = 90.f;
    // The settings are kept in a component on the level's root, so they belong to the level's
    // object.
    auto* env = root_.addComponent<RenderEnvironment>();
    RenderSettings& s = env->settings;
    s.skyTopColor = p_.skyTop;
    s.skyHorizonColor = p_.skyHorizon;
    s.skyBottomColor = p_.skyBottom;
    s.fogColor = p_.fog;
    s.fogStartDistance = p_.fogStart;
    s.fogEndDistance = p_.fogEnd;
    s.ambientSkyColor = p_.ambientSky;
    s.ambientGroundColor = p_.ambientGround;
    s.sun = Ref<Light>(light);
  }

  // Colours a ground face from its world centre and its normal. The first rule that fits wins:
  // shore and lake bed, high peaks, steep slopes, high ground, then two shades of grass.
  Color groundColor(const Vec3& c, const Vec3& n) const {
    // Small shade variation per face, from -0.035 to +0.035, which depends on position and so is
    // the same at each load.
    float jitter = hash(c.x, c.z) * 0.07f - 0.035f;
    float rel = c.y - layout_.floor;
    for (const LevelWater& w : plan_.water) {
      // Reaches a little past the water's edge, where the shape value is 1, but stops 1.1 m above
      // the surface so that a high bank keeps its land colour. Ground more than 0.2 m under water
      // is darker.
      if (waterShape(w, c.x, c.z) < 1.7f && c.y < w.level + 1.1f)
        return shade(c.y < w.level - 0.2f ? shade(p_.shore, -0.22f) : p_.shore, jitter);
    }
    // Faces steeper than about 57 degrees are left out, so cliffs near the summit fall through to
    // the steep colour.
    if (rel > p_.peakAbove && n.y > 0.55f) return shade(p_.peak, jitter * 0.5f);
    if (n.y < 0.8f) return shade(p_.steep, jitter);
    if (rel > p_.highAbove) return shade(p_.high, jitter);
    // Two slow waves multiplied give broad patches, of which those above 0.25 take the second
    // grass colour.
    float patch = std::sin(c.x * 0.071f + phase(plan_.terrain.seed, 7)) * std::sin(c.z * 0.063f + phase(plan_.terrain.seed, 8));
    return shade(patch > 0.25f ? p_.grassAlt : p_.grass, jitter);
  }

  void terrain() {
    const LevelTerrain& t = plan_.terrain;
    GameObject* terrain = child("Terrain", root_);
    // The size is rounded to whole tiles, with at least one: 400 m is 5.7 tiles and becomes 6, so
    // 420 m are built.
    int tilesX = std::max(1, static_cast<int>(std::lround(t.size.x / kTile)));
    int tilesZ = std::max(1, static_cast<int>(std::lround(t.size.y / kTile)));
    for (int tz = 0; tz < tilesZ; ++tz)
      for (int tx = 0; tx < tilesX; ++tx) {
        const Vec3 c((tx - (tilesX - 1) * 0.5f) * kTile, 0.f, t.centerZ + (tz - (tilesZ - 1) * 0.5f) * kTile);
        // The callbacks add the tile's centre and so sample in level coordinates; adjoining tiles
        // get equal heights on their common edge.
        auto mesh = Meshes::terrain(
            kTile, kTile, t.cells, t.cells, [&](float x, float z) { return terrainHeight(plan_, x + c.x, z + c.z); },
            [&](const Vec3& q, const Vec3& n) { return groundColor(q + c, n); });
        std::string name = "Tile" + std::to_string(tx) + "_" + std::to_string(tz);
        GameObject* tile = child(name.c_str(), *terrain, c);
        tile->setTag("Ground");
        // Gentle ground barely shadows itself; not casting keeps the shadow pass small.
        render(*tile, mesh, mat_.ground, false);
        auto* ground = tile->addComponent<MeshCollider>();
        // The collider takes the drawn triangles themselves, so vehicles roll on exactly what is
        // seen.
        ground->setMesh(mesh->positions, mesh->indices);
        // Turf that grips and throws back a little: a crashing vehicle digs in and tumbles over
        // instead of skating on across the level.
        ground->setFriction(kGroundFriction);
        ground->setBounciness(kGroundBounciness);
      }
  }

  void water() {
    if (plan_.water.empty()) return;
    GameObject* water = child("Water", root_);
    for (std::size_t i = 0; i < plan_.water.size(); ++i) {
      const LevelWater& w = plan_.water[i];
      std::string n = std::to_string(i);
      // The surface: a trigger on the water layer; tagged as ground, it is what a landing touches first.
      GameObject* surface = child(("Surface" + n).c_str(), *water, {w.center.x, w.level, w.center.y});
      surface->setTag("Ground");
      surface->setLayer(Layers::Water);
      auto* renderer = surface->addComponent<Water>();
      renderer->size = w.size;
      // About one cell per 4 m of the longer side, within 8 to 64: a 100 by 60 m lake gets 25.
      renderer->resolution = std::clamp(static_cast<int>(std::max(w.size.x, w.size.y) / 4.f), 8, 64);
      renderer->waveHeight = w.waveHeight;
      renderer->shallowColor = w.shallow;
      renderer->deepColor = w.deep;
      auto* trigger = surface->addComponent<BoxCollider>();
      // With the centre 0.3 m down, the trigger reaches from 0.7 m below the surface to 0.1 m
      // above it.
      trigger->setSize({w.size.x, 0.8f, w.size.y});
      trigger->setCenter({0, -0.3f, 0});
      trigger->setIsTrigger(true);
      // The body: solid, a little below the surface, so that the vehicle sinks into the water first.
      GameObject* body = child(("Body" + n).c_str(), *water, {w.center.x, w.level - 2.2f, w.center.y});
      body->setTag("Water");
      body->addComponent<BoxCollider>()->setSize({w.size.x, 2.f, w.size.y});
    }
  }

  // The deck's side profile (zy), counter-clockwise: the top from the lip back to the platform's
  // back edge, then the underside forward again.
  std::vector<Vec2> deckProfile(float lift, float thickness) const {
    // Sample positions from the lip backwards: 13 over the kicker and 20 over the descent, then
    // the platform's back edge. The second loop starts at 1 so that the kicker's end is not
    // sampled twice.
    std::vector<float> zs;
    const LevelRamp& r = plan_.ramp;
    for (int i = 0; i <= 12; ++i) zs.push_back(-r.kicker * static_cast<float>(i) / 12.f);
    float descent = r.length - r.kicker;
    for (int i = 1; i <= 20; ++i) zs.push_back(-r.kicker - descent * static_cast<float>(i) / 20.f);
    zs.push_back(layout_.backZ);
    std::vector<Vec2> top, out;
    for (float z : zs) top.push_back({z, rampSurface(r, z) + lift});
    out.push_back({0.f, top.front().y - thickness});
    for (const Vec2& q : top) out.push_back(q);
    for (auto it = top.rbegin(); it != top.rend(); ++it) out.push_back({it->x, it->y - thickness});
    // The closed outline must not hold the same point at both ends, which would give the extrusion
    // an edge of zero length.
    out.pop_back();  // the lip's underside is the first point
    return out;
  }

  // Slope in degrees from the height difference over half a metre around z, positive where the
  // ramp rises towards the lip. The paint is tilted by its negative to lie flat on the deck.
  float slopeAngle(float z) const {
    float a = rampSurface(plan_.ramp, z - 0.25f), b = rampSurface(plan_.ramp, z + 0.25f);
    return std::atan2(b - a, 0.5f) * Mathf::Rad2Deg;
  }

  void ramp() {
    const LevelRamp& r = plan_.ramp;
    // The ramp object sits at floor height, so the heights from rampSurface can be used below as
    // local coordinates.
    GameObject* ramp = child("Ramp", root_, {0, layout_.floor, 0});
    Mesh surface, glow, structure, rails;
    surface.append(*Meshes::extrudeProfile(deckProfile(0.f, kDeckThickness), r.width, p_.deck));
    for (int side : {-1, 1}) {
      // Over the last metres the rail bends outward, so that a vehicle scraping along it leaves it
      // before its square end at the lip, which would catch the vehicle's corner and hold it there.
      auto rail = Meshes::extrudeProfile(deckProfile(0.55f, 0.55f), 0.3f, p_.rail);
      // The bend is applied to the vertices before the rail is moved to its side: none 3 m before
      // the lip, 0.3 m at 1.5 m, and the full 0.6 m at the lip.
      for (Vec3& q : rail->positions) q.x += static_cast<float>(side) * kRailFlare * smoothstep(-kRailFlareLength, 0.f, q.z);
      rails.append(*rail, placed({side * (r.width * 0.5f + 0.15f), 0, 0}));
    }
    // The deck and the rails collide; the paint does not.
    std::vector<Vec3> colliderPoints = surface.positions;
    // Copied before the rails and stripes are appended to the surface, so that the collider holds
    // the deck alone at this point.
    std::vector<std::uint32_t> colliderIndices = surface.indices;
    // The rails' vertices follow the deck's in the joined list, so their indices shift by the
    // deck's vertex count; with 200 deck vertices, rail index 0 becomes 200.
    for (std::uint32_t i : rails.indices) colliderIndices.push_back(i + static_cast<std::uint32_t>(surface.positions.size()));
    colliderPoints.insert(colliderPoints.end(), rails.positions.begin(), rails.positions.end());
    (p_.neon ? glow : surface).append(rails);
    // Chevrons down the descent, and a lip stripe.
    for (int i = 0; i < 5; ++i) {
      // The chevrons sit at 20, 35, 50, 65 and 80 percent of the descent. With a length of 40 and
      // a kicker of 10 the first lies at z -40 + 6 = -34.
      float z = layout_.platformZ + (r.length - r.kicker) * (0.2f + 0.15f * static_cast<float>(i));
      Mat4 m = placed({0, rampSurface(r, z) + 0.02f, z}, {-slopeAngle(z), 0, 0});
      // Two bars turned 28 degrees in opposite directions meet in the middle as a V. The slope's
      // tilt multiplies from the left, so it tips the finished V as one piece.
      for (int side : {-1, 1})
        (p_.neon ? glow : surface).append(*Meshes::box({r.width * 0.42f, 0.04f, 0.45f}, p_.stripe),
                                          m * placed({side * r.width * 0.2f, 0, 0}, {0, side * 28.f, 0}));
    }
    (p_.neon ? glow : surface)
        .append(*Meshes::box({r.width, 0.05f, 0.6f}, p_.stripe), placed({0, layout_.lipHeight + 0.01f, -0.4f}, {-r.lipAngle, 0, 0}));

    // The tower under the platform and pillars under the descent, in the frame colour.
    const float towerLength = r.platform, towerTop = r.height - kDeckThickness, towerFoot = -2.f;
    structure.append(*Meshes::box({r.width + 1.2f, towerTop - towerFoot, towerLength}, p_.frame),
                     placed({0, (towerTop + towerFoot) * 0.5f, layout_.backZ + towerLength * 0.5f}));
    structure.append(*Meshes::box({r.width + 1.6f, 0.3f, towerLength + 0.4f}, shade(p_.frame, 0.25f)),
                     placed({0, r.height - kDeckThickness - 0.1f, layout_.backZ + towerLength * 0.5f}));
    for (float z = layout_.platformZ + 3.f; z < -1.5f; z += 5.f) {
      float under = rampSurface(r, z) - kDeckThickness;
      // Where the deck is this close to the floor there is no room for a pillar.
      if (under < 0.4f) continue;
      for (int side : {-1, 1})
        structure.append(*Meshes::box({0.45f, under + 1.f, 0.45f}, p_.frame), placed({side * (r.width * 0.5f - 0.3f), under * 0.5f - 0.5f, z}));
      structure.append(*Meshes::box({r.width - 0.4f, 0.3f, 0.3f}, shade(p_.frame, -0.15f)), placed({0, under * 0.55f, z}));
    }

    GameObject* deckGo = child("Deck", *ramp);
    deckGo->setTag("Ramp");
    // The deck takes the shadows of what stands on it; its own would only speckle its rails. It
    // covers much of the screen and hides the tower and the ground under it: drawn first.
    render(*deckGo, finished(std::move(surface), "Level/RampDeck"), mat_.ramp, false)->sortingOrder = -1;
    deckGo->addComponent<MeshCollider>()->setMesh(std::move(colliderPoints), std::move(colliderIndices));
    // Without neon the paint went into the deck's own mesh and this one is empty, so no object is
    // made for it.
    if (!glow.positions.empty()) render(*child("Glow", *ramp), finished(std::move(glow), "Level/RampGlow"), glowMaterial(), false);
    render(*child("Structure", *ramp), finished(std::move(structure), "Level/RampStructure"), mat_.solid);

    // Passing the lip is the take-off.
    GameObject* launcher = child("Launcher", *ramp, {0, layout_.lipHeight, -0.6f});
    auto* trigger = launcher->addComponent<BoxCollider>();
    // Spans the last 1.2 m before the lip, from 0.3 m below its height to 2.7 m above, and half a
    // metre past the deck on both sides, so a vehicle near a rail still passes through.
    trigger->setSize({r.width + 1.f, 3.f, 1.2f});
    trigger->setCenter({0, 1.2f, 0});
    trigger->setIsTrigger(true);
    launcher->addComponent<game::C_Launcher>();

    slingshot(*ramp);
  }

  std::shared_ptr<Material> glowMaterial() const { return mat_.glow; }

  // Builds a disc with a ring of teeth and a hub, its axis along y. The tooth count must be above
  // zero.
  std::shared_ptr<Mesh> gearMesh(float radius, int teeth, Color c, Color toothColor) const {
    Mesh g;
    g.append(*Meshes::cylinder(radius, radius, 0.18f, 16, c));
    for (int i = 0; i < teeth; ++i) {
      float a = static_cast<float>(i) * 360.f / static_cast<float>(teeth);
      // Read from right to left, a tooth is first pushed out along z and then swung round the
      // axis. It starts 0.04 m inside the disc's edge, so no gap shows, and ends 0.16 m outside.
      g.append(*Meshes::box({0.16f, 0.18f, 0.2f}, toothColor),
               placed({0, 0, 0}, {0, a, 0}) * placed({0, 0, radius + 0.06f}));
    }
    // The hub is thicker than the disc, 0.26 m against 0.18, so it stands out on both faces.
    g.append(*Meshes::cylinder(radius * 0.35f, radius * 0.35f, 0.26f, 8, shade(c, -0.3f)));
    return finished(std::move(g), "Level/Gear");
  }

  ParticleSystem* sparks(GameObject& go) const {
    auto* ps = go.addComponent<ParticleSystem>();
    // Does not start by itself; the pointer returned is handed to the slingshot.
    ps->playOnAwake = false;
    ps->looping = true;
    ps->setSharedMaterial(mat_.spark);
    ps->rateOverTime = 40.f;
    ps->startLifetime = {0.3f, 0.6f};
    ps->startSpeed = {2.f, 5.f};
    ps->startSize = {0.08f, 0.18f};
    ps->gravityModifier = 1.f;
    ps->shapeAngle = 40.f;
    ps->shapeRadius = 0.15f;
    ps->simulationSpace = SimulationSpace::World;
    ps->sizeOverLifetime = Curve::linear(1.f, 0.2f);
    return ps;
  }

  void slingshot(GameObject& ramp) {
    const LevelRamp& r = plan_.ramp;
    // The rig's origin is the vehicle's rest point on the platform, so the offsets below are
    // measured from there.
    GameObject* rig = child("Slingshot", ramp, {0, r.height, layout_.restZ});
    auto* sling = rig->addComponent<game::Slingshot>();
    sling->setEnabled(false);  // armed by the tap to start

    // The posts stand beside the vehicle's middle; the band runs from them round its rear.
    const float postX = r.width * 0.5f + 0.8f, postZ = 0.4f, bandY = 0.7f;
    Mesh bases;
    Transform* anchors[2] = {nullptr, nullptr};
    for (int side : {-1, 1}) {
      const bool left = side < 0;
      // The winch post turns about its up axis while the band is pulled; its gear rides on top.
      GameObject* pool = child(left ? "poolLeft" : "poolRight", *rig, {side * postX, 0, postZ});
      Mesh drum;
      drum.append(*Meshes::cylinder(0.32f, 0.32f, 2.2f, 12, p_.post), placed({0, 1.1f, 0}));
      for (float y : {0.6f, 1.1f}) drum.append(*Meshes::cylinder(0.36f, 0.36f, 0.14f, 12, p_.band), placed({0, y, 0}));
      render(*pool, finished(std::move(drum), "Level/WinchDrum"), mat_.solid);
      // The band's end sits on the post's axis, so the winch's spin does not drag it round.
      anchors[left ? 0 : 1] = &child("bandAnchor", *pool, {0, bandY, 0})->transform();
      GameObject* gear = child("Gear", *pool, {0, 2.3f, 0});
      render(*gear, gearMesh(0.62f, 12, shade(p_.post, 0.35f), Color::hex(0xd9d9de)), mat_.solid);
      // The second gear meshes with the first from outside and turns the other way.
      GameObject* second = child(left ? "secondGearLeft" : "secondGearRight", *rig, {side * (postX + 1.1f), 2.3f, postZ});
      render(*second, gearMesh(0.42f, 9, Color::hex(0xd9d9de), shade(p_.post, 0.35f)), mat_.solid);
      bases.append(*Meshes::cylinder(0.09f, 0.09f, 2.3f, 6, Color::hex(0x8d99ae)), placed({side * (postX + 1.1f), 1.15f, postZ}));
      // One foot, 2.6 m wide and centred between the two axes, carries both the post and the
      // thinner rod under the second gear.
      bases.append(*Meshes::box({2.6f, 0.3f, 1.3f}, shade(p_.frame, -0.2f)), placed({side * (postX + 0.55f), 0.15f, postZ}));
      GameObject* spark = child(left ? "gearSparkLeft" : "gearSparkRight", *rig, {side * (postX + 0.55f), 2.45f, postZ}, {-90, 0, 0});
      ParticleSystem* ps = sparks(*spark);
      spark->setActive(false);  // shown while the band is pulled
      (left ? sling->poolLeft : sling->poolRight) = &pool->transform();
      (left ? sling->secondGearLeft : sling->secondGearRight) = second;
      (left ? sling->gearSparkLeft : sling->gearSparkRight) = ps;
    }
    render(*child("PostBases", *rig), finished(std::move(bases), "Level/PostBases"), mat_.solid);

    // The band's rest point between the posts, and its middle that holds the vehicle.
    GameObject* resetCenter = child("resetCenter", *rig, {0, bandY, postZ});
    // A child at local zero, so the band's middle is at rest exactly when its local position is
    // zero, while the parent marks that spot.
    GameObject* center = child("center", *resetCenter);
    render(*center, Meshes::box({1.2f, 0.4f, 0.3f}, p_.band), mat_.solid);
    sling->resetCenter = &resetCenter->transform();
    sling->center = &center->transform();

    // The band per slingshot level, each side a simulated rope from its post to the centre: the
    // first shows from the start, the others as the track grows.
    GameObject* solverObject = child("obiSolver", *rig);
    auto* solver = solverObject->addComponent<RopeSolver>();
    solver->groundHeight = 0.f;  // the deck
    sling->obiSolver = solver;
    const Color looks[kBandVariants] = {p_.band, Color::hex(0xe63946), Color::hex(0x3a86ff), Color::hex(0xffd60a),
                                        Color::hex(0x39ff14)};
    // Creates five bands for each side and leaves the first active. They are added in level order,
    // so a list index is the band's level and both lists match.
    for (int side : {-1, 1}) {
      const bool left = side < 0;
      GameObject* strings = child(left ? "stringObjectsLeft" : "stringObjectsRight", *solverObject);
      for (int i = 0; i < kBandVariants; ++i) {
        std::string name = "Band" + std::to_string(i);
        GameObject* band = child(name.c_str(), *strings);
        auto* line = band->addComponent<LineRenderer>();
        // Widths grow from 0.14 m for the first band to 0.22 m for the fifth.
        line->startWidth = line->endWidth = 0.14f + 0.02f * static_cast<float>(i);
        line->startColor = line->endColor = looks[i];
        line->setSharedMaterial(mat_.solid);
        auto* rope = band->addComponent<Rope>();
        rope->start = anchors[left ? 0 : 1];
        // Both sides' ropes end at the same moving centre, so pulling it stretches the two halves
        // together.
        rope->end = &center->transform();
        rope->particleCount = kBandParticles;
        rope->stretchCompliance = 1e-3f;
        if (i > 0) band->setActive(false);
        (left ? sling->stringObjectsLeft : sling->stringObjectsRight).push_back(band);
      }
    }

    // The aim target ahead: the drag moves its local x (rest: -1.8) and the vehicle yaws to face it.
    GameObject* pivot = child("TargetPivot", *rig, {1.8f, 0.6f, 14.f});
    // The two offsets cancel, which puts the target straight ahead of the rest point at 14 m when
    // nothing is dragged.
    sling->target = &child("target", *pivot, {-1.8f, 0, 0})->transform();

    // The aiming arrow from the vehicle's rest point to the target, shown while the band is pulled.
    GameObject* arrow = child("directionPointer", *rig, {0, 0.6f, 3.f});  // ahead of the longest vehicle
    auto* line = arrow->addComponent<LineRenderer>();
    // The points below are in the arrow's own space, so turning the object swings the whole line.
    // It runs from 3 m to 13 m ahead, ending just short of the target.
    line->useWorldSpace = false;
    line->startWidth = 0.6f;
    line->endWidth = 0.1f;
    line->textureMode = LineTextureMode::Tile;
    line->setPositions({Vec3(0.f), Vec3(0, 0, 10.f)});
    line->setSharedMaterial(mat_.arrow);
    sling->directionPointer = arrow->addComponent<game::DirectionPointer>();
    arrow->setActive(false);

    // Where the play vehicle is created: on the deck, facing the course.
    child("carSpawnPoint", *rig, {0, 0.02f, 0});
  }

  void finish() {
    const LevelFinish& f = plan_.finish;
    // Without water here the finish area is levelled to the floor height, and reading the formula
    // keeps the pad on the ground in either case.
    float y = terrainHeight(plan_, f.x, layout_.finishZ);
    GameObject* zone = child("FinishZone", root_, {f.x, y, layout_.finishZ});
    zone->setTag("LevelComplete");
    auto* trigger = zone->addComponent<BoxCollider>();
    trigger->setSize({f.size.x, 12.f, f.size.y});
    // Half the height, so the 12 m trigger begins at the ground and also catches a vehicle still
    // in the air.
    trigger->setCenter({0, 6.f, 0});
    trigger->setIsTrigger(true);

    // A target of rings on the ground and a chequered arch over it.
    Mesh pad, glow;
    float radius = std::min(f.size.x, f.size.y) * 0.5f;
    for (int i = 0; i < 5; ++i) {
      // Radii shrink from full size to a fifth in five steps. Each smaller disc lies 3 cm higher,
      // so the discs below show as rings and their faces do not flicker.
      float k = 1.f - static_cast<float>(i) * 0.2f;
      Color c = i % 2 ? p_.finishAlt : p_.finish;
      (p_.neon && i % 2 == 0 ? glow : pad).append(*Meshes::cylinder(radius * k, radius * k, 0.12f, 28, c),
                                                   placed({0, 0.08f + 0.03f * static_cast<float>(i), 0}));
    }
    const float archX = f.size.x * 0.5f + 0.6f, archY = 8.f;
    for (int side : {-1, 1}) {
      pad.append(*Meshes::box({0.7f, archY, 0.7f}, p_.finishAlt), placed({side * archX, archY * 0.5f, 0}));
      pad.append(*Meshes::cylinder(0.05f, 0.05f, 2.2f, 5, Color::hex(0x444444)), placed({side * archX, archY + 1.1f, 0}));
      pad.append(*Meshes::box({1.4f, 0.8f, 0.05f}, p_.finish), placed({side * archX + side * 0.7f, archY + 1.7f, 0}));
    }
    // Squares are about 1.2 m wide and then fitted to the arch. With archX 10.6 the span is 21.2
    // m, giving 17 squares of 1.25 m; a narrow arch still gets six.
    const int squares = std::max(6, static_cast<int>(archX * 2.f / 1.2f));
    const float w = archX * 2.f / static_cast<float>(squares);
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < squares; ++i) {
        Color c = (i + row) % 2 ? Color::hex(0x1d1d1d) : Color::hex(0xffffff);
        pad.append(*Meshes::box({w, 0.6f, 0.25f}, c), placed({-archX + w * (static_cast<float>(i) + 0.5f), archY - 0.3f - 0.6f * row, 0}));
      }
    GameObject* visual = child("FinishPad", *zone);
    render(*visual, finished(std::move(pad), "Level/FinishPad"), mat_.solid);
    if (!glow.positions.empty()) render(*child("FinishGlow", *zone), finished(std::move(glow), "Level/FinishGlow"), mat_.glow, false);
    child("CourseEnd", root_, {f.x, y, layout_.finishZ});
    confetti(*zone, archX, archY);
    if (p_.neon) runwayLights();
  }

  // Two fountains of confetti from the arch's posts, set off by the vehicle entering the zone.
  void confetti(GameObject& zone, float archX, float archY) {
    // Sits on the zone itself, beside the trigger collider it goes with, and holds the two
    // emitters to be started.
    auto* trigger = zone.addComponent<game::LevelCompleteTrigger>();
    auto material = Material::create("Level/Confetti");
    material->transparent = true;
    material->unlit = true;
    material->doubleSided = true;
    material->texture = Texture::create("Level/ConfettiFlake", 1, 1, TextureFormat::RGBA8);  // square flakes
    Gradient colours{{0.f, Color::hex(0xff3b6b)}, {0.25f, Color::hex(0xff3b6b)}, {0.25f, Color::hex(0xffd60a)},
                     {0.5f, Color::hex(0xffd60a)}, {0.5f, Color::hex(0x32d74b)}, {0.75f, Color::hex(0x32d74b)},
                     {0.75f, Color::hex(0x0a84ff)}, {1.f, Color::hex(0x0a84ff)}};
    for (int side : {-1, 1}) {
      GameObject* fx = child(side < 0 ? "ConfettiLeft" : "ConfettiRight", zone, {side * archX, archY + 0.5f, 0},
                             {-70.f, 0, side * -15.f});
      auto* ps = fx->addComponent<ParticleSystem>();
      ps->setSharedMaterial(material);
      ps->playOnAwake = false;
      // Runs once for 1.5 s. The steady rate adds about 45 flakes to the opening burst, which
      // leaves room under the limit of 200.
      ps->looping = false;
      ps->duration = 1.5f;
      ps->rateOverTime = 30.f;
      ps->bursts.push_back({0.f, 80, 1, 0.1f});
      ps->startLifetime = {2.5f, 3.5f};
      ps->startSpeed = {9.f, 14.f};
      ps->startSize = {0.25f, 0.45f};
      ps->startRotation = {0.f, 360.f};
      ps->angularVelocity = {-360.f, 360.f};
      ps->startColorGradient = colours;
      ps->gravityModifier = 0.6f;
      ps->drag = 0.7f;
      ps->shapeAngle = 22.f;
      ps->shapeRadius = 0.4f;
      ps->simulationSpace = SimulationSpace::World;
      ps->maxParticles = 200;
      trigger->confetti.emplace_back(ps);
    }
  }

  // Night levels: glowing strips either side of the course, from the lip to the finish.
  void runwayLights() {
    Mesh lights;
    const float half = plan_.ramp.width * 0.5f + 4.f;
    int i = 0;
    // The counter moves on for spots skipped over water as well, so the two colours keep their
    // rhythm on the far side.
    for (float z = 6.f; z < layout_.finishZ - plan_.finish.size.y * 0.5f; z += 7.f, ++i)
      for (int side : {-1, 1}) {
        float x = side * half;
        if (!dry(x, z, terrainHeight(plan_, x, z))) continue;
        lights.append(*Meshes::box({0.35f, 0.25f, 3.f}, i % 2 ? p_.rail : p_.accent),
                      placed({x, terrainHeight(plan_, x, z) + 0.1f, z}));
      }
    if (!lights.positions.empty()) render(*child("RunwayLights", root_), finished(std::move(lights), "Level/RunwayLights"), mat_.glow, false);
  }

  // Tells whether a random prop may stand here. It must keep its clearance from the centre line
  // between 20 m behind the platform and 20 m past the finish, and stay 6 m away from the finish
  // zone, which is tested separately because it can lie off the centre line.
  bool clearOfCourse(float x, float z, float clearance) const {
    const LevelFinish& f = plan_.finish;
    bool alongCourse = z > layout_.backZ - 20.f && z < layout_.finishZ + f.size.y * 0.5f + 20.f;
    if (alongCourse && std::fabs(x) < clearance) return false;
    if (std::fabs(x - f.x) < f.size.x * 0.5f + 6.f && std::fabs(z - layout_.finishZ) < f.size.y * 0.5f + 6.f) return false;
    return true;
  }

  // A spot counts as wet when it is near the water and also less than 0.6 m above the surface, so
  // a high bank beside a lake can still carry props.
  bool dry(float x, float z, float y) const {
    for (const LevelWater& w : plan_.water)
      if (waterShape(w, x, z) < 1.3f && y < w.level + 0.6f) return false;
    return true;
  }

  void props() {
    // Props merge per 140 m square, so the camera still culls the squares out of view.
    std::map<std::pair<int, int>, std::pair<Mesh, Mesh>> chunks;
    for (std::size_t i = 0; i < plan_.props.size(); ++i) {
      const LevelProps& set = plan_.props[i];
      // The set's index is mixed in, so two sets with the same seed still differ: seed 3 at index
      // 2 gives 23759. The numbers are drawn in sequence, so an added or removed draw changes the
      // props that come after it in the set.
      LevelRng rng(static_cast<std::uint32_t>(set.seed) * 7919u + static_cast<std::uint32_t>(i));
      // Listed spots come first and are not tested for clearance; a level may put a prop beside
      // the ramp on purpose.
      std::vector<Vec2> spots = set.at;
      // Ends after 20 tries per wanted prop, so an area that is mostly blocked gives fewer props
      // instead of an endless loop.
      for (int k = 0, tries = 0; k < set.count && tries < set.count * 20; ++tries) {
        Vec2 q(rng.range(set.area.x, set.area.y), rng.range(set.area.z, set.area.w));
        if (!clearOfCourse(q.x, q.y, set.clearance)) continue;
        spots.push_back(q);
        ++k;
      }
      for (const Vec2& q : spots) {
        float y = terrainHeight(plan_, q.x, q.y);
        // Applies to listed and random spots alike. A wet one is dropped without a replacement, so
        // fewer than count may stand.
        if (!dry(q.x, q.y, y)) continue;
        float s = rng.range(set.scale.x, set.scale.y);
        // Sunk 15 cm into the ground, so that the downhill side of a prop does not float on a
        // slope.
        Mat4 m = placed({q.x, y - 0.15f, q.y}, {0, rng.range(0.f, 360.f), 0}, Vec3(s));
        // Rounds down and not towards zero: x -10 belongs to square -1. Truncation would put it in
        // square 0 and make the squares at the axes twice as wide.
        auto& chunk = chunks[{static_cast<int>(std::floor(q.x / 140.f)), static_cast<int>(std::floor(q.y / 140.f))}];
        if (!appendProp(chunk.first, chunk.second, set.kind, m, p_, rng)) {
          // The kind is the same for the whole set, so one message is enough and the set's other
          // spots are skipped.
          errors_.push_back("props[" + std::to_string(i) + "].kind: unknown kind '" + set.kind + "' (" + propKinds() + ")");
          break;
        }
      }
    }
    if (chunks.empty()) return;
    GameObject* props = child("Props", root_);
    int n = 0;
    for (auto& [key, meshes] : chunks) {
      std::string name = "Chunk" + std::to_string(n++);
      // A square can hold just one of the two meshes, or neither when its only prop had an unknown
      // kind, so both are tested before an object is made.
      if (!meshes.first.positions.empty())
        render(*child(name.c_str(), *props), finished(std::move(meshes.first), "Level/Props"), mat_.solid);
      if (!meshes.second.positions.empty())
        render(*child((name + "Glow").c_str(), *props), finished(std::move(meshes.second), "Level/PropsGlow"), mat_.glow, false);
    }
  }

  void sky() {
    if (p_.clouds == 0 && p_.stars == 0) return;
    GameObject* sky = child("Sky", root_);
    // The sky draws from its own sequence, so editing the props does not move the clouds or stars.
    LevelRng rng(static_cast<std::uint32_t>(plan_.terrain.seed) + 101u);
    if (p_.clouds > 0) {
      Mesh clouds;
      auto puff = Meshes::sphere(1.f, 9, 6);
      for (int i = 0; i < p_.clouds; ++i) {
        Vec3 c(rng.range(-260.f, 260.f), rng.range(42.f, 72.f), rng.range(140.f, 420.f));
        // With next() below 1 this gives three to five puffs; the middle one is larger and raised
        // by 2 m.
        int puffs = 3 + static_cast<int>(rng.next() * 3.f);
        for (int k = 0; k < puffs; ++k) {
          float big = k == puffs / 2 ? 1.4f : 1.f;
          clouds.append(*puff, placed(c + Vec3((static_cast<float>(k) - puffs * 0.5f) * 7.f, big > 1.f ? 2.f : rng.range(-1.f, 1.f), rng.range(-2.f, 2.f)),
                                      Vec3(0), Vec3(7.f * big, 4.5f * big, 6.f)));
        }
      }
      render(*child("Clouds", *sky), finished(std::move(clouds), "Level/Clouds"), mat_.cloud, false);
    }
    if (p_.stars > 0) {
      Mesh stars;
      auto dot = Meshes::box(Vec3(1.f));
      for (int i = 0; i < p_.stars; ++i) {
        float yaw = rng.range(-80.f, 80.f) * Mathf::Deg2Rad, pitch = rng.range(6.f, 70.f) * Mathf::Deg2Rad;
        // A unit vector within 80 degrees either side of straight ahead and 6 to 70 degrees up,
        // the part of the sky the course faces. Stars are put 520 m along it.
        Vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
        float s = rng.range(0.6f, 1.6f);
        stars.append(*dot, placed(Vec3(0, 0, 60.f) + dir * 520.f, {rng.range(0.f, 90.f), rng.range(0.f, 90.f), 0}, Vec3(s)));
      }
      auto moon = Meshes::sphere(1.f, 16, 10, Color::hex(0xfff6d5));
      // About 473 m from the centre the stars are spread around, so the moon stands in front of
      // them.
      stars.append(*moon, placed(Vec3(-140.f, 190.f, 470.f), Vec3(0), Vec3(22.f)));
      render(*child("Stars", *sky), finished(std::move(stars), "Level/Stars"), mat_.star, false);
    }
  }

  void places() {
    const LevelRamp& r = plan_.ramp;
    child("CourseStart", root_, {0, layout_.floor + r.height, layout_.restZ});
    // Appends its problems to the same list as the props, so buildLevel returns them together.
    buildPickups(root_, plan_, errors_);
  }

 public:
  // Public so that buildLevel can take the list once build() has finished.
  std::vector<std::string> errors_;

 private:
  GameObject& root_;
  const LevelPlan& plan_;
  // Declared ahead of mat_, whose constructor reads the palette through it; members are
  // initialised in the order of declaration.
  const LevelPalette& p_;
  Materials mat_;
  LevelLayout layout_;
};

}  // namespace

LevelLayout layoutOf(const LevelPlan& plan) {
  const LevelRamp& r = plan.ramp;
  LevelLayout l{};
  // The same height that rampSurface gives at z 0, relative to the floor; the two formulas must
  // change together. A 10 m kicker at 30 degrees gives 0.6 + 10 * 0.577 * 0.5 = 3.49 m.
  l.lipHeight = kRampBottom + r.kicker * std::tan(r.lipAngle * Mathf::Deg2Rad) * 0.5f;
  l.platformZ = -r.length;
  l.backZ = -r.length - r.platform;
  // Rest point at 62 percent of the platform from its back edge, which leaves room behind it to
  // pull the vehicle back.
  l.restZ = l.backZ + r.platform * 0.62f;
  l.finishZ = plan.finish.distance;
  l.floor = plan.terrain.floor;
  return l;
}

// Height of the driving surface above the floor at z: a flat platform, an S-shaped descent, then a
// parabola up to the lip. The slope is zero where the pieces meet, so wheels feel no kink.
float rampSurface(const LevelRamp& r, float z) {
  if (z <= -r.length) return r.height;
  if (z >= -r.kicker) {
    // Positions past the lip are treated as the lip itself. The parabola's factor is chosen so
    // that its slope at the lip is the tangent of lipAngle; the kicker must be longer than zero.
    float t = std::min(z, 0.f) + r.kicker;
    return kRampBottom + std::tan(r.lipAngle * Mathf::Deg2Rad) / (2.f * r.kicker) * t * t;
  }
  // Reached just for z between the platform and the kicker, which means the length exceeds the
  // kicker and the division is sound.
  float u = (z + r.length) / (r.length - r.kicker);
  float s = u * u * (3.f - 2.f * u);
  return r.height + (kRampBottom - r.height) * s;
}

// Ground height at a level position, for the mesh as well as for whatever stands on it. Natural
// shapes are added up first, then the course and finish are levelled, and water is cut last so
// that it can cross the course.
float terrainHeight(const LevelPlan& plan, float x, float z) {
  const LevelTerrain& t = plan.terrain;
  const LevelLayout l = layoutOf(plan);
  const float k = t.hillScale;
  float h = t.hills * (std::sin(x * 0.045f * k + phase(t.seed, 1)) * std::cos(z * 0.038f * k + phase(t.seed, 2)) +
                       0.6f * std::sin(x * 0.11f * k + z * 0.07f * k + phase(t.seed, 3)) +
                       0.3f * std::sin(z * 0.19f * k - x * 0.05f * k + phase(t.seed, 4)));
  if (t.dunes > 0.f) {
    // The folded sine has a sharp crest where the sine is zero and round hollows between; squaring
    // narrows the crest further. The last factor runs from 0.2 to 1, so a dune is at most t.dunes
    // high.
    float ridge = 1.f - std::fabs(std::sin(x * 0.05f + z * 0.021f + phase(t.seed, 5)));
    h += t.dunes * ridge * ridge * (0.6f + 0.4f * std::sin(z * 0.013f + x * 0.011f + phase(t.seed, 6)));
  }
  h += t.sideRise * x * x;
  if (t.wallHeight > 0.f)
    h += t.wallHeight * smoothstep(t.wallStart, t.wallStart + t.wallWidth, std::fabs(x)) *
         (1.f + 0.18f * std::sin(z * 0.045f + x * 0.02f + phase(t.seed, 9)));
  h += std::max(0.f, z - t.farStart) * t.farRise;
  // Must be added before the levelling below, which blends towards t.floor as an absolute height.
  h += t.floor;

  // The course is flat from behind the ramp to beyond the finish, and so is the finish zone.
  const LevelFinish& f = plan.finish;
  float z0 = l.backZ - 25.f, z1 = l.finishZ + f.size.y * 0.5f + 25.f;
  // Weight along the course: fades in over 30 m before z0, holds 1 up to z1, and fades out over
  // the next 40 m.
  float along = smoothstep(z0 - 30.f, z0, z) * (1.f - smoothstep(z1, z1 + 40.f, z));
  // Nearly level across the middle: at half the corridor width the weight is still 0.94, at the
  // full width 0.37.
  float across = std::exp(-std::pow(std::fabs(x) / t.corridor, 4.f));
  h += (t.floor - h) * across * along;
  float pad = std::max(f.size.x, f.size.y) * 0.5f + 3.f;
  // Levels a disc around the finish separately, because a finish set off to the side may lie
  // outside the corridor. A 20 by 20 m zone is flat to 13 m and blends out by 25 m.
  float d = std::hypot(x - f.x, z - l.finishZ);
  h += (t.floor - h) * (1.f - smoothstep(pad, pad + 12.f, d));

  // Basins under the water, rising above the surface before the surface's edge, and shores that
  // slope gently down to it (never below it within the surface's rectangle, whose corners reach 2).
  for (const LevelWater& w : plan.water) {
    float q = waterShape(w, x, z);
    if (q >= 5.f) continue;
    // The rim stands 0.3 m above the waves' height, so the edge of the water sheet stays hidden in
    // the bank.
    float rim = w.level + w.waveHeight + 0.3f, bottom = w.level - w.depth;
    // Inside the edge the old ground is replaced by a bowl, flat up to 0.3 and at rim height from
    // 0.85. Outside, the old ground returns gradually by 5: with the rim at 0.5 m and land at 4.5
    // m, a shape value of 3 gives 2.5 m. Land lower than the rim is raised to it.
    if (q < 1.f)
      h = bottom + (rim - bottom) * smoothstep(0.3f, 0.85f, q);
    else
      h = rim + (std::max(h, rim) - rim) * smoothstep(1.f, 5.f, q);
  }
  return h;
}

std::vector<std::string> buildLevel(GameObject& root, const LevelPlan& plan) {
  Builder b(root, plan);
  b.build();
  // A member is not moved out of a local object by itself, so the move is spelled out to spare a
  // copy.
  return std::move(b.errors_);
}

LevelPlan loadLevelFile(const std::string& path, std::vector<std::string>& errors) {
  // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole path is
  // taken as the name.
  std::string file = path.substr(path.find_last_of('/') + 1);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> found;
  LevelPlan plan;
  if (!in) {
    // Failure is reported through the list and the default plan is returned, so the caller can
    // build without a special case.
    errors.push_back(file + ": cannot read " + path + "; the level gets a plain default world");
    return plan;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  std::string error;
  if (!SceneData::parse(text.str(), file, doc, error)) {
    errors.push_back(file + ": " + error + "; the level gets a plain default world");
    return plan;
  }
  // Problems found while reading do not stop the load; they are gathered apart so that the file
  // name can be put before them.
  plan = readLevelPlan(doc, found);
  for (const std::string& e : found) errors.push_back(file + ": " + e);
  return plan;
}

void registerLevelBuilder() {
  SceneData::registerBuilder("level", [](GameObject& go, const nlohmann::json& args, std::vector<std::string>& errors) {
    // The order of the tests matters: looking up a missing key in a constant JSON object is
    // undefined, so contains() comes before the type test.
    if (!args.is_object() || !args.contains("file") || !args["file"].is_string()) {
      errors.push_back("args: expected {\"file\": \"LevelN.json\"}");
      return;
    }
    const std::string file = args["file"].get<std::string>();
    LevelPlan plan = loadLevelFile(dataPath("levels/" + file), errors);
    // Messages from loading already carry the file name, those from building do not, so it is
    // added here.
    for (const std::string& e : buildLevel(go, plan)) errors.push_back(file + ": " + e);
  });
}

}  // namespace content
