#pragma once
// The OpenGL 3.3 core / OpenGL ES 3.0 renderer. Needs a current context (the Window makes one) for its
// whole life. Frames are drawn into an offscreen target and blitted to the window, so the last frame
// can always be read back for screenshots. The active RenderQuality profile sets the 3D scene's
// resolution (drawn into a target of its own, then scaled up, with FXAA, under the full-resolution
// UI), its multisampling, the shadow map and the water grid.
//
// Per camera (increasing depth): opaque meshes near to far, the sky gradient behind them, then water,
// transparent meshes, particles, trails and lines far to near; one shadow map for the sun fitted
// around the main camera's view; then the overlays (UI) in screen pixels.
#include <epoxy/gl.h>

#include <cstddef>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/render/Mesh.h"
#include <vector>

#include "engine/render/Billboards.h"
#include "engine/render/FrameFingerprint.h"
#include "engine/render/GlProgram.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"

namespace engine {

class Light;
class Mesh;
struct RenderSettings;
class Texture;
class Water;

class GlRenderer final : public Renderer {
 public:
  struct Settings {
    // Samples per pixel of the 3D scene; -1: the quality level's. The environment variable
    // RenderQuality::msaaOverride() overrides it (0 turns multisampling off, and FXAA takes over).
    int msaaSamples = -1;
    bool shadows = true;   // the sun's shadow map
    // Soft shadows (4 filtered taps) for lights that ask for them; -1: as the quality level says,
    // else one filtered tap (2×2).
    int softShadows = -1;
    // Opaque meshes that stand still are kept, with the sky, in a picture of their own while the
    // view holds still; each frame starts from a copy of it (see renderView).
    bool stillScene = true;
  };
  struct Stats {
    int drawCalls = 0;
    int triangles = 0;
    int shadowCasters = 0;
    int visible = 0;  // renderers drawn, all cameras
    int culled = 0;
    int fromStillScene = 0;  // opaque draws served by the still scene's copy
  };

  GlRenderer();
  explicit GlRenderer(Settings settings);
  ~GlRenderer() override;

  // False when the shaders did not build (logged); frames are then cleared only.
  bool ok() const { return ok_; }
  bool isGles() const { return gles_; }
  bool softwareRasterizer() const { return softwareRasterizer_; }
  const Stats& stats() const { return stats_; }
  const Settings& settings() const { return settings_; }

  bool isNull() const override { return false; }
  TextureId createTexture(int width, int height, TextureFormat format, const std::uint8_t* pixels,
                          bool linearFilter = true, bool repeat = false) override;
  void updateTexture(TextureId id, int width, int height, const std::uint8_t* pixels) override;
  void destroyTexture(TextureId id) override;
  void renderFrame(int width, int height) override;
  bool drewLastFrame() const override { return drew_; }
  bool holdFrame() override;
  void drawUi(const UiDrawList& list) override;
  TextureId renderThumbnail(GameObject& root, int width, int height, const Vec3& viewDirection) override;
  bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;

  // The GL texture behind a texture id (0 when unknown).
  GLuint glTexture(TextureId id) const;

 private:
  struct FrameState {
    Mat4 viewProjection{1.f};
    Vec3 cameraPosition{0};
    Vec3 cameraRight{1, 0, 0};
    Vec3 cameraUp{0, 1, 0};
    Mat4 lightViewProjection{1.f};
    bool shadowOn = false;
    Vec3 shadowCenter{0};      // the sphere the shadow map covers (world, m)
    float shadowRadius = 0.f;
    bool fogOn = true;
    unsigned fogFeatures = 0;  // kFog (and kFogVertex) while fog is on for this view
    bool flipY = false;  // thumbnails: rows top to bottom
  };
  struct TexEntry {
    GLuint name = 0;
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::RGBA8;
  };
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    bool colorTexture = false;  // color is a texture (sampled by the composite pass), else a renderbuffer
  };

  void init();
  bool makeTarget(Target& t, int width, int height, int samples, bool depth, bool colorTexture);
  void ensureTargets(int width, int height);
  void destroyTarget(Target& t);
  // The 3D scene from its own target onto the frame: scaled up, FXAA when asked.
  void compose();
  bool renderShadowMap(const Camera& camera, float aspect, FrameState& fs);
  void renderView(const ViewParams& view, FrameState& fs, bool drawSky, const std::vector<RendererComponent*>& renderers);
  void drawMeshItem(const DrawItem& item, const FrameState& fs);
  void drawWater(const Water& water, const FrameState& fs);
  void drawBillboards(const DrawItem& item, const FrameState& fs);
  void drawSky(const ViewParams& view);
  void applyLighting(gl::Program& p, const FrameState& fs);
  GLuint meshVao(const Mesh& mesh);
  GLuint textureFor(const Texture* t);
  void bindTexture(GLuint name);
  void use(gl::Program& p);
  void beginOverlayState(GLuint fbo);
  // Draws up to `draws` shader variants once off screen (see the definition).
  void warmUp(int draws);
  // The UI recorded this frame (one list, one upload when it changed) drawn over the frame.
  void drawRecordedUi(bool upload);
  static bool sameUi(const UiDrawList& a, const UiDrawList& b);
  void setFrontFace(bool mirrored, const FrameState& fs);

  Settings settings_;
  bool ok_ = false;
  bool gles_ = false;
  bool softwareRasterizer_ = false;
  std::uint64_t generation_ = 0;
  // Shader variants by feature bits, built on first use.
  enum Feature : unsigned {
    kTextured = 1,
    kUnlit = 2,
    kSpecular = 4,
    kShadows = 8,
    kSoftShadows = 16,
    kFog = 32,
    kRound = 64,
    kFogVertex = 128,
  };
  enum class ShaderKind : unsigned { Mesh, Water, Billboard };
  struct Variant {
    gl::Program program;
    std::uint64_t litView = 0;  // view whose lighting uniforms it holds
  };
  gl::Program* variant(ShaderKind kind, unsigned features);  // nullptr when it does not build
  // Binds a variant with this view's lighting; nullptr when it does not build.
  gl::Program* prepare(ShaderKind kind, unsigned features, const FrameState& fs);
  // Shadow features for a receiver with these bounds: none when it lies outside the shadowed region.
  unsigned shadowFeatures(const FrameState& fs, const Bounds& receiver) const;

  gl::Program shadowProgram_, skyProgram_, skyDiscProgram_, uiProgram_, uiSdfProgram_, composeProgram_, fxaaProgram_,
      composeUiProgram_, fxaaUiProgram_;
  std::unordered_map<unsigned, std::unique_ptr<Variant>> variants_;
  std::uint64_t viewSerial_ = 0;
  GLuint emptyVao_ = 0;
  GLuint whiteTexture_ = 0;
  GLuint billboardVao_ = 0, billboardVbo_ = 0, billboardIbo_ = 0;
  GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
  // The composing pass's geometry: one triangle over the screen, then the tiles the UI covers and
  // those it leaves clear (first vertex, count).
  GLuint composeVao_ = 0, composeVbo_ = 0;
  GLint uiTiles_[2] = {0, 0}, clearTiles_[2] = {0, 0};
  void uploadComposeTiles();
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;
  struct Caster {
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    Mat4 model{1.f};
    Vec3 center{0};  // world bounds, where its shadow falls (kept: the mesh may be gone later)
    float radius = 0.f;
    bool operator==(const Caster&) const = default;
  };
  std::vector<Caster> casters_, drawnCasters_;  // this frame's shadow casters, those in the map
  Mat4 shadowMatrix_{1.f};                        // the map's light view-projection
  bool shadowValid_ = false;
  bool copyImage_ = false;                        // glCopyImageSubData is there
  GLuint stillShadowFbo_ = 0, stillShadowTexture_ = 0;
  std::vector<Caster> stillCasters_;              // those in the still map
  Mat4 stillMatrix_{1.f};
  // The still scene: what an opaque draw depends on, to tell one that stood still.
  struct StillKey {
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    std::uint32_t indexCount = 0;
    Mat4 model{1.f};
    ResolvedMaterial material;
    std::uint64_t textureVersion = 0;
    float specular = 0.f, shininess = 0.f;
    unsigned flags = 0;  // the material's switches and the renderer's receiveShadows
    bool operator==(const StillKey& o) const;
  };
  struct StillTrack {
    StillKey key;
    std::uint64_t seen = 0;  // the view it was last drawn in
    int stillViews = 0;      // views in a row with the same key
    bool cached = false;     // in stillScene_
    bool shadowed = false;   // receives the sun's shadow there
  };
  static constexpr int kStillViews = 10;  // views an item stands still before it is kept
  // Whether the still scene can stand for the opaque items of this view; draws them (and the
  // sky) into it first when it is worth making. Marks the items it holds in stillItem_.
  bool useStillScene(const ViewParams& view, const FrameState& fs, bool sky);
  bool shadowTouched(const FrameState& fs, const Vec3& center, float radius, const std::vector<Caster>& changed) const;
  void copyTarget(const Target& from, const Target& to);
  std::map<std::pair<const RendererComponent*, std::uint32_t>, StillTrack> stillTracks_;
  std::vector<std::byte> stillEnv_, lastEnv_;  // the view and light the still scene was drawn in; last view's
  std::vector<Caster> stillSceneCasters_;     // the shadow casters when it was drawn
  std::vector<Caster> movedCasters_;          // casters that moved, came or went since the last map
  std::vector<char> stillItem_;               // per opaque item of this view: served by the still scene
  Target stillScene_;
  bool stillValid_ = false;
  int stillCount_ = 0;
  std::uint64_t stillSerial_ = 0;
  std::uint64_t targetSerial_ = 0;  // bumped whenever the frame targets are made again
  bool stillView_ = false;          // the view being drawn may use the still scene
  const Target* stillTarget_ = nullptr;  // and draws into this target
  GLuint boundTexture_ = 0;
  gl::Program* current_ = nullptr;
  Target scene_;    // the frame at screen size: the 3D scene (unless world_ holds it) and the UI
  Target resolve_;  // scene_ without its multisamples
  Target world_;    // the 3D scene at the quality's render scale; unused when scene_ holds it
  Target worldResolve_;
  Target uiLayer_;             // the UI at screen size over a transparent ground, when world_ is in use
  bool uiLayered_ = false;     // this frame's UI goes through uiLayer_
  bool uiLayerValid_ = false;  // uiLayer_ holds shownUi_
  GLuint overlayFbo_ = 0;      // where the overlays draw
  bool separateWorld_ = false;
  bool fxaa_ = false;
  std::uint64_t qualityVersion_ = 0;
  bool frameValid_ = false;
  bool frameRetained_ = false;  // scene_ holds the last frame (else only the window does)
  bool retainFrames_ = false;   // frames go through scene_ (since a read-back asked for one)
  bool direct_ = false;         // this frame is composed straight into the window
  bool drew_ = true;            // the last renderFrame drew (else nothing had changed)
  bool redraw_ = true;          // the next frame is drawn whatever changed
  bool held_ = false;           // a frame was held since the last one drawn: that one is stale
  static constexpr int kMaxSkipped = 30;
  int skipped_ = 0;             // frames not drawn in a row
  FrameFingerprint fingerprint_;
  struct Warm {
    ShaderKind kind;
    unsigned features;
    int blend;  // 0 opaque, 1 alpha, 2 additive
  };
  std::vector<Warm> warmQueue_;  // still to draw once, the next at the back
  bool warmListed_ = false;
  Target warmTarget_;
  std::shared_ptr<Mesh> warmMesh_;
  bool recording_ = false;      // the overlays event is running: drawUi records
  bool uiTexturesChanged_ = false;  // a texture the UI may draw was made, changed or deleted
  UiDrawList ui_, shownUi_;     // the overlays of this frame (recorded), of the frame drawn last
  bool resolved_ = false;  // resolve_ holds this frame already
  bool inOverlay_ = false;
  int frameWidth_ = 0, frameHeight_ = 0;
  std::unordered_map<TextureId, TexEntry> textures_;
  TextureId nextTexture_ = 1;
  RenderQueue queue_;
  BillboardBatch batch_;
  Stats stats_;
  Light* sun_ = nullptr;
  const RenderSettings* look_ = nullptr;  // this frame's RenderSettings::current()
};

}  // namespace engine
