// Frame fingerprints: what makes the renderer draw a frame again, and what lets it keep the last one.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameFingerprint.h"
#include "engine/render/Light.h"
#include "engine/render/Meshes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Water.h"

using namespace engine;

namespace {

// The scene every test starts from: a camera, a light and a box that nothing moves, so a reported
// change can be traced to what the test itself did.
struct FingerprintTest : ::testing::Test {
  Engine engine;
  FrameFingerprint fp;
  MeshRenderer* box = nullptr;
  Camera* cam = nullptr;
  Light* sun = nullptr;

  void SetUp() override {
    cam = GameObject::create("Cam")->addComponent<Camera>();
    sun = GameObject::create("Sun")->addComponent<Light>();
    box = GameObject::create("Box")->addComponent<MeshRenderer>(Meshes::box({1, 1, 1}), Material::create("Paint"));
    engine.frame(1.f / 60.f);
  }
  // Each call compares with the last take and stores the new one, so two calls in a row stand for
  // two frames. The arguments stay fixed so that only the scene can differ.
  bool changed() { return fp.update(540, 960, 1); }
};

}  // namespace

TEST_F(FingerprintTest, StillSceneIsUnchangedUntilSomethingItDrawsChanges) {
  EXPECT_TRUE(changed());  // nothing taken before
  EXPECT_FALSE(changed());
  EXPECT_FALSE(changed());

  // The edits pile up on one scene. The renderer is disabled last, so the edits to the box are
  // made while it is still drawn.
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"object moved", [&] { box->transform().setPosition({0, 1, 0}); }},
      {"camera turned", [&] { cam->transform().setEulerAngles({0, 20, 0}); }},
      {"field of view", [&] { cam->fieldOfView = 40.f; }},
      {"material colour", [&] { box->sharedMaterial()->baseColor = Colors::red; }},
      {"property block", [&] {
         MaterialPropertyBlock b;
         b.setColor("_Color", Colors::blue);
         box->setPropertyBlock(b);
       }},
      {"mesh edited", [&] { box->mesh->positions[0].x += 0.1f; box->mesh->markModified(); }},
      {"sun colour", [&] { sun->color = Colors::yellow; }},
      {"fog", [&] { RenderSettings::current().fogEndDistance = 90.f; }},
      {"renderer disabled", [&] { box->setEnabled(false); }},
  };
  for (const auto& [what, edit] : edits) {
    edit();
    // The second check matters as much as the first: a fingerprint that reported a change on every
    // call would pass the first alone.
    EXPECT_TRUE(changed()) << what;
    EXPECT_FALSE(changed()) << what << ", the frame after";
  }
  // One argument differs per call, first the size, then the last number. After invalidate() even
  // equal arguments count as a change.
  EXPECT_TRUE(fp.update(1080, 1920, 1)) << "target size";
  EXPECT_TRUE(fp.update(1080, 1920, 2)) << "the caller's own state";
  fp.invalidate();
  EXPECT_TRUE(fp.update(1080, 1920, 2)) << "invalidated";
}

TEST_F(FingerprintTest, WhatMovesOnItsOwnChangesEveryFrame) {
  changed();
  ASSERT_FALSE(changed());
  GameObject* lake = GameObject::create("Lake");
  lake->addComponent<Water>();
  engine.frame(1.f / 60.f);
  EXPECT_TRUE(changed());
  // No frame runs between these two calls, so water in the scene is enough to report a change each
  // time.
  EXPECT_TRUE(changed()) << "waves move with the clock";
  GameObject::destroy(lake);
  engine.frame(1.f / 60.f);
  EXPECT_TRUE(changed()) << "the first still frame after";
  EXPECT_FALSE(changed());
}
