// The null renderer, the render system, materials and water, headless.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <time.h>

#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Water.h"

using namespace engine;

namespace {

// RTLD_NOLOAD makes dlopen return a handle only for a library already in the process, so asking
// cannot load it. A handle that does come back holds a reference, which dlclose gives up again.
bool libraryLoaded(const char* name) {
  void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// Counts what the render system asks of it; it can always keep the last picture.
class HoldingRenderer final : public Renderer {
 public:
  // A frame shows up in one counter or the other, so a test can tell a drawn frame from a held one
  // by which of them moved.
  int drawn = 0, held = 0;
  bool isNull() const override { return true; }
  TextureId createTexture(int, int, TextureFormat, const std::uint8_t*, bool, bool) override { return 1; }
  void updateTexture(TextureId, int, int, const std::uint8_t*) override {}
  void destroyTexture(TextureId) override {}
  void renderFrame(int, int) override { ++drawn; }
  // Returning true tells the caller that the last picture was kept, so a request to hold is never
  // refused here and `held` counts the requests.
  bool holdFrame() override {
    ++held;
    return true;
  }
  void drawUi(const UiDrawList&) override {}
  TextureId renderThumbnail(GameObject&, int, int, const Vec3&) override { return 0; }
  bool readPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
};

// Spends `cpuSeconds` of this thread's CPU in each update while it is above zero.
class Busy final : public Behaviour {
  ENGINE_COMPONENT(Busy)
 public:
  // Tests write this between frames to switch the load on and off; zero or below makes update()
  // return at once.
  double cpuSeconds = 0;
  void update() override {
    if (cpuSeconds <= 0) return;
    // The thread's CPU clock stands still while the thread is not running, so time lost to other
    // processes does not count towards the load, and a sleep would add nothing to it.
    auto now = [] {
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    };
    // The end point is fixed once, then the loop spins on the clock itself; those readings are the
    // work that uses up the CPU time.
    const double until = now() + cpuSeconds;
    while (now() < until) {
    }
  }
};

}  // namespace

// The engine is told 1/60 s for each frame, so it is the CPU time spent by Busy, not the delta
// passed in, that makes a frame long. At 1.5 times the limit a single update is enough to cross
// it.
TEST(RenderSystem, AFrameThatRanLongIsHeldOnceAndTheNextOneDraws) {
  Engine engine;
  Screen::set(540, 960);
  auto owned = std::make_unique<HoldingRenderer>();
  // Taken before the unique_ptr is moved: the object keeps its address when ownership passes to
  // the render system, so the counters stay readable through this reference.
  HoldingRenderer& renderer = *owned;
  RenderSystem rs(std::move(owned));
  engine.addSystem(&rs);
  Busy* busy = GameObject::create("Busy")->addComponent<Busy>();
  for (int i = 0; i < 3; ++i) engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.drawn, 3);
  EXPECT_EQ(renderer.held, 0);
  // Two long frames in a row: the first is held, the second draws all the same.
  busy->cpuSeconds = RenderSystem::kHoldAfterCpuSeconds * 1.5;
  engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.drawn, 3);
  EXPECT_EQ(renderer.held, 1);
  engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.drawn, 4);
  EXPECT_EQ(renderer.held, 1);
  busy->cpuSeconds = 0;
  engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.drawn, 5);
  // Six frames ran: three quick ones, two long ones and one more quick one. Five were drawn and
  // one held, and the render system's own counts must agree with the renderer's.
  EXPECT_EQ(rs.framesRendered(), 5u);
  EXPECT_EQ(rs.framesHeld(), 1u);
  // A machine whose every frame is that slow soon draws every frame again.
  busy->cpuSeconds = RenderSystem::kHoldAfterCpuSeconds * 1.2;
  // The first 20 slow frames give the system time to adapt, and how many of them are held is left
  // open. Only the 10 after them must add nothing to `held`.
  for (int i = 0; i < 20; ++i) engine.frame(1.f / 60.f);
  const int heldBefore = renderer.held;
  for (int i = 0; i < 10; ++i) engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.held, heldBefore);
}

TEST(RenderSystem, TheFrameThatBuildsASceneAndTheLongOneAfterItAreHeld) {
  Engine engine;
  Screen::set(540, 960);
  auto owned = std::make_unique<HoldingRenderer>();
  HoldingRenderer& renderer = *owned;
  RenderSystem rs(std::move(owned));
  engine.addSystem(&rs);
  // The level's first frame is as long as a first physics step, its second is quick.
  SceneManager::get().addScene("Start", [](Scene&) {});
  // The builder runs when the scene is activated, so the load is already set when Busy gets its
  // first update in the new level.
  SceneManager::get().addScene("Level", [](Scene&) {
    GameObject::create("Busy")->addComponent<Busy>()->cpuSeconds = RenderSystem::kHoldAfterCpuSeconds * 1.5;
  });
  SceneManager::get().loadScene(0);
  for (int i = 0; i < 3; ++i) engine.frame(1.f / 60.f);
  auto op = SceneManager::get().loadSceneAsync(1);
  // Keeps the load pending through the 60 frames below, which separates waiting for a scene from
  // building it: the waiting alone must not hold a picture.
  op->allowSceneActivation = false;
  for (int i = 0; i < 60; ++i) engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.held, 0) << "waiting for activation draws every frame";
  const int drawn = renderer.drawn;
  op->allowSceneActivation = true;
  engine.frame(1.f / 60.f);  // builds the level
  EXPECT_EQ(renderer.held, 1);
  engine.frame(1.f / 60.f);  // its first, long frame
  EXPECT_EQ(renderer.held, 2);
  // Without this the level's next frame would be long too, and the test could not tell a quick
  // frame drawn after the holds from a slow one.
  SceneManager::get().findByName("Busy")->getComponent<Busy>()->cpuSeconds = 0;
  engine.frame(1.f / 60.f);
  // One more than before activation, so neither of the two held frames was drawn. Here two holds
  // follow each other, unlike two long frames with no scene change, where the second draws.
  EXPECT_EQ(renderer.drawn, drawn + 1) << "the level's first picture";
  engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.drawn, drawn + 2);
  EXPECT_EQ(renderer.held, 2);
}

// A level whose first physics step finds its colliders ready is quick in its first frame: that frame
// is held all the same, so the first picture still gets a frame of its own.
TEST(RenderSystem, TheQuickFirstFrameOfABuiltSceneIsHeldAndTheNextOneDraws) {
  Engine engine;
  Screen::set(540, 960);
  auto owned = std::make_unique<HoldingRenderer>();
  HoldingRenderer& renderer = *owned;
  RenderSystem rs(std::move(owned));
  engine.addSystem(&rs);
  SceneManager::get().addScene("Start", [](Scene&) {});
  SceneManager::get().addScene("Level", [](Scene&) { GameObject::create("Quick"); });
  SceneManager::get().loadScene(0);
  for (int i = 0; i < 3; ++i) engine.frame(1.f / 60.f);
  // Nothing blocks activation here, so the level is built after some number of frames that the
  // test does not fix. The loop below stops right after the frame in which "Quick" first exists.
  SceneManager::get().loadSceneAsync(1);
  while (!SceneManager::get().findByName("Quick")) engine.frame(1.f / 60.f);
  // Read after the building frame, so the counts below start from the level's first own frame.
  const int drawn = renderer.drawn;
  EXPECT_EQ(renderer.held, 1) << "the frame that built the level";
  engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.held, 2) << "its first frame";
  EXPECT_EQ(renderer.drawn, drawn);
  for (int i = 0; i < 3; ++i) engine.frame(1.f / 60.f);
  EXPECT_EQ(renderer.drawn, drawn + 3);
  EXPECT_EQ(renderer.held, 2);
}

TEST(NullRenderer, RunsFramesWithoutEverLoadingGl) {
  Engine engine;
  Screen::set(540, 960);
  RenderSystem rs(std::make_unique<NullRenderer>());
  engine.addSystem(&rs);
  EXPECT_EQ(RenderSystem::current(), &rs);
  // Five units back from the box at the origin, so that the box is in view and the stats below can
  // report one visible renderer.
  GameObject* cam = GameObject::create("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, -5});
  cam->addComponent<Camera>();
  GameObject::create("box")->addComponent<MeshRenderer>(Meshes::box(Vec3(1)), Material::create("m"));
  int overlays = 0;
  rs.renderer().overlays.add([&](Renderer& r) {
    ++overlays;
    UiDrawList list;
    list.vertices.resize(4);
    list.indices = {0, 1, 2, 0, 2, 3};
    list.commands.push_back({});
    r.drawUi(list);
  });
  for (int i = 0; i < 5; ++i) engine.frame(1.f / 60.f);
  EXPECT_EQ(overlays, 5);
  EXPECT_EQ(rs.framesRendered(), 5u);
  auto& null = static_cast<NullRenderer&>(rs.renderer());
  // Each of the five frames submitted one command, yet the count is 1: the stats describe the last
  // frame and are not summed over the run.
  EXPECT_EQ(null.stats().uiCommands, 1u);
  EXPECT_EQ(null.stats().visibleRenderers, 1u);

  TextureId a = null.createTexture(8, 8, TextureFormat::RGBA8, nullptr);
  // A thumbnail is a texture like the others even with nothing drawn: it gets an id of its own,
  // and destroying `a` must leave it alive.
  TextureId b = null.renderThumbnail(cam->transform().root()->gameObject(), 64, 64, {0, 0, 1});
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  null.destroyTexture(a);
  EXPECT_FALSE(null.hasTexture(a));
  EXPECT_TRUE(null.hasTexture(b));
  std::vector<std::uint8_t> px;
  int w = 1, h = 1;
  EXPECT_FALSE(null.readPixels(px, w, h));
  EXPECT_FALSE(null.saveScreenshot("/tmp/never-written.png"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.png"));
  // Drawing outside the overlays is an error, not a draw.
  null.drawUi(UiDrawList{});

  // Checked last, after frames, textures, a thumbnail and a read-back, so a library pulled in by
  // one of them would show. The question is asked of the whole process, so other code in this test
  // program must not load these libraries either.
  for (const char* lib : {"libGL.so.1", "libGLX.so.0", "libEGL.so.1", "libOpenGL.so.0", "libGLESv2.so.2"})
    EXPECT_FALSE(libraryLoaded(lib)) << lib << " was loaded";
}

TEST(Material, PropertyNamesMapOntoFieldsAndBlocksOverrideOneRenderer) {
  auto m = Material::create("arrow", Colors::white);
  m->setColor("_EmissionColor", Color(2, 1, 0, 1));  // HDR allowed
  // The vector packs two fields: x and y are the texture scale, z and w the offset. So {2, 3, 0.5,
  // 0.25} gives scale (2, 3) and offset (0.5, 0.25).
  m->setVector("_MainTex_ST", {2, 3, 0.5f, 0.25f});
  m->setFloat("_Glossiness", 0.4f);
  EXPECT_EQ(m->emissionColor, Color(2, 1, 0, 1));
  EXPECT_EQ(m->textureScale, Vec2(2, 3));
  EXPECT_EQ(m->textureOffset, Vec2(0.5f, 0.25f));
  EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.4f);
  EXPECT_TRUE(m->hasProperty("_Glossiness"));
  EXPECT_FALSE(m->hasProperty("_Nothing"));

  MaterialPropertyBlock block;
  // An override replaces the whole vector, so the material's scale of (2, 3) is gone from the
  // resolved value as well as its offset.
  block.setVector("_MainTex_ST", {1, 1, -5, 0});
  block.setColor("_Color", Colors::red);
  ResolvedMaterial r = ResolvedMaterial::resolve(*m, &block);
  EXPECT_EQ(r.baseColor, Colors::red);
  EXPECT_EQ(r.emissionColor, Color(2, 1, 0, 1));  // not overridden: the material's
  EXPECT_EQ(r.textureST, Vec4(1, 1, -5, 0));
  // Resolving writes to a result of its own; the material, which other renderers may share, keeps
  // its white.
  EXPECT_EQ(m->baseColor, Colors::white);
}

TEST(Material, RendererMaterialIsItsOwnCopy) {
  Engine engine;
  auto shared = Material::create("paint", Colors::red);
  auto* a = GameObject::create("a")->addComponent<MeshRenderer>(Meshes::box(Vec3(1)), shared);
  auto* b = GameObject::create("b")->addComponent<MeshRenderer>(Meshes::box(Vec3(1)), shared);
  // The first call to material() gives `a` a copy and makes it the renderer's material from then
  // on, so the blue reaches neither `b` nor `shared`.
  a->material()->baseColor = Colors::blue;
  EXPECT_EQ(b->sharedMaterial()->baseColor, Colors::red);
  EXPECT_EQ(shared->baseColor, Colors::red);
  EXPECT_EQ(a->material(), a->sharedMaterial().get());  // made once
  // Editing the shared material reaches every renderer still using it.
  shared->baseColor = Colors::green;
  EXPECT_EQ(b->sharedMaterial()->baseColor, Colors::green);
}

TEST(Water, HeightMatchesTheWavesAndMovesWithTime) {
  Engine engine;
  GameObject* go = GameObject::create("lake");
  go->transform().setPosition({0, -1, 0});
  auto* w = go->addComponent<Water>();
  w->waveHeight = 0.5f;
  float total = 0;
  // The waves can at most all peak at one point, so the sum of their amplitudes bounds how far the
  // surface leaves its rest level. It is read after waveHeight is set.
  for (const WaterWave& wave : w->waves()) total += wave.amplitude;
  float maxDiff = 0;
  for (int i = 0; i < 50; ++i) {
    Vec3 p(i * 1.3f, 0, i * 0.7f);
    float h0 = w->heightAt(p, 0.0), h1 = w->heightAt(p, 0.7);
    // The lake rests at y = -1, so adding 1 leaves just the wave's displacement; the small extra
    // allows for float rounding.
    EXPECT_LE(std::fabs(h0 + 1.f), total + 1e-4f);
    // Heights at one point may happen to match at both times, so the largest change over 50 spread
    // points is what has to show movement.
    maxDiff = std::max(maxDiff, std::fabs(h1 - h0));
  }
  EXPECT_GT(maxDiff, 0.1f);
  // A grid of n cells a side needs n + 1 vertices a side: 2 cells would give 3 × 3 = 9.
  EXPECT_EQ(w->mesh().vertexCount(), static_cast<std::size_t>((w->resolution + 1) * (w->resolution + 1)));
  Bounds b = w->worldBounds();
  EXPECT_NEAR(b.center.y, -1.f, 1e-5f);
  // The extents reach from the centre to the edge, so a crest or trough as high as all waves
  // together still lies within the bounds.
  EXPECT_GE(b.extents.y, total);
}
