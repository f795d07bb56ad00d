// The GL renderer under a virtual display (Xvfb + Mesa llvmpipe): the demo scene, and small scenes
// whose pixels are known exactly.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "XvfbSession.h"
#include "content/demo/Demo3D.h"
#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Meshes.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Water.h"

using namespace engine;

// SDL's D-Bus connection (libdbus) keeps a buffer for the life of the process; without this the
// sanitized build's leak check fails every run on memory that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr int kW = 540, kH = 960;

struct Rgb {
  int r, g, b, a;
};

class Frame {
 public:
  bool capture(Renderer& r) { return r.readPixels(px_, w_, h_); }
  Rgb at(int x, int y) const {
    const std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  int width() const { return w_; }
  int height() const { return h_; }
  // Mean of one channel over a rectangle.
  double mean(int x0, int y0, int x1, int y1, int channel) const {
    double s = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) s += px_[(static_cast<std::size_t>(y) * w_ + x) * 4 + channel];
    return s / ((x1 - x0) * (y1 - y0));
  }

 private:
  std::vector<std::uint8_t> px_;
  int w_ = 0, h_ = 0;
};

void expectNear(Rgb got, Rgb want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

int to8(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

class VisualTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    log::init(log::Level::Warn);
    xvfb_ = new visual::XvfbSession();
    if (!xvfb_->ok()) return;
    window_ = new Window();
    WindowSettings ws;
    ws.width = kW;
    ws.height = kH;
    ws.hidden = true;
    ws.highDpi = false;
    ws.vsync = false;
    if (!window_->open(ws)) {
      delete window_;
      window_ = nullptr;
      return;
    }
    renderer_ = new GlRenderer();
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete window_;
    window_ = nullptr;
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (!xvfb_->ok()) GTEST_SKIP() << "no display: DISPLAY is unset and Xvfb is not installed";
    ASSERT_NE(window_, nullptr) << "the window did not open (see the log)";
    ASSERT_TRUE(renderer_->ok()) << "shaders did not build (see the log)";
    Screen::set(kW, kH);
    engine_ = std::make_unique<Engine>();  // render settings at their defaults
  }
  void TearDown() override {
    if (renderer_) renderer_->overlays.clear();
    engine_.reset();
  }

  // Runs frames at 60 Hz and draws the last one.
  Frame run(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine_->frame(1.f / 60.f);
      renderer_->renderFrame(kW, kH);
    }
    Frame f;
    EXPECT_TRUE(f.capture(*renderer_));
    // SLING_VISUAL_DUMP=DIR keeps each test's last picture for a look.
    if (const char* dir = std::getenv("SLING_VISUAL_DUMP"))
      renderer_->saveScreenshot(std::filesystem::path(dir) /
                                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"));
    return f;
  }

  Camera* camera(Vec3 position, Vec3 target, float fov = 60.f) {
    GameObject* go = GameObject::create("Main Camera");
    go->setTag("MainCamera");
    go->transform().setPosition(position);
    go->transform().lookAt(target);
    auto* cam = go->addComponent<Camera>();
    cam->fieldOfView = fov;
    return cam;
  }

  static inline visual::XvfbSession* xvfb_ = nullptr;
  static inline Window* window_ = nullptr;
  static inline GlRenderer* renderer_ = nullptr;
  std::unique_ptr<Engine> engine_;
};

// A solid panel drawn through the overlays, standing in for the UI.
struct Panel {
  Rect rect;
  Color color;
  TextureId texture = 0;
  UiShading shading = UiShading::Textured;
  Rect clip{0, 0, 1e9f, 1e9f};
  float outline = 0.f;
  Color outlineColor{0, 0, 0, 1};

  void draw(Renderer& r) const {
    UiDrawList list;
    Vec2 p0(rect.x, rect.y), p1(rect.x + rect.width, rect.y + rect.height);
    list.vertices = {{p0, {0, 0}, color}, {{p1.x, p0.y}, {1, 0}, color}, {p1, {1, 1}, color}, {{p0.x, p1.y}, {0, 1}, color}};
    list.indices = {0, 1, 2, 0, 2, 3};
    UiDrawCommand cmd;
    cmd.texture = texture;
    cmd.shading = shading;
    cmd.indexCount = 6;
    cmd.clip = clip;
    cmd.outlineWidth = outline;
    cmd.outlineColor = outlineColor;
    list.commands.push_back(cmd);
    r.drawUi(list);
  }
};

}  // namespace

TEST_F(VisualTest, DemoSceneShowsSkyGroundAndThePanelAtEveryQuality) {
  SceneManager::get().addScene("Demo3D", [](Scene& s) { content::buildDemo3D(s); });
  SceneManager::get().loadScene(0);
  Panel panel{{60, 760, 420, 140}, Color::hex(0x1f6feb)};
  renderer_->overlays.add([&](Renderer& r) { panel.draw(r); });
  Frame f;
  Rgb top{};
  for (int level = 0; level < RenderQuality::kLevels; ++level) {
    SCOPED_TRACE(RenderQuality::name(static_cast<QualityLevel>(level)));
    RenderQuality::request(static_cast<QualityLevel>(level));
    f = run(20);
    ASSERT_EQ(f.width(), kW);  // the frame is the screen's size whatever the 3D scene's
    ASSERT_EQ(f.height(), kH);

    // Not blank: plenty of distinct colours.
    std::set<int> colours;
    for (int y = 0; y < kH; y += 7)
      for (int x = 0; x < kW; x += 7) {
        Rgb c = f.at(x, y);
        colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
      }
    EXPECT_GT(colours.size(), 100u);

    // Sky at the top: blue, brighter in blue than red.
    top = f.at(kW / 2, 8);
    EXPECT_GT(top.b, 170);
    EXPECT_GT(top.b - top.r, 40);
    // The panel exactly where it was drawn, opaque, its edge sharp: the UI is never scaled.
    expectNear(f.at(270, 830), {0x1f, 0x6f, 0xeb, 255}, 1, "panel centre");
    expectNear(f.at(60, 760), {0x1f, 0x6f, 0xeb, 255}, 1, "panel corner");
    EXPECT_GT(std::abs(f.at(59, 759).b - 0xeb) + std::abs(f.at(59, 759).r - 0x1f), 20) << "outside the panel";
    // The lower part is ground, ramp or car: not sky-blue on average, and lit.
    double r = f.mean(0, 600, kW, 740, 0), g = f.mean(0, 600, kW, 740, 1), b = f.mean(0, 600, kW, 740, 2);
    EXPECT_GT(r + g, 1.6 * b);
    EXPECT_GT(r + g + b, 250.0);
  }
  RenderQuality::request(std::nullopt);

  // And the same picture goes to a PNG.
  auto png = std::filesystem::temp_directory_path() / "sling_visual_demo.png";
  ASSERT_TRUE(renderer_->saveScreenshot(png));
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  EXPECT_EQ(data[(8 * kW + kW / 2) * 4 + 2], top.b);
  stbi_image_free(data);
  std::filesystem::remove(png);
}

TEST_F(VisualTest, SkyGradientRunsFromHorizonToTop) {
  RenderSettings::current().skyTopColor = Color(0.1f, 0.3f, 0.9f);
  RenderSettings::current().skyHorizonColor = Color(0.9f, 0.9f, 0.8f);
  RenderSettings::current().skyBottomColor = Color(0.2f, 0.2f, 0.2f);
  RenderSettings::current().skyHorizonExponent = 1.f;
  camera({0, 1, 0}, {0, 1, 10}, 90.f);  // level: the horizon is the middle row
  Frame f = run();
  expectNear(f.at(kW / 2, kH / 2), {to8(0.9f), to8(0.9f), to8(0.8f), 255}, 6, "horizon");
  Rgb top = f.at(kW / 2, 0), bottom = f.at(kW / 2, kH - 1);
  EXPECT_LT(top.r, 100);  // towards the top colour
  EXPECT_GT(top.b, 200);
  EXPECT_LT(bottom.r, 120);  // towards the bottom colour
  EXPECT_NEAR(bottom.r, bottom.b, 10);
}

TEST_F(VisualTest, UnlitAndLitSurfacesTakeTheirColours) {
  RenderSettings::current().fog = false;
  RenderSettings::current().drawSky = false;
  RenderSettings::current().ambientSkyColor = RenderSettings::current().ambientGroundColor = Color(0.2f, 0.2f, 0.2f);
  camera({0, 0, -5}, {0, 0, 0});
  auto unlit = Material::create("Unlit", Color(0.8f, 0.3f, 0.1f));
  unlit->unlit = true;
  GameObject* a = GameObject::create("A");
  a->transform().setPosition({-1.2f, 0, 0});
  a->addComponent<MeshRenderer>(Meshes::box(Vec3(1.5f)), unlit);
  // A lit face turned straight at a white sun of intensity 1: albedo × (ambient + 1).
  GameObject* sun = GameObject::create("Sun");
  sun->transform().lookAt(Vec3(0, 0, 1));  // light travels +z, onto faces looking -z
  auto* light = sun->addComponent<Light>();
  light->color = Colors::white;
  light->intensity = 0.5f;
  light->shadows = LightShadows::None;
  GameObject* b = GameObject::create("B");
  b->transform().setPosition({1.2f, 0, 0});
  b->addComponent<MeshRenderer>(Meshes::box(Vec3(1.5f)), Material::create("Lit", Color(0.5f, 0.5f, 0.5f)));
  Frame f = run();
  Vec3 sa = Camera::main()->worldToScreenPoint({-1.2f, 0, -0.75f});
  Vec3 sb = Camera::main()->worldToScreenPoint({1.2f, 0, -0.75f});
  expectNear(f.at(static_cast<int>(sa.x), static_cast<int>(sa.y)), {to8(0.8f), to8(0.3f), to8(0.1f), 255}, 2, "unlit");
  expectNear(f.at(static_cast<int>(sb.x), static_cast<int>(sb.y)), {to8(0.35f), to8(0.35f), to8(0.35f), 255}, 3, "lit");
}

TEST_F(VisualTest, SunCastsAShadowOnTheGround) {
  RenderSettings::current().fog = false;
  camera({0, 12, -12}, {0, 0, 0});
  GameObject* sun = GameObject::create("Sun");
  sun->transform().setEulerAngles({90, 0, 0});  // straight down
  auto* light = sun->addComponent<Light>();
  light->shadowStrength = 1.f;
  auto ground = Material::create("Ground", Color(0.8f, 0.8f, 0.8f));
  GameObject* plane = GameObject::create("Plane");
  plane->addComponent<MeshRenderer>(Meshes::planeGrid(30, 30, 1, 1), ground);
  GameObject* box = GameObject::create("Box");
  box->transform().setPosition({0, 3, 0});
  box->addComponent<MeshRenderer>(Meshes::box(Vec3(2, 0.5f, 2)), ground);
  Frame f = run();
  // Right under the box (seen past its edge) versus open ground.
  Vec3 shadowed = Camera::main()->worldToScreenPoint({0.8f, 0, 0.8f});
  Vec3 open = Camera::main()->worldToScreenPoint({5, 0, 0});
  Rgb s = f.at(static_cast<int>(shadowed.x), static_cast<int>(shadowed.y));
  Rgb o = f.at(static_cast<int>(open.x), static_cast<int>(open.y));
  EXPECT_LT(s.r + 60, o.r);
  // With shadows off the same spot is lit.
  light->shadows = LightShadows::None;
  Frame lit = run();
  EXPECT_NEAR(lit.at(static_cast<int>(shadowed.x), static_cast<int>(shadowed.y)).r, o.r, 3);
}

TEST_F(VisualTest, ShadowsOfStillAndMovingCastersStayRightWhileOneMoves) {
  // The casters that stand still are drawn into a map once and copied under the moving ones: the
  // still box's shadow must stay, and the moving box's shadow must follow it, leaving no trace.
  RenderSettings::current().fog = false;
  camera({0, 14, -14}, {0, 0, 0});
  GameObject* sun = GameObject::create("Sun");
  sun->transform().setEulerAngles({90, 0, 0});  // straight down
  sun->addComponent<Light>()->shadowStrength = 1.f;
  auto ground = Material::create("Ground", Color(0.8f, 0.8f, 0.8f));
  GameObject::create("Plane")->addComponent<MeshRenderer>(Meshes::planeGrid(30, 30, 1, 1), ground);
  GameObject* still = GameObject::create("Still");
  still->transform().setPosition({-4, 3, 0});
  still->addComponent<MeshRenderer>(Meshes::box(Vec3(2, 0.5f, 2)), ground);
  GameObject* moving = GameObject::create("Moving");
  moving->transform().setPosition({3, 3, -3});
  moving->addComponent<MeshRenderer>(Meshes::box(Vec3(2, 0.5f, 2)), ground);
  auto red = [&](const Frame& f, Vec3 world) {
    Vec3 p = Camera::main()->worldToScreenPoint(world);
    return f.at(static_cast<int>(p.x), static_cast<int>(p.y)).r;
  };
  const Vec3 stillShadow{-4.8f, 0, -0.8f}, oldSpot{2.2f, 0, -3.8f}, newSpot{2.2f, 0, 3.2f}, open{0, 0, -6};
  Frame before = run(3);
  EXPECT_LT(red(before, stillShadow) + 60, red(before, open));
  EXPECT_LT(red(before, oldSpot) + 60, red(before, open));
  EXPECT_NEAR(red(before, newSpot), red(before, open), 3);
  // A step a frame, as a moving vehicle: the still box keeps its map.
  for (int i = 1; i <= 7; ++i) {
    moving->transform().setPosition({3, 3, -3.f + static_cast<float>(i)});
    run();
  }
  Frame after = run();
  EXPECT_LT(red(after, stillShadow) + 60, red(after, open));
  EXPECT_NEAR(red(after, oldSpot), red(after, open), 3);
  EXPECT_LT(red(after, newSpot) + 60, red(after, open));
  // The still box moves too, after standing: its shadow goes along.
  still->transform().setPosition({-4, 3, 6});
  Frame moved = run(2);
  EXPECT_NEAR(red(moved, stillShadow), red(moved, open), 3);
  EXPECT_LT(red(moved, Vec3(-4.8f, 0, 5.2f)) + 60, red(moved, open));
}

TEST_F(VisualTest, StillSceneCopyFollowsEveryChangeOfWhatItHolds) {
  // Opaque meshes that stand still are drawn once into a picture of their own and copied under
  // what moves: a kept item that moves, a shadow that moves over kept ground (its caster high above,
  // out of view), or a camera move must each show at once, leaving no trace. A small lake keeps
  // every frame a new one.
  RenderSettings::current().fog = false;
  Camera* cam = camera({0, 14, -14}, {0, 0, 0});
  GameObject* sun = GameObject::create("Sun");
  sun->transform().setEulerAngles({90, 0, 0});  // straight down
  sun->addComponent<Light>()->shadowStrength = 1.f;
  auto ground = Material::create("Ground", Color(0.8f, 0.8f, 0.8f));
  auto red = Material::create("Red", Color(0.9f, 0.1f, 0.1f));
  red->unlit = true;
  GameObject::create("Plane")->addComponent<MeshRenderer>(Meshes::planeGrid(30, 30, 1, 1), ground);
  GameObject* caster = GameObject::create("Caster");
  caster->transform().setPosition({3, 25, -3});
  caster->addComponent<MeshRenderer>(Meshes::box(Vec3(2, 0.5f, 2)), ground);
  GameObject* marker = GameObject::create("Marker");
  marker->transform().setPosition({-5, 0.5f, -4});
  marker->addComponent<MeshRenderer>(Meshes::box(Vec3(1.5f, 1, 1.5f)), red);
  GameObject* lake = GameObject::create("Lake");
  lake->transform().setPosition({0, 0.05f, 12});
  lake->addComponent<Water>()->size = {4, 4};
  auto at = [&](const Frame& f, Vec3 world) {
    Vec3 p = Camera::main()->worldToScreenPoint(world);
    return f.at(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const Vec3 shadowSpot{2.2f, 0, -3.8f}, newShadowSpot{2.2f, 0, 3.2f}, open{0, 0, -6};
  const Vec3 markerSpot{-5, 1, -4}, newMarkerSpot{-5, 1, 4};

  Frame kept = run(15);
  ASSERT_GT(renderer_->stats().fromStillScene, 0) << "the still scene is in use";
  EXPECT_LT(at(kept, shadowSpot).r + 60, at(kept, open).r);
  EXPECT_NEAR(at(kept, newShadowSpot).r, at(kept, open).r, 3);
  expectNear(at(kept, markerSpot), {230, 26, 26, 255}, 3, "the kept marker");

  // The caster moves over ground that was kept with its shadow.
  caster->transform().setPosition({3, 25, 4});
  Frame shadowMoved = run(2);
  EXPECT_NEAR(at(shadowMoved, shadowSpot).r, at(shadowMoved, open).r, 3) << "no stale shadow";
  EXPECT_LT(at(shadowMoved, newShadowSpot).r + 60, at(shadowMoved, open).r);

  // A kept item moves after standing.
  run(15);
  marker->transform().setPosition({-5, 0.5f, 4});
  Frame markerMoved = run();
  EXPECT_GT(at(markerMoved, markerSpot).g, 150) << "the marker left: ground where it stood";
  expectNear(at(markerMoved, newMarkerSpot), {230, 26, 26, 255}, 3, "the marker where it went");

  // The camera moves: the kept picture no longer stands for the view.
  run(15);
  cam->transform().setPosition({2, 14, -14});
  cam->transform().lookAt({2, 0, 0});
  Frame turned = run();
  EXPECT_EQ(renderer_->stats().fromStillScene, 0);
  expectNear(at(turned, newMarkerSpot), {230, 26, 26, 255}, 3, "the marker in the new view");
  EXPECT_LT(at(turned, newShadowSpot).r + 60, at(turned, open).r);
}

TEST_F(VisualTest, WaterSurfaceMovesWithTime) {
  RenderSettings::current().fog = false;
  camera({0, 6, -10}, {0, 0, 4});
  GameObject* sun = GameObject::create("Sun");
  sun->transform().setEulerAngles({40, 20, 0});
  sun->addComponent<Light>();
  GameObject* lake = GameObject::create("Lake");
  auto* water = lake->addComponent<Water>();
  water->size = {60, 60};
  water->waveHeight = 0.6f;
  Frame a = run();
  Frame b = run(20);
  int changed = 0;
  for (int y = kH / 2; y < kH; y += 10)
    for (int x = 0; x < kW; x += 10) {
      Rgb p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 6) ++changed;
    }
  EXPECT_GT(changed, 50);
  // Bluish water in the lower half.
  EXPECT_GT(b.mean(0, kH * 3 / 4, kW, kH, 2), b.mean(0, kH * 3 / 4, kW, kH, 0) + 30);
}

TEST_F(VisualTest, OverlayClipsTexturesAndSdfText) {
  RenderSettings::current().drawSky = false;
  Camera* cam = camera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Colors::black;
  // A distance field of a disc: 0.5 at radius 24 px, rising inwards.
  const int n = 64;
  std::vector<std::uint8_t> sdf(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float d = std::hypot(x + 0.5f - n / 2.f, y + 0.5f - n / 2.f);
      sdf[y * n + x] = static_cast<std::uint8_t>(std::clamp(0.5f + (24.f - d) / 32.f, 0.f, 1.f) * 255.f);
    }
  TextureId atlas = renderer_->createTexture(n, n, TextureFormat::R8, sdf.data());
  // Top half red, bottom half green: the texture's first row is the top.
  std::vector<std::uint8_t> rg(4 * 4 * 4);
  for (int i = 0; i < 16; ++i) {
    bool topHalf = i < 8;
    rg[i * 4 + 0] = topHalf ? 255 : 0;
    rg[i * 4 + 1] = topHalf ? 0 : 255;
    rg[i * 4 + 3] = 255;
  }
  TextureId tex = renderer_->createTexture(4, 4, TextureFormat::RGBA8, rg.data(), false);

  Panel clipped{{0, 0, 200, 200}, Colors::white};
  clipped.clip = {50, 50, 100, 100};
  Panel glyph{{300, 100, 128, 128}, Colors::yellow, atlas, UiShading::SdfText};
  glyph.outline = 0.1f;
  glyph.outlineColor = Colors::blue;
  Panel textured{{100, 400, 100, 100}, Colors::white, tex};
  renderer_->overlays.add([&](Renderer& r) {
    clipped.draw(r);
    glyph.draw(r);
    textured.draw(r);
  });
  Frame f = run();
  expectNear(f.at(100, 100), {255, 255, 255, 255}, 0, "inside the clip");
  expectNear(f.at(20, 20), {0, 0, 0, 255}, 0, "outside the clip");
  expectNear(f.at(160, 100), {0, 0, 0, 255}, 0, "right of the clip");
  expectNear(f.at(364, 164), {255, 235, 4, 255}, 2, "glyph fill");
  // The outline ring lies between 24 and 27.2 texels from the centre: 48 to 54 px at 2× scale.
  Rgb ring = f.at(364 + 51, 164);
  EXPECT_GT(ring.b, 150);
  EXPECT_LT(ring.r, 100);
  expectNear(f.at(305, 105), {0, 0, 0, 255}, 0, "outside the glyph");
  expectNear(f.at(150, 420), {255, 0, 0, 255}, 0, "texture top");
  expectNear(f.at(150, 480), {0, 255, 0, 255}, 0, "texture bottom");
  renderer_->destroyTexture(atlas);
  renderer_->destroyTexture(tex);
}

TEST_F(VisualTest, ThumbnailFramesTheObjectOnAClearBackground) {
  RenderSettings::current().drawSky = false;
  Camera* cam = camera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Colors::black;
  cam->cullingMask = 0;  // the scene camera shows nothing; only the thumbnail does
  GameObject* sun = GameObject::create("Sun");
  sun->transform().lookAt(Vec3(0.2f, -0.5f, 1));
  sun->addComponent<Light>()->shadows = LightShadows::None;
  GameObject* item = GameObject::create("Item");
  item->transform().setPosition({50, 0, 0});  // far from the scene camera
  auto paint = Material::create("Paint", Color(1, 0.2f, 0.2f));
  paint->unlit = true;
  // A tall red box with a green cap on top: the cap must come out at the top of the icon.
  item->addComponent<MeshRenderer>(Meshes::box({1, 2, 1}), paint);
  GameObject* capGo = GameObject::create("Cap", &item->transform());
  capGo->transform().setLocalPosition({0, 1.25f, 0});
  auto capMat = Material::create("Cap", Color(0.2f, 1, 0.2f));
  capMat->unlit = true;
  capGo->addComponent<MeshRenderer>(Meshes::box({1, 0.5f, 1}), capMat);
  run();  // wakes the components
  TextureId icon = renderer_->renderThumbnail(*item, 128, 128, Vec3(0, 0, 1));
  ASSERT_NE(icon, 0u);
  Panel shown{{0, 0, 256, 256}, Colors::white, icon};
  renderer_->overlays.add([&](Renderer& r) { shown.draw(r); });
  Frame f = run();
  Rgb centre = f.at(128, 150), topPart = f.at(128, 40), corner = f.at(4, 4);
  EXPECT_GT(centre.r, 200);
  EXPECT_LT(centre.g, 100);
  EXPECT_GT(topPart.g, 200);  // the cap
  EXPECT_LT(topPart.r, 100);
  expectNear(corner, {0, 0, 0, 255}, 0, "transparent corner shows the background");
  renderer_->destroyTexture(icon);
}

// SDL events reach input, the screen and the app lifecycle the way the game expects.
TEST_F(VisualTest, WindowTurnsSdlEventsIntoInputAndLifecycle) {
  InputSystem input;
  engine_->addSystem(&input);
  Input::reset();
  int paused = 0, resumed = 0, quitting = 0;
  engine_->paused.add([&] { ++paused; });
  engine_->resumed.add([&] { ++resumed; });
  engine_->quitting.add([&] { ++quitting; });
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 100;
  e.button.y = 200;
  push(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_SPACE;
  e.key.state = SDL_PRESSED;
  push(e);
  e = {};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 3;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  push(e);
  ASSERT_TRUE(window_->pumpEvents());
  engine_->frame(1.f / 60.f);
  EXPECT_TRUE(Input::pointerDown());
  EXPECT_EQ(Input::pointerPosition(), Vec2(100, 200));  // dpi scale 1: window points are pixels
  EXPECT_TRUE(Input::keyDown("Space"));
  ASSERT_EQ(Input::touchCount(), 1);  // the finger; the mouse is the pointer only
  EXPECT_EQ(Input::touch(0).fingerId, 3);
  EXPECT_EQ(Input::touch(0).position, Vec2(270, 240));  // normalized → drawable pixels

  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  push(e);
  window_->pumpEvents();
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;  // twice: still one pause
  push(e);
  window_->pumpEvents();
  e.window.event = SDL_WINDOWEVENT_RESTORED;
  push(e);
  window_->pumpEvents();
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(resumed, 1);

  // F11 switches to desktop fullscreen and back; the key still reaches the game.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F11;
  push(e);
  window_->pumpEvents();
  EXPECT_TRUE(window_->isFullscreen());
  EXPECT_TRUE(Screen::fullScreen());
  engine_->frame(1.f / 60.f);
  EXPECT_TRUE(Input::keyDown("F11"));
  window_->toggleFullscreen();
  EXPECT_FALSE(Screen::fullScreen());

  e = {};
  e.type = SDL_QUIT;
  push(e);
  EXPECT_FALSE(window_->pumpEvents());
  EXPECT_TRUE(engine_->quitRequested());
  EXPECT_EQ(quitting, 1);
  engine_->removeSystem(&input);
  Input::reset();
}

// The same shaders build as GLSL ES 3.00 (phones) and draw the demo alike.
TEST_F(VisualTest, ShadersBuildAsGlslEsAndDrawTheDemo) {
  Window es;
  WindowSettings ws;
  ws.width = kW;
  ws.height = kH;
  ws.hidden = true;
  ws.highDpi = false;
  ws.vsync = false;
  ws.preferGles = true;
  ASSERT_TRUE(es.open(ws));
  if (!es.isGles()) {
    window_->makeCurrent();
    GTEST_SKIP() << "this GL driver offers no OpenGL ES 3.0 context";
  }
  {
    GlRenderer::Settings settings;
    settings.msaaSamples = 4;  // the resolve path phones take
    GlRenderer gles(settings);
    EXPECT_TRUE(gles.isGles());
    ASSERT_TRUE(gles.ok());
    SceneManager::get().addScene("Demo3D", [](Scene& s) { content::buildDemo3D(s); });
    SceneManager::get().loadScene(0);
    for (int i = 0; i < 3; ++i) {
      engine_->frame(1.f / 60.f);
      gles.renderFrame(kW, kH);
    }
    Frame f;
    ASSERT_TRUE(f.capture(gles));
    Rgb top = f.at(kW / 2, 8);
    EXPECT_GT(top.b - top.r, 40);
    EXPECT_GT(f.mean(0, 600, kW, 740, 1), f.mean(0, 600, kW, 740, 2));  // green ground below
    engine_.reset();  // the scene's GL objects go while this context is current
  }
  es.close();
  window_->makeCurrent();
}

// A (virtual) gamepad: plugged in, its stick and buttons reach Input, rumble reaches the pad.
TEST_F(VisualTest, GamepadIsOpenedReadAndRumbled) {
  InputSystem input;
  engine_->addSystem(&input);
  Input::reset();
  struct Rumble {
    Uint16 low = 0, high = 0;
  } rumble;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Test Pad";
  desc.userdata = &rumble;
  desc.Rumble = [](void* user, Uint16 low, Uint16 high) -> int {
    static_cast<Rumble*>(user)->low = low;
    static_cast<Rumble*>(user)->high = high;
    return 0;
  };
  // The test window is hidden, so never focused: let the pad's input through anyway.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  window_->pumpEvents();
  ASSERT_TRUE(window_->hasGamepad());
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_NE(stick, nullptr);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // pushed up
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  window_->pumpEvents();
  engine_->frame(1.f / 60.f);
  EXPECT_TRUE(Input::gamepadConnected());
  EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::LeftY), 1.f, 1e-3f);
  EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::TriggerRight), 1.f, 1e-3f);
  EXPECT_TRUE(Input::gamepadButton(GamepadButton::A));
  EXPECT_TRUE(window_->rumble(0.5f, 1.f, 100));
  EXPECT_NEAR(rumble.low, 32767, 1);
  EXPECT_EQ(rumble.high, 65535);

  SDL_JoystickDetachVirtual(device);
  window_->pumpEvents();
  engine_->frame(1.f / 60.f);
  EXPECT_FALSE(window_->hasGamepad());
  EXPECT_FALSE(Input::gamepadConnected());
  EXPECT_FALSE(window_->rumble(1.f, 1.f, 100));
  engine_->removeSystem(&input);
  Input::reset();
}

TEST_F(VisualTest, UnchangedFramesAreNotDrawnAgainAndReadBackStillWorks) {
  RenderSettings::current().fog = false;
  camera({0, 2, -6}, {0, 0, 0});
  GameObject* sun = GameObject::create("Sun");
  sun->transform().lookAt(Vec3(0.3f, -1, 0.5f));
  sun->addComponent<Light>();
  auto paint = Material::create("Paint", Color(0.9f, 0.2f, 0.2f));
  paint->unlit = true;
  GameObject* box = GameObject::create("Box");
  box->addComponent<MeshRenderer>(Meshes::box({2, 2, 2}), paint);
  Panel panel{{10, 10, 60, 40}, Colors::blue};
  renderer_->overlays.add([&](Renderer& r) { panel.draw(r); });

  engine_->frame(1.f / 60.f);
  renderer_->renderFrame(kW, kH);
  EXPECT_TRUE(renderer_->drewLastFrame());
  renderer_->renderFrame(kW, kH);
  EXPECT_FALSE(renderer_->drewLastFrame()) << "nothing changed";
  Frame still = run();  // a frame with nothing new, then read back
  expectNear(still.at(kW / 2, kH / 2), {230, 51, 51, 255}, 2, "the box");
  expectNear(still.at(30, 30), {0, 0, 255, 255}, 0, "the panel");

  panel.color = Colors::green;
  renderer_->renderFrame(kW, kH);
  EXPECT_TRUE(renderer_->drewLastFrame()) << "the UI changed";
  box->transform().setPosition({3, 0, 0});
  renderer_->renderFrame(kW, kH);
  EXPECT_TRUE(renderer_->drewLastFrame()) << "the scene changed";
  renderer_->renderFrame(kW, kH);
  EXPECT_FALSE(renderer_->drewLastFrame());
  Frame moved = run();
  EXPECT_LT(moved.at(kW / 2, kH / 2).r, 200) << "the box moved away";
  expectNear(moved.at(30, 30), {0, 255, 0, 255}, 0, "the new panel colour");
}
