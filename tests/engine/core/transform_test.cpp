/*
 * Checks the rotation convention, parent-child pose maths and child ordering of transforms. The
 * fixture builds an Engine before each test body, and the objects created there live in it. Poses
 * are set on one object and often read back through its child, so the expected vectors hold only
 * if scale, rotation and position combine in the right order.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"

using namespace engine;

namespace {
struct TransformTest : ::testing::Test {
  Engine engine;
};
void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(TransformTest, EulerAnglesUseZxyOrderAndReadBackIn0To360) {
  struct Case {
    Vec3 in, out;
  };
  // Angles read back wrapped by 360, so -10 gives 350 and 370 gives 10.
  for (const Case& c : {Case{{10, 20, 30}, {10, 20, 30}}, Case{{-10, -20, -30}, {350, 340, 330}},
                        Case{{0, 370, 0}, {0, 10, 0}}, Case{{45, 0, 90}, {45, 0, 90}}}) {
    expectVec(eulerFromQuat(quatFromEuler(c.in)), c.out, 1e-3f);
  }
  // Z, then X, then Y: rolling first keeps the later yaw about the world up axis.
  Quat q = quatFromEuler(Vec3(0, 90, 90));
  // The roll turns +X to +Y, which a yaw about Y leaves alone; yawing first would give -Z instead.
  expectVec(q * Vec3(1, 0, 0), Vec3(0, 1, 0));
  expectVec(q * Vec3(0, 0, 1), Vec3(1, 0, 0));
}

TEST_F(TransformTest, WorldAndLocalPosesThroughAHierarchy) {
  GameObject* parent = GameObject::create("parent");
  parent->transform().setPosition(Vec3(10, 0, 0));
  parent->transform().setEulerAngles(Vec3(0, 90, 0));
  parent->transform().setLocalScale(Vec3(2, 2, 2));
  GameObject* child = GameObject::create("child", &parent->transform());
  child->transform().setLocalPosition(Vec3(0, 0, 1));
  // The local (0, 0, 1) is doubled by the scale, turned to +X by the yaw and moved by 10, giving
  // 12.
  expectVec(child->transform().position(), Vec3(12, 0, 0));
  expectVec(child->transform().forward(), Vec3(1, 0, 0));
  expectVec(parent->transform().inverseTransformPoint(Vec3(12, 0, 0)), Vec3(0, 0, 1));
  // A direction is only rotated, while a vector is also scaled; neither takes the position.
  expectVec(parent->transform().transformDirection(Vec3(0, 0, 1)), Vec3(1, 0, 0));
  expectVec(parent->transform().transformVector(Vec3(0, 0, 1)), Vec3(2, 0, 0));

  std::uint64_t v = child->transform().version();
  parent->transform().setPosition(Vec3(0, 5, 0));
  EXPECT_GT(child->transform().version(), v);  // a parent's move changes the child's world pose
  expectVec(child->transform().position(), Vec3(2, 5, 0));

  child->transform().setParent(nullptr, true);  // world pose kept
  expectVec(child->transform().position(), Vec3(2, 5, 0));
  expectVec(child->transform().lossyScale(), Vec3(2, 2, 2));
}

TEST_F(TransformTest, LookAtAndSiblingOrder) {
  GameObject* cam = GameObject::create("cam");
  cam->transform().setPosition(Vec3(0, 0, -10));
  cam->transform().lookAt(Vec3(10, 0, -10));
  expectVec(cam->transform().forward(), Vec3(1, 0, 0));

  GameObject* root = GameObject::create("root");
  GameObject* a = GameObject::create("a", &root->transform());
  GameObject* b = GameObject::create("b", &root->transform());
  GameObject::create("c", &root->transform());
  b->transform().setAsFirstSibling();
  EXPECT_EQ(root->transform().child(0)->gameObject().name(), "b");
  EXPECT_EQ(a->transform().siblingIndex(), 1);
  // The order goes from b, a, c to b, c, a.
  a->transform().setAsLastSibling();
  EXPECT_EQ(root->transform().child(2), &a->transform());
  EXPECT_EQ(root->transform().find("c")->siblingIndex(), 1);
  // A cycle is refused.
  root->transform().setParent(&a->transform());
  EXPECT_EQ(root->transform().parent(), nullptr);
}
