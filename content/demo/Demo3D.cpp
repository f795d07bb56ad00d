/*
 * Builds a complete showcase world in code under one root object and sets the current render
 * settings to suit it. buildDemoWorld runs through settings, sun, ground tiles and lake, calls the
 * helpers for ramp, car, trees and effects, then adds coins, hoop, arrow, glider, clouds and
 * camera. The pieces fit together through shared numbers: terrainHeight shapes the ground mesh and
 * also places the trees, while the car, sparks and arrow are set by hand to suit its flattened
 * strip. Afterwards three small behaviours spin, fly and scroll their objects from the engine
 * clock.
 */
#include "content/demo/Demo3D.h"

#include <cmath>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/Water.h"

using namespace engine;

namespace content {
namespace {

// Turns its object at a constant rate.
class DemoSpin : public Behaviour {
  ENGINE_COMPONENT(DemoSpin)
 public:
  // Turn rate about the object's own axes. The coins replace the default with 120 about z, which
  // is one turn in 3 s.
  Vec3 degreesPerSecond{0, 90, 0};

 protected:
  // Scaling by the frame time keeps the rate the same at any frame rate, and Space::Self lets the
  // spin axis follow the tilt the object was built with.
  void update() override { transform().rotate(degreesPerSecond * Time::deltaTime(), Space::Self); }
};

// Flies its object around a circle, facing along the path.
class DemoOrbit : public Behaviour {
  ENGINE_COMPONENT(DemoOrbit)
 public:
  // Centre of the circle in world space, because update() sets the world position; a moved parent
  // does not carry the path along.
  Vec3 center{0, 0, 0};
  float radius = 10.f;       // m
  // Divides the time, so it must not be zero.
  float period = 6.f;        // s per lap
  // Height of the bob above and below the centre, so the full vertical travel is twice this.
  float bobHeight = 1.5f;    // m

 protected:
  void update() override {
    // The angle comes from absolute time instead of being summed per frame, so it cannot drift.
    // With a period of 9 s, 2.25 s gives a quarter lap.
    float a = static_cast<float>(Time::time()) / period * 2.f * Mathf::PI;
    // The sine for the height runs at twice the angle, which makes two rises and two dips per lap.
    Vec3 p = center + Vec3(std::cos(a) * radius, std::sin(a * 2.f) * bobHeight, std::sin(a) * radius);
    // This is the horizontal derivative of the position, the direction of travel. The bob is left
    // out of it, so the object stays level while it climbs and sinks; the radius must not be zero,
    // or normalize gets a zero vector.
    Vec3 ahead = center + Vec3(-std::sin(a), 0, std::cos(a)) * radius;
    transform().setPosition(p);
    transform().setRotation(lookRotation(glm::normalize(ahead - center)));
  }
};

// Scrolls the texture of its renderer through a property block (the aiming arrow's look).
class DemoScroll : public Behaviour {
  ENGINE_COMPONENT(DemoScroll)
 public:
  Vec2 speed{-2.f, 0.f};  // tiles/s

 protected:
  void update() override {
    auto* r = getComponent<RendererComponent>();
    if (!r) return;
    MaterialPropertyBlock block;
    // Starts from the block already on the renderer, so that other properties set there survive
    // the write below.
    r->getPropertyBlock(block);
    float t = static_cast<float>(Time::time());
    // The first two numbers are the tiling and the last two the offset. At the default speed of -2
    // the offset after 3 s is -6 tiles, so the pattern has moved six whole repeats along the line.
    block.setVector("_MainTex_ST", Vec4(1, 1, t * speed.x, t * speed.y));
    r->setPropertyBlock(block);
  }
};

// Adds one mesh object under a parent, placed in the parent's space. Mesh and material are shared
// pointers, so callers build them once and pass the same ones to many parts.
GameObject* part(const char* name, Transform* parent, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                 Vec3 position, Vec3 euler = Vec3(0), Vec3 scale = Vec3(1)) {
  GameObject* go = GameObject::create(name, parent);
  go->transform().setLocalPosition(position);
  go->transform().setLocalEulerAngles(euler);
  go->transform().setLocalScale(scale);
  go->addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
  return go;
}

std::shared_ptr<Material> lit(const char* name, unsigned rgb, float specular = 0.f) {
  auto m = Material::create(name, Color::hex(rgb));
  m->specular = specular;
  return m;
}

// Rolling hills, flattened along the run-up, sinking into a lake beyond the ramp.
float terrainHeight(float x, float z) {
  // The three waves add up to at most 4.1 m either way, before the walls, corridor and lake change
  // the result.
  float h = 2.2f * std::sin(x * 0.045f + 0.7f) * std::cos(z * 0.038f) + 1.3f * std::sin(x * 0.11f + z * 0.07f) +
            0.6f * std::sin(z * 0.19f - x * 0.05f);
  // The factors multiply to 0.0018 per square metre: nearly nothing near the ramp, but 18 m at 100
  // m to the side.
  h += 0.012f * x * x * 0.15f;  // valley walls rise to the sides
  // A weight that is 1 at x 0, z -20 and falls off with the fourth power, so it stays flat in the
  // middle and drops quickly at the rim: 0.94 at 11 m to the side, 0.37 at 22 m.
  float corridor = std::exp(-std::pow(x / 22.f, 4.f)) * std::exp(-std::pow((z + 20.f) / 45.f, 4.f));
  // Blends towards a constant 0.35 m, the height at which buildCar sets the car down.
  h = h * (1.f - corridor) + 0.35f * corridor;
  // A bell-shaped bowl around z 75, up to 7 m deep. It is cut after the corridor blend, whose
  // weight is practically zero that far out.
  float lake = std::exp(-std::pow(x / 45.f, 2.f) - std::pow((z - 75.f) / 40.f, 2.f));
  h -= lake * 7.f;
  // Beyond z 130 the ground climbs 12 cm per metre, so z 180 lies 6 m higher and closes off the
  // view.
  float farHills = std::max(0.f, (z - 130.f) * 0.12f);
  return h + farHills;
}

// Picks a face's colour from its centre and normal. The centre must be in world coordinates, since
// both the height test and the jitter read it. The tests run in order, so a steep bank below the
// sand line is still sand.
Color terrainColor(const Vec3& c, const Vec3& n) {
  // Deterministic per-face variation: the hash of the face centre.
  float jitter = std::fmod(std::fabs(std::sin(c.x * 12.9898f + c.z * 78.233f) * 43758.5453f), 1.f) * 0.06f;
  if (c.y < -0.1f) return Color(0.93f + jitter * 0.5f, 0.84f + jitter, 0.58f, 1.f);  // sand
  // A normal with y below 0.82 belongs to a slope steeper than about 35 degrees.
  if (n.y < 0.82f) return Color(0.50f + jitter, 0.62f + jitter, 0.32f, 1.f);        // steep: darker grass
  return Color(0.42f + jitter, 0.76f + jitter, 0.30f + jitter * 0.5f, 1.f);           // grass
}

std::shared_ptr<Texture> arrowTexture() {
  // Chevrons pointing along +u, white on clear.
  auto t = Texture::create("Arrow", 64, 32, TextureFormat::RGBA8);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      float v = std::fabs((static_cast<float>(y) + 0.5f) / 32.f - 0.5f) * 2.f;  // 0 centre, 1 edge
      float u = (static_cast<float>(x) + 0.5f) / 64.f;
      // Shifting u by up to about a third of the texture towards the edges bends a straight bar
      // into a chevron. The added 1 keeps the argument of fmod positive, as u starts near 0.008
      // while v reaches 0.97, and the wrap lets the pattern repeat without a seam.
      float d = std::fmod(u - v * 0.35f + 1.f, 1.f);
      // The bar fills 37 percent of the length, the rest is clear.
      std::uint8_t a = d > 0.25f && d < 0.62f ? 255 : 0;
      std::uint8_t* p = &t->pixels[(static_cast<std::size_t>(y) * 64 + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = a;
    }
  // The pixels were written directly, so the texture has to be told that they changed.
  t->markModified();
  return t;
}

// Assembles the car from boxes and cylinders in the car's own space, with its front towards +z and
// its origin on the ground between the wheels.
void buildCar(Transform* parent) {
  GameObject* car = GameObject::create("DemoCar", parent);
  car->transform().setLocalPosition({0.f, 0.35f, -12.f});
  Transform* t = &car->transform();
  auto paint = lit("Paint", 0xff3b30, 0.6f);
  auto trim = lit("Trim", 0xffffff, 0.3f);
  auto glass = lit("Glass", 0x9fd8ff, 0.9f);
  auto tyre = lit("Tyre", 0x2b2b30);
  auto hub = lit("Hub", 0xd9d9de, 0.5f);
  auto lamp = Material::create("Lamp", Color::hex(0xfff3b0));
  lamp->emissionColor = Color(0.9f, 0.8f, 0.35f, 1.f);

  part("Body", t, Meshes::box({1.9f, 0.62f, 3.8f}), paint, {0, 0.78f, 0});
  part("Cabin", t, Meshes::box({1.6f, 0.62f, 1.9f}), glass, {0, 1.39f, -0.35f});
  part("Roof", t, Meshes::box({1.66f, 0.12f, 1.7f}), paint, {0, 1.75f, -0.4f});
  // The body's top is at 0.78 + 0.31 = 1.09 m, so this thin box rests on it. Being 2 cm longer
  // than the body, it also stands proud at both ends instead of sharing a face and flickering.
  part("Stripe", t, Meshes::box({0.5f, 0.02f, 3.82f}), trim, {0, 1.1f, 0.f});
  part("Spoiler", t, Meshes::box({1.9f, 0.08f, 0.45f}), trim, {0, 1.45f, -1.75f}, {-8, 0, 0});
  part("SpoilerPostL", t, Meshes::box({0.1f, 0.35f, 0.1f}), trim, {-0.7f, 1.22f, -1.7f});
  part("SpoilerPostR", t, Meshes::box({0.1f, 0.35f, 0.1f}), trim, {0.7f, 1.22f, -1.7f});
  part("LampL", t, Meshes::box({0.38f, 0.16f, 0.06f}), lamp, {-0.6f, 0.86f, 1.91f});
  part("LampR", t, Meshes::box({0.38f, 0.16f, 0.06f}), lamp, {0.6f, 0.86f, 1.91f});
  auto wheel = Meshes::cylinder(0.44f, 0.44f, 0.36f, 12);
  auto cap = Meshes::cylinder(0.22f, 0.22f, 0.38f, 8);
  int i = 0;
  for (float x : {-0.95f, 0.95f})
    for (float z : {-1.25f, 1.25f}) {
      std::string n = "Wheel" + std::to_string(i++);
      // The turn about z lays the cylinder's axis across the car. The height equals the wheel's
      // radius, so the tyres touch the car's origin plane.
      GameObject* w = part(n.c_str(), t, wheel, tyre, {x, 0.44f, z}, {0, 0, 90});
      // As a child of the wheel the cap inherits that turn; being 2 cm longer than the tyre, it
      // shows on both faces.
      part("Hub", &w->transform(), cap, hub, {0, 0, 0});
    }
}

void buildRamp(Transform* parent) {
  // Side profile: a straight run-up that curls into a lip.
  std::vector<Vec2> profile{{9.f, 0.f}, {9.f, 4.6f}};
  for (int i = 0; i <= 10; ++i) {
    float z = 9.f - 15.f * static_cast<float>(i) / 10.f;  // 9 → -6
    float y;
    // The curl continues the run-up smoothly: at z 3 both formulas give 2.25 m and a slope of
    // 0.25. At the lip, z 9, the height is 2.25 + 1.5 + 2.52 = 6.27 m.
    if (z > 3.f) {
      float d = z - 3.f;
      y = 2.25f + 0.25f * d + 0.035f * d * d * d / 3.f;
    } else {
      y = 0.25f * (z + 6.f);
    }
    // The first sample lies straight above the profile's first point, so it only sets a height;
    // appending it would double the corner.
    if (i == 0) profile[1].y = y;
    else profile.push_back({z, y});
  }
  GameObject* ramp = GameObject::create("Ramp", parent);
  ramp->transform().setLocalPosition({0, 0, 0});
  auto deck = lit("RampDeck", 0xff9f1c, 0.1f);
  auto rail = lit("RampRail", 0xffffff, 0.2f);
  part("Deck", &ramp->transform(), Meshes::extrudeProfile(profile, 6.f), deck, {0, 0, 0});
  // The deck is 6 m wide and a rail 0.3 m, so centres at 3.15 m put the rails flush against the
  // deck's edges.
  for (float x : {-3.15f, 3.15f}) {
    std::vector<Vec2> railProfile;
    for (const Vec2& p : profile) railProfile.push_back(p);
    part(x < 0 ? "RailL" : "RailR", &ramp->transform(), Meshes::extrudeProfile(railProfile, 0.3f), rail,
         {x, 0.25f, 0});
  }
  // Chevrons painted on the run-up.
  auto stripe = lit("RampStripe", 0xffffff);
  for (int i = 0; i < 3; ++i) {
    // The stripes land at z -3, -0.4 and 2.2, below the curl's start at 3, so the straight slope's
    // formula holds for them. The extra 3 cm lifts them clear of the deck.
    float z = -3.f + i * 2.6f;
    float y = 0.25f * (z + 6.f) + 0.03f;
    part("Stripe", &ramp->transform(), Meshes::box({4.5f, 0.04f, 0.5f}), stripe, {0, y, z},
         {-std::atan(0.25f) * Mathf::Rad2Deg, 0, 0});
  }
}

void buildTrees(Transform* parent) {
  auto leaves = lit("Leaves", 0x2fa84f);
  auto leavesLight = lit("LeavesLight", 0x55c35a);
  auto trunk = lit("Trunk", 0x8b5a2b);
  auto cone = Meshes::cylinder(1.6f, 0.f, 3.6f, 7);
  auto stem = Meshes::cylinder(0.3f, 0.25f, 1.4f, 6);
  GameObject* trees = GameObject::create("Trees", parent);
  const Vec2 spots[] = {{-9, -14}, {-8, 6},   {10, -8},  {12, 4},   {-12, 22}, {14, 18},  {-7, 34},
                        {9, -22},  {-17, 26}, {18, 30},  {-24, 40}, {26, 44},  {-9, 112}, {12, 118},
                        {-28, 105}, {30, 98}, {-34, 62}, {36, 60},  {-20, 130}, {22, 136}};
  int i = 0;
  for (const Vec2& s : spots) {
    // The spots are (x, z) pairs, so s.y is the z coordinate.
    float y = terrainHeight(s.x, s.y);
    // Leaves out spots that are in or near the lake. The counter does not advance for them, so
    // size, turn and leaf colour depend on how many trees were placed before.
    if (y < 0.2f) continue;
    float scale = 0.8f + 0.1f * static_cast<float>(i % 5);
    GameObject* tree = GameObject::create("Tree", &trees->transform());
    tree->transform().setLocalPosition({s.x, y, s.y});
    tree->transform().setLocalScale(Vec3(scale));
    // Steps of 47 degrees keep neighbours from looking alike; tree 8 gets 376 - 360 = 16 degrees.
    tree->transform().setLocalEulerAngles({0, static_cast<float>(i * 47 % 360), 0});
    part("Trunk", &tree->transform(), stem, trunk, {0, 0.7f, 0});
    part("Crown", &tree->transform(), cone, i % 2 ? leaves : leavesLight, {0, 3.0f, 0});
    ++i;
  }
}

void buildEffects(Transform* parent) {
  // Confetti fountains at the lip.
  Gradient confetti{{0.f, Color::hex(0xff3b6b)}, {0.2f, Color::hex(0xff3b6b)}, {0.2f, Color::hex(0xffd60a)},
                    {0.4f, Color::hex(0xffd60a)}, {0.4f, Color::hex(0x32d74b)}, {0.6f, Color::hex(0x32d74b)},
                    {0.6f, Color::hex(0x0a84ff)}, {0.8f, Color::hex(0x0a84ff)}, {0.8f, Color::hex(0xbf5af2)},
                    {1.f, Color::hex(0xbf5af2)}};
  auto confettiMat = Material::create("Confetti");
  confettiMat->transparent = true;
  confettiMat->unlit = true;
  confettiMat->doubleSided = true;
  confettiMat->texture = Texture::create("White", 1, 1, TextureFormat::RGBA8);  // square flakes
  for (float x : {-4.2f, 4.2f}) {
    GameObject* fx = GameObject::create("Confetti", parent);
    fx->transform().setLocalPosition({x, 4.8f, 8.8f});
    fx->transform().setLocalEulerAngles({-80, 0, x < 0 ? -12.f : 12.f});
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->setSharedMaterial(confettiMat);
    ps->rateOverTime = 40.f;
    ps->bursts.push_back({0.f, 40, 1, 0.1f});
    ps->startLifetime = {2.f, 3.f};
    ps->startSpeed = {7.f, 11.f};
    ps->startSize = {0.22f, 0.4f};
    ps->startRotation = {0.f, 360.f};
    ps->angularVelocity = {-360.f, 360.f};
    ps->startColorGradient = confetti;
    ps->gravityModifier = 0.8f;
    ps->drag = 0.6f;
    ps->shape = EmitterShape::Cone;
    ps->shapeAngle = 18.f;
    ps->shapeRadius = 0.3f;
    // Flakes already in the air keep their own path and do not follow the emitter.
    ps->simulationSpace = SimulationSpace::World;
    ps->colorOverLifetime = Gradient{{0.f, Colors::white}, {0.8f, Colors::white}, {1.f, Color(1, 1, 1, 0)}};
  }
  // Sparks at the car's rear wheels (additive, soft discs).
  auto sparkMat = Material::create("Spark");
  sparkMat->transparent = true;
  sparkMat->unlit = true;
  sparkMat->blend = BlendMode::Additive;
  sparkMat->baseColor = Color(1.f, 0.75f, 0.3f, 1.f);
  GameObject* sparks = GameObject::create("Sparks", parent);
  // Placed under the world root and not under the car, so it must be moved by hand with the car:
  // the rear axle is at -12 - 1.25 = -13.25, just ahead of this point.
  sparks->transform().setLocalPosition({0, 0.5f, -13.6f});
  sparks->transform().setLocalEulerAngles({-150, 0, 0});
  auto* sp = sparks->addComponent<ParticleSystem>();
  sp->setSharedMaterial(sparkMat);
  sp->rateOverTime = 30.f;
  sp->startLifetime = {0.4f, 0.8f};
  sp->startSpeed = {3.f, 6.f};
  sp->startSize = {0.12f, 0.25f};
  sp->gravityModifier = 1.f;
  sp->shapeAngle = 35.f;
  sp->shapeRadius = 0.5f;
  sp->simulationSpace = SimulationSpace::World;
  sp->sizeOverLifetime = Curve::linear(1.f, 0.2f);
}

}  // namespace

void buildDemo3D(Scene&) { buildDemoWorld(*GameObject::create("Demo3D")); }

void buildDemoWorld(GameObject& world) {
  // Clears what an earlier scene may have set, since just some of the settings are assigned below.
  RenderSettings::current().reset();
  RenderSettings::current().skyTopColor = Color::hex(0x2f7de1);
  RenderSettings::current().skyHorizonColor = Color::hex(0xc9e6ff);
  RenderSettings::current().skyBottomColor = Color::hex(0xa9d2f0);
  // Same colour as the sky's horizon, so distant ground fades into the sky without an edge.
  RenderSettings::current().fogColor = Color::hex(0xc9e6ff);
  RenderSettings::current().fogStartDistance = 70.f;
  RenderSettings::current().fogEndDistance = 320.f;
  RenderSettings::current().ambientSkyColor = Color(0.50f, 0.56f, 0.66f, 1.f);
  RenderSettings::current().ambientGroundColor = Color(0.34f, 0.32f, 0.28f, 1.f);

  Transform* root = &world.transform();

  GameObject* sun = GameObject::create("Sun", root);
  sun->transform().setLocalEulerAngles({48.f, -35.f, 0.f});
  auto* light = sun->addComponent<Light>();
  light->intensity = 0.72f;
  light->shadows = LightShadows::Soft;
  light->shadowStrength = 0.75f;
  RenderSettings::current().sun = light;

  // The ground in tiles, so that the camera culls what lies behind it or beside the view. Gentle
  // hills barely shadow themselves; not casting keeps the shadow pass small.
  auto ground = Material::create("Terrain");
  GameObject* terrain = GameObject::create("Terrain", root);
  // Six tiles of 70 m cover 420 m each way around the origin, with cells of 5 m.
  const int tiles = 6, cellsPerTile = 14;
  const float tileSize = 70.f;  // m
  for (int tz = 0; tz < tiles; ++tz)
    for (int tx = 0; tx < tiles; ++tx) {
      const Vec3 c((tx - (tiles - 1) * 0.5f) * tileSize, 0.f, (tz - (tiles - 1) * 0.5f) * tileSize);
      // The callbacks receive coordinates relative to the tile and add its centre. Neighbouring
      // tiles therefore ask for the same world points along their shared edge and meet without a
      // gap.
      auto mesh = Meshes::terrain(
          tileSize, tileSize, cellsPerTile, cellsPerTile, [c](float x, float z) { return terrainHeight(x + c.x, z + c.z); },
          [c](const Vec3& p, const Vec3& n) { return terrainColor(p + c, n); });
      part("Tile", &terrain->transform(), mesh, ground, c)->getComponent<MeshRenderer>()->castShadows = false;
    }

  GameObject* lake = GameObject::create("Lake", root);
  lake->setLayer(Layers::Water);
  lake->transform().setLocalPosition({0, -0.8f, 80.f});
  auto* water = lake->addComponent<Water>();
  // The sheet is larger than the bowl; ground higher than the surface hides the rest and forms the
  // shore.
  water->size = {200.f, 150.f};
  water->resolution = 56;

  buildRamp(root);
  buildCar(root);
  buildTrees(root);
  buildEffects(root);

  // Coins in an arc over the jump, and a hoop beyond.
  auto gold = Material::create("Coin", Color::hex(0xffc300));
  gold->emissionColor = Color(0.35f, 0.22f, 0.f, 1.f);
  gold->specular = 0.8f;
  auto coin = Meshes::cylinder(0.7f, 0.7f, 0.16f, 14);
  for (int i = 0; i < 5; ++i) {
    float z = 16.f + 6.f * i;
    // Half a sine wave over the five coins: heights 8, 10.8, 12, 10.8 and 8 m.
    float y = 8.f + 4.f * std::sin(static_cast<float>(i) / 4.f * Mathf::PI);
    GameObject* c = part("Coin", root, coin, gold, {0, y, z}, {90, static_cast<float>(i * 25), 0});
    c->addComponent<DemoSpin>()->degreesPerSecond = {0, 0, 120};
  }
  auto hoopMat = Material::create("Hoop", Color::hex(0xff2d55));
  hoopMat->emissionColor = Color(0.25f, 0.02f, 0.06f, 1.f);
  part("Hoop", root, Meshes::torus(3.2f, 0.35f, 24, 8), hoopMat, {0, 11.f, 52.f}, {90, 0, 0});

  // Aiming arrow ahead of the car: a line with a scrolling chevron texture.
  GameObject* arrow = GameObject::create("Arrow", root);
  auto* line = arrow->addComponent<LineRenderer>();
  auto arrowMat = Material::create("ArrowMat", Color(1.f, 1.f, 1.f, 0.9f));
  arrowMat->transparent = true;
  arrowMat->unlit = true;
  arrowMat->doubleSided = true;
  arrowMat->texture = arrowTexture();
  arrowMat->emissionColor = Color(0.1f, 0.5f, 0.1f, 1.f);
  line->setSharedMaterial(arrowMat);
  // The line starts just ahead of the car's nose at z -10.1. The last point is higher because the
  // ramp begins at z -6 and the line has to pass over its foot.
  line->setPositions({{0, 0.42f, -9.6f}, {0, 0.42f, -7.f}, {0, 0.6f, -5.f}});
  line->startWidth = line->endWidth = 1.1f;
  line->textureMode = LineTextureMode::Tile;
  line->startColor = Color::hex(0x7CFF6B);
  line->endColor = Color::hex(0x7CFF6B);
  // Has to sit on the same object as the line, because it looks for its renderer there.
  arrow->addComponent<DemoScroll>();

  // A glider circling the lake, leaving a trail.
  GameObject* glider = GameObject::create("Glider", root);
  auto* orbit = glider->addComponent<DemoOrbit>();
  orbit->center = {0, 16.f, 70.f};
  orbit->radius = 22.f;
  orbit->period = 9.f;
  auto white = lit("Glider", 0xffffff, 0.5f);
  part("Wing", &glider->transform(), Meshes::box({3.2f, 0.12f, 0.8f}), white, {0, 0, 0});
  part("Fuselage", &glider->transform(), Meshes::box({0.4f, 0.4f, 1.8f}), lit("GliderBody", 0x0a84ff), {0, 0, 0});
  GameObject* trailHolder = GameObject::create("TrailPoint", &glider->transform());
  // The fuselage is 1.8 m long, so the trail starts exactly at its tail. At about 15 m/s, 1.6 s of
  // trail is roughly 25 m long.
  trailHolder->transform().setLocalPosition({0, 0, -0.9f});
  auto* trail = trailHolder->addComponent<TrailRenderer>();
  trail->time = 1.6f;
  trail->startWidth = 0.7f;
  trail->endWidth = 0.f;
  trail->colorGradient = Gradient{{0.f, Color(1, 1, 1, 0.85f)}, {1.f, Color(1, 1, 1, 0)}};

  // Clouds.
  auto cloudMat = Material::create("Cloud", Color(1, 1, 1, 1));
  cloudMat->emissionColor = Color(0.25f, 0.25f, 0.27f, 1.f);
  auto puff = Meshes::sphere(1.f, 9, 6);
  const Vec3 clouds[] = {{-45, 42, 170}, {30, 50, 200}, {70, 38, 150}, {-90, 46, 210}};
  for (const Vec3& c : clouds) {
    GameObject* cloud = GameObject::create("Cloud", root);
    cloud->transform().setLocalPosition(c);
    for (int k = 0; k < 3; ++k) {
      GameObject* p = part("Puff", &cloud->transform(), puff, cloudMat, {k * 7.f - 7.f, k == 1 ? 2.f : 0.f, 0},
                           Vec3(0), Vec3(k == 1 ? 9.f : 6.5f, k == 1 ? 6.f : 4.5f, 6.f));
      p->getComponent<MeshRenderer>()->castShadows = false;
    }
  }

  GameObject* camGo = GameObject::create("Main Camera", root);
  camGo->setTag("MainCamera");
  camGo->transform().setPosition({2.f, 9.5f, -29.f});
  // Must follow setPosition, as the direction is worked out from where the camera stands.
  camGo->transform().lookAt(Vec3(-0.5f, 2.5f, 12.f));
  auto* cam = camGo->addComponent<Camera>();
  cam->fieldOfView = 60.f;
  cam->farClipPlane = 600.f;
}

}  // namespace content
