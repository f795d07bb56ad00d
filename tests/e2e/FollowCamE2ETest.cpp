// The follow camera through the real game: it holds still while the slingshot is aimed, follows
// the vehicle from the release, and its field of view widens with the vehicle's speed on the run
// without ever passing maxCamFov.
#include <gmock/gmock.h>

#include "GameFixture.h"

using namespace e2e;

namespace {

class FollowCam : public GameTest {
 protected:
  json get(const std::string& name, const std::string& component, const std::string& field) {
    return ok({{"cmd", "get"}, {"name", name}, {"component", component}, {"field", field}})["value"];
  }
  std::string runState() { return ok({{"cmd", "get"}, {"component", "ReferenceManger"}, {"field", "runState"}})["value"]; }
  float fov() { return get("cameraMain", "VirtualCamera", "fieldOfView").get<float>(); }
};

TEST_F(FollowCam, HoldsWhileAimingThenFollowsAndWidensWithSpeedUpToMaxCamFov) {
  launch();
  ok({{"cmd", "setPref"}, {"key", "Tutorial"}, {"int", 1}});
  ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
  ok({{"cmd", "step"}, {"frames", 5}});
  ok({{"cmd", "tap"}, {"name", "tapToStart"}});
  ok({{"cmd", "wait"}, {"seconds", 2}});
  ASSERT_EQ(runState(), "Armed");

  const std::string vehicle = ok({{"cmd", "get"}, {"component", "ReferenceManger"}, {"field", "type"}})["value"];
  const std::string vehiclePath = ok({{"cmd", "find"}, {"name", vehicle}})["path"];
  const std::string restPath = ok({{"cmd", "find"}, {"name", "carSpawnPoint"}})["path"];
  // While aiming the view holds on the rest point, so the pointer's point on the ground stays put.
  EXPECT_EQ(get("cameraMain", "VirtualCamera", "follow"), restPath);
  EXPECT_EQ(get("cameraMain", "VirtualCamera", "lookAt"), restPath);
  EXPECT_EQ(get("cameraMain", "CarFollowCam", "player"), vehiclePath);
  const float original = get("cameraMain", "CarFollowCam", "originalFov").get<float>();
  EXPECT_GT(original, 1.f);
  EXPECT_NEAR(fov(), original, 0.01f) << "at rest on the slingshot";

  json at = ok({{"cmd", "find"}, {"name", vehicle}})["screen"];
  ASSERT_TRUE(at.is_array());
  ok({{"cmd", "drag"}, {"from", {{"screen", at}}}, {"by", {0, 430}}, {"seconds", 0.8}});
  ok({{"cmd", "step"}, {"frames", 2}});
  EXPECT_EQ(runState(), "Released");
  EXPECT_EQ(get("cameraMain", "VirtualCamera", "follow"), vehiclePath) << "the aiming view's targets from the release";
  EXPECT_EQ(get("cameraMain", "VirtualCamera", "lookAt"), vehiclePath);

  float widest = 0.f, fastest = 0.f;
  for (int i = 0; i < 80; ++i) {
    ok({{"cmd", "step"}, {"frames", 5}});
    const float f = fov(), max = get("cameraMain", "CarFollowCam", "maxCamFov").get<float>();
    const float speed = get(vehicle, "C_CarController", "speed").get<float>();
    EXPECT_LE(f, max + 1e-3f) << "sample " << i << " at " << speed << " km/h";
    widest = std::max(widest, f);
    fastest = std::max(fastest, speed);
  }
  ASSERT_GT(fastest, 30.f) << "the vehicle never got going";
  // The blend trails the speed reading, so the widest view is somewhat short of the fastest's.
  EXPECT_GT(widest, original * (1.f + 0.5f * fastest / 700.f));
  EXPECT_LE(widest, original * (1.f + fastest / 700.f) + 0.5f);
  quit();
}

}  // namespace
