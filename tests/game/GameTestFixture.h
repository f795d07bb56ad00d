#pragma once
// An engine and a fresh store file in a scratch data directory.
#include <gtest/gtest.h>

#include "PrefsTestUtil.h"
#include "engine/core/Core.h"
#include "engine/platform/PlayerPrefs.h"

namespace game::test {

class FreshStore : public testing::Test {
 protected:
  engine::Engine engine;
  engine::test::ScratchDir dir;

  void SetUp() override {
    ASSERT_TRUE(engine::PlayerPrefs::open(dir / "prefs.db"));
    engine::PlayerPrefs::deleteAll();
    engine::PlayerPrefs::save();
  }
  void TearDown() override { engine::PlayerPrefs::close(); }
};

}  // namespace game::test
