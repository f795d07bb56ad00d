/*
 * Tests the camera's screen and world conversions, the choice of main camera, distance culling,
 * and the draw lists built from them. The fixture sets up a scene with one tagged camera; tests
 * add boxes, change camera settings and build a new RenderQueue to see the effect. Queue contents
 * are matched by renderer pointer, and their order is checked by distance or position in the list.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/RenderQueue.h"

using namespace engine;

namespace {

// Sets a portrait screen of 540 by 960 and a camera that is moved and turned, so conversions that
// ignore position or rotation fail. Tests with hand-computed distances first reset the pose to the
// origin.
struct CameraTest : ::testing::Test {
  Engine engine;
  Camera* cam = nullptr;
  void SetUp() override {
    Screen::set(540, 960);
    GameObject* go = GameObject::create("Main Camera");
    go->setTag("MainCamera");
    go->transform().setPosition({1, 2, -10});
    go->transform().setEulerAngles({10, 20, 0});
    cam = go->addComponent<Camera>();
    cam->fieldOfView = 60;
  }
  MeshRenderer* box(const char* name, Vec3 at, int layer = 0, bool transparent = false) {
    GameObject* go = GameObject::create(name);
    go->transform().setPosition(at);
    go->setLayer(layer);
    auto m = Material::create(name);
    m->transparent = transparent;
    return go->addComponent<MeshRenderer>(Meshes::box(Vec3(1)), m);
  }
  // Builds from the current state of camera and renderers and returns a snapshot; after changing
  // either, call it again.
  RenderQueue queue() {
    RenderQueue q;
    q.build(ViewParams::fromCamera(*cam, cam->aspect()), RendererComponent::active());
    return q;
  }
  static bool contains(const std::vector<DrawItem>& items, const RendererComponent* r) {
    for (auto& i : items)
      if (i.renderer == r) return true;
    return false;
  }
};

}  // namespace

TEST_F(CameraTest, ScreenPointsRoundTripThroughTheWorld) {
  const Vec3 screens[] = {{270, 480, 5}, {0, 0, 1}, {540, 960, 50}, {100, 800, 0.5f}, {400, 30, 300}};
  for (const Vec3& s : screens) {
    Vec3 world = cam->screenToWorldPoint(s);
    Vec3 back = cam->worldToScreenPoint(world);
    EXPECT_NEAR(back.x, s.x, 1e-2f);
    EXPECT_NEAR(back.y, s.y, 1e-2f);
    // Depth error grows with distance, so the tolerance is relative: 0.005 at depth 5 and 0.3 at
    // depth 300.
    EXPECT_NEAR(back.z, s.z, 1e-3f * s.z);
    // The ray through that pixel passes through the point.
    Ray ray = cam->screenPointToRay({s.x, s.y});
    Vec3 toPoint = world - ray.origin;
    // With a unit direction, the length of the cross product is the point's distance from the ray,
    // so zero means the ray hits it. The tolerance grows with the distance to the point.
    EXPECT_NEAR(glm::length(glm::cross(ray.direction, toPoint)), 0.f, 1e-3f * glm::length(toPoint) + 1e-4f);
  }
}

TEST_F(CameraTest, ScreenOriginIsTopLeftAndDepthIsAlongForward) {
  const Transform& t = cam->transform();
  Vec3 ahead = t.position() + t.forward() * 10.f;
  Vec3 c = cam->worldToScreenPoint(ahead);
  // A point on the view axis lands in the middle of the screen, at 540 / 2 = 270 and 960 / 2 =
  // 480.
  EXPECT_NEAR(c.x, 270.f, 1e-2f);
  EXPECT_NEAR(c.y, 480.f, 1e-2f);
  EXPECT_NEAR(c.z, 10.f, 1e-4f);
  Vec3 up = cam->worldToScreenPoint(ahead + t.up());
  Vec3 right = cam->worldToScreenPoint(ahead + t.right());
  // Screen y grows downwards, so a point higher in the world has a smaller y.
  EXPECT_LT(up.y, c.y);
  EXPECT_GT(right.x, c.x);
  EXPECT_LT(cam->worldToScreenPoint(t.position() - t.forward()).z, 0.f);  // behind
  // The top edge of the screen lies half the vertical field of view above the axis.
  Ray top = cam->screenPointToRay({270, 0});
  // Half of the 60 degree field of view is 30, which shows that fieldOfView is the vertical angle.
  EXPECT_NEAR(angleBetween(top.direction, t.forward()), 30.f, 1e-2f);
  EXPECT_NEAR(cam->aspect(), 540.f / 960.f, 1e-6f);
}

TEST_F(CameraTest, MainPrefersTheTaggedEnabledCamera) {
  GameObject* other = GameObject::create("Other");
  Camera* second = other->addComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam);
  cam->setEnabled(false);
  // With the tagged camera disabled, an untagged one that is still enabled takes its place.
  EXPECT_EQ(Camera::main(), second);
  second->gameObject().setActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  cam->setEnabled(true);
  EXPECT_EQ(Camera::main(), cam);
}

TEST_F(CameraTest, LayerCullDistanceIsSphericalOrAlongTheAxis) {
  cam->transform().setPosition({0, 0, 0});
  // The quaternion takes w first, so this is the identity and the camera looks along +z.
  cam->transform().setRotation(Quat(1, 0, 0, 0));
  cam->layerCullDistances[8] = 50.f;
  // 30 m ahead and 45 m to the side: 54 m away, only 30 m along the view axis.
  const Vec3 p(45, 0, 30);
  cam->layerCullSpherical = false;
  // Only the depth of 30 counts here, under the limit of 50. In spherical mode the full distance,
  // sqrt(45² + 30²) or about 54.1, exceeds it.
  EXPECT_FALSE(cam->culledByDistance(8, p));
  cam->layerCullSpherical = true;
  EXPECT_TRUE(cam->culledByDistance(8, p));
  EXPECT_FALSE(cam->culledByDistance(8, {0, 0, 49}));
  EXPECT_FALSE(cam->culledByDistance(3, {0, 0, 400}));  // no distance for that layer: far plane rules
  EXPECT_FLOAT_EQ(cam->cullDistance(8), 50.f);
  EXPECT_FLOAT_EQ(cam->cullDistance(3), cam->farClipPlane);
}

TEST_F(CameraTest, QueueDropsWhatTheCameraMustNotDraw) {
  cam->transform().setPosition({0, 0, 0});
  cam->transform().setRotation(Quat(1, 0, 0, 0));
  cam->layerCullSpherical = true;
  cam->layerCullDistances[9] = 20.f;
  // Clears bit 7, so layer 7 is hidden and the other layers stay visible.
  cam->cullingMask = ~(1u << 7);
  MeshRenderer* near = box("near", {0, 0, 10});
  MeshRenderer* far = box("far", {0, 0, 30});
  MeshRenderer* hidden = box("hiddenLayer", {0, 0, 10}, 7);
  MeshRenderer* decoNear = box("decoNear", {0, 0, 15}, 9);
  MeshRenderer* decoFar = box("decoFar", {3, 0, 19.5f}, 9);   // 19.7 m away: in range
  MeshRenderer* decoHigh = box("decoHigh", {0, 9, 18.5f}, 9);  // 18.5 m along the axis but 20.6 m away
  MeshRenderer* behind = box("behind", {0, 0, -10});
  MeshRenderer* glass = box("glass", {0, 0, 20}, 0, true);
  MeshRenderer* glassNear = box("glassNear", {0, 0, 5}, 0, true);
  MeshRenderer* off = box("disabled", {0, 0, 12});
  off->setEnabled(false);

  RenderQueue q = queue();
  EXPECT_TRUE(contains(q.opaque, near));
  EXPECT_TRUE(contains(q.opaque, far));
  EXPECT_FALSE(contains(q.opaque, hidden));
  EXPECT_TRUE(contains(q.opaque, decoNear));
  EXPECT_TRUE(contains(q.opaque, decoFar));
  EXPECT_FALSE(contains(q.opaque, decoHigh));
  EXPECT_FALSE(contains(q.opaque, behind));
  EXPECT_FALSE(contains(q.opaque, off));
  // The three are hidden by its layer mask, decoHigh by distance and behind by lying outside the
  // view. The disabled box is not counted.
  EXPECT_EQ(q.culledCount, 3);
  // Opaque near to far; transparent far to near.
  for (std::size_t i = 1; i < q.opaque.size(); ++i) EXPECT_LE(q.opaque[i - 1].distance, q.opaque[i].distance);
  ASSERT_EQ(q.transparent.size(), 2u);
  EXPECT_EQ(q.transparent[0].renderer, glass);
  EXPECT_EQ(q.transparent[1].renderer, glassNear);

  // A lower sortingOrder draws first whatever its distance (a large occluder), then near to far again.
  far->sortingOrder = -1;
  q = queue();
  EXPECT_EQ(q.opaque.front().renderer, far);
  // Starts at 2 to skip the first pair: the front item is now the box at 30 m, which is farther
  // than the one after it.
  for (std::size_t i = 2; i < q.opaque.size(); ++i) EXPECT_LE(q.opaque[i - 1].distance, q.opaque[i].distance);
  far->sortingOrder = 0;

  cam->layerCullSpherical = false;
  // Measured along the axis, the box is at 18.5 m and inside the 20 m limit again.
  EXPECT_TRUE(contains(queue().opaque, decoHigh));

  // Objects on inactive parents are not drawn either.
  near->gameObject().setActive(false);
  EXPECT_FALSE(contains(queue().opaque, near));
}

TEST_F(CameraTest, EachMaterialSlotDrawsItsSubMesh) {
  cam->transform().setPosition({0, 0, 0});
  cam->transform().setRotation(Quat(1, 0, 0, 0));
  auto mesh = std::make_shared<Mesh>();
  mesh->appendSubMesh(*Meshes::box(Vec3(1)));
  // The second box is moved up by one unit and becomes sub-mesh 1, drawn with the material in slot
  // 1.
  mesh->appendSubMesh(*Meshes::box(Vec3(1)), glm::translate(Mat4(1.f), Vec3(0, 1, 0)));
  GameObject* go = GameObject::create("car");
  go->transform().setPosition({0, 0, 10});
  auto* r = go->addComponent<MeshRenderer>(mesh, Material::create("paint", Colors::red));
  r->sharedMaterials.push_back(Material::create("tyre", Colors::black));
  // A property block recolours this renderer only, without touching the shared material.
  MaterialPropertyBlock block;
  block.setColor("_Color", Colors::blue);
  r->setPropertyBlock(block);
  RenderQueue q = queue();
  ASSERT_EQ(q.opaque.size(), 2u);
  for (const DrawItem& d : q.opaque) {
    // A box has 6 faces of 2 triangles, which makes 36 indices per sub-mesh.
    EXPECT_EQ(d.subMesh.indexCount, 36u);
    EXPECT_EQ(d.material.baseColor, Colors::blue);
  }
  // Different start indices show that the two items draw separate parts and not the same box
  // twice.
  EXPECT_NE(q.opaque[0].subMesh.firstIndex, q.opaque[1].subMesh.firstIndex);
  EXPECT_EQ(r->sharedMaterials[0]->baseColor, Colors::red);
}
