#pragma once
// What a level file (content/data/levels/LevelN.json) says about its world: the palette, the
// terrain's shape, the launch ramp, the water areas, the finish zone, props, pickups and what stands on the ground.
// Distances in metres along the course: the ramp's lip is at the origin and the vehicle flies
// along +z; the slingshot sits on the platform at the top of the ramp, behind the lip (-z).
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace content {

struct LevelPalette {
  engine::Color skyTop = engine::Color::hex(0x2f7de1), skyHorizon = engine::Color::hex(0xc9e6ff),
                skyBottom = engine::Color::hex(0xa9d2f0);
  engine::Color fog = engine::Color::hex(0xc9e6ff);
  float fogStart = 80.f, fogEnd = 360.f;  // m
  engine::Color ambientSky{0.50f, 0.56f, 0.66f, 1.f}, ambientGround{0.34f, 0.32f, 0.28f, 1.f};
  engine::Vec3 sunAngles{48.f, -35.f, 0.f};  // degrees
  engine::Color sun = engine::Color::hex(0xffffff);
  float sunIntensity = 0.72f;
  // Ground by height and slope: two low tones in patches, the slopes, the heights, the peaks and the shores.
  engine::Color grass = engine::Color::hex(0x6bc24a), grassAlt = engine::Color::hex(0x58b247),
                steep = engine::Color::hex(0x7f9b52), high = engine::Color::hex(0x86a95a),
                peak = engine::Color::hex(0xf4f7fb), shore = engine::Color::hex(0xeed9a0);
  float highAbove = 9.f, peakAbove = 24.f;  // m above the course floor
  // Props.
  engine::Color foliage = engine::Color::hex(0x2fa84f), foliageAlt = engine::Color::hex(0x55c35a),
                trunk = engine::Color::hex(0x8b5a2b), rock = engine::Color::hex(0x9a9488),
                accent = engine::Color::hex(0xff5fa2);
  // The ramp and the slingshot rig.
  engine::Color deck = engine::Color::hex(0xff9f1c), rail = engine::Color::hex(0xffffff),
                stripe = engine::Color::hex(0xffffff), frame = engine::Color::hex(0x3a86ff),
                post = engine::Color::hex(0xe63946), band = engine::Color::hex(0x2b2d42);
  bool neon = false;  // rails, stripes and the finish glow (night levels)
  engine::Color finish = engine::Color::hex(0xffd60a), finishAlt = engine::Color::hex(0xffffff);
  int clouds = 6;
  engine::Color cloud = engine::Color::hex(0xffffff);
  int stars = 0;
};

struct LevelTerrain {
  engine::Vec2 size{420.f, 560.f};  // m along x and z
  float centerZ = 110.f;            // m, the middle of the terrain along the course
  int cells = 14;                   // per 70 m tile side
  int seed = 1;
  float hills = 2.f;       // m, amplitude of the rolling hills
  float hillScale = 1.f;   // frequency factor of the hills
  float dunes = 0.f;       // m, ridged dunes
  float sideRise = 0.002f; // valley walls: height grows with x² by this factor
  float corridor = 24.f;   // m, half-width of the flattened course
  float floor = 0.f;       // m, height of the course floor
  float wallHeight = 0.f, wallStart = 40.f, wallWidth = 25.f;  // canyon walls beside the course
  float farStart = 260.f, farRise = 0.12f;                      // hills rising beyond the course
};

struct LevelRamp {
  float height = 10.f;    // m, the platform above the floor
  float length = 28.f;    // m, from the platform's edge to the lip
  float width = 6.f;      // m
  float platform = 14.f;  // m, flat top holding the slingshot
  float kicker = 9.f;     // m, the curve up into the lip
  float lipAngle = 24.f;  // degrees above horizontal at the lip
};

struct LevelWater {
  engine::Vec2 center{0.f, 80.f}, size{80.f, 60.f};  // m, a rounded rectangle on the xz plane
  float level = -0.6f;   // m, the surface height
  float depth = 4.f;     // m, of the basin below the surface
  float waveHeight = 0.3f;
  engine::Color shallow{0.30f, 0.80f, 0.90f, 1.f}, deep{0.05f, 0.40f, 0.70f, 1.f};
};

struct LevelFinish {
  float distance = 50.f;               // m from the lip to the zone's middle
  engine::Vec2 size{26.f, 20.f};       // m across and along the course
  float x = 0.f;                       // m, sideways
};

// A kind of prop at listed places or scattered by a seed over an area, clear of the course.
struct LevelProps {
  std::string kind;
  std::vector<engine::Vec2> at;
  int count = 0;
  int seed = 1;
  engine::Vec4 area{-180.f, 180.f, -60.f, 300.f};  // xMin, xMax, zMin, zMax
  float clearance = 16.f;                          // m either side of the course kept free
  engine::Vec2 scale{0.8f, 1.3f};
};

// A pickup in the air, at heights in m above the course floor: "coins" (a row of `count` coins from
// `at` to `to`, bulging up by `arc` in its middle), "boost", "magnet" or "hoop" (turning the vehicle
// about `direction`: "X" a flip, "Z" a barrel roll).
struct LevelPickup {
  std::string kind;
  engine::Vec3 at{0.f, 12.f, 20.f};  // x, height, z
  engine::Vec3 to{0.f, 12.f, 20.f};  // coins: the row's other end
  int count = 1;
  float arc = 0.f;  // m
  std::string direction = "X";
};

// Something on the ground the vehicle can hit or drive through: "crates", "barrels", "cones"
// (a small group of loose props), "plane" (parked at `at`, or flying along `path`: points at
// heights above the floor) or "rewardBox".
struct LevelGroundItem {
  std::string kind;
  engine::Vec2 at{0.f, 30.f};  // x, z
  float yaw = 0.f;             // degrees
  std::vector<engine::Vec3> path;
  float speed = 14.f;  // m/s along the path
};

struct LevelPlan {
  std::string name = "Level";
  LevelPalette palette;
  LevelTerrain terrain;
  LevelRamp ramp;
  std::vector<LevelWater> water;
  LevelFinish finish;
  std::vector<LevelProps> props;
  std::vector<LevelPickup> pickups;
  std::vector<LevelGroundItem> ground;
};

// Reads a level document. Each fault (wrong type, out of range, unknown key) is one line in
// `errors` naming the key; that value keeps its default and the rest is read.
LevelPlan readLevelPlan(const nlohmann::json& doc, std::vector<std::string>& errors);

}  // namespace content
