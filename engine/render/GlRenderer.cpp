/*
 * Draws the engine's frames through OpenGL, desktop or ES, and brings them to the window. A frame
 * first records the overlays and compares UI and scene with what is shown; without a change the
 * window is left alone. Otherwise shadow map, camera views, UI and composing pass follow. GL
 * objects of meshes and textures are made on first use and tagged with the renderer's generation,
 * and shader variants are built by feature bits and cached. Bound program, bound texture and
 * lighting uniforms are cached too, so code that calls GL directly has to reset those caches. The
 * renderer's context must be current throughout.
 */
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameFingerprint.h"
#include "engine/render/GlShaders.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/UiCoverage.h"
#include "engine/render/Water.h"

namespace engine {
namespace {

// Generation of the newest live GL renderer (whose context is current): only its resources are
// deleted when their asset goes; those of a renderer whose context is gone are made again.
std::vector<std::uint64_t> g_live;
// Zero while no renderer lives. Generations start at 1, so a resource tagged by a renderer can't
// match it, and an asset that outlives the last renderer dies without a GL call.
std::uint64_t g_liveGeneration = 0;
std::uint64_t g_nextGeneration = 0;

// GL side of a mesh asset, owned by the asset through gpu.resource. The destructor calls GL only
// for the live generation: in a newer context the same integer names may belong to other objects,
// and deleting them would destroy something unrelated.
struct GlMesh final : GpuResource {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::uint64_t generation = 0;
  ~GlMesh() override {
    if (generation != g_liveGeneration) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

// Texture counterpart of GlMesh, under the same generation rule. Textures made through
// createTexture don't use it; they live in textures_ and go with the renderer.
struct GlTex final : GpuResource {
  GLuint name = 0;
  std::uint64_t generation = 0;
  ~GlTex() override {
    if (generation == g_liveGeneration) glDeleteTextures(1, &name);
  }
};

// Interleaved layout of the mesh vertex buffer, 12 + 12 + 8 + 4 = 36 bytes a vertex. meshVao takes
// stride and offsets from it, so a new field needs an attribute there. The colour bytes reach the
// shader as 0 to 1 through a normalised attribute.
struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  std::uint8_t color[4];
};

// Adding 0.5 rounds to nearest instead of cutting off: 0.5 gives 127.5 + 0.5 = 128. The clamp
// comes first, because converting a float beyond the byte's range is undefined.
std::uint8_t unorm8(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Sets storage, pixels and sampling state in one go. A null `pixels` just allocates, as render
// targets and thumbnails need, and then no mip levels are made. It binds `name` without going
// through bindTexture, so the cached boundTexture_ no longer holds and has to be reset to 0.
void uploadPixels(GLuint name, int width, int height, TextureFormat format, const std::uint8_t* pixels, bool linear,
                  bool repeat, bool mipmaps) {
  glBindTexture(GL_TEXTURE_2D, name);
  // Rows are tightly packed. With GL's default alignment of 4, an R8 image 5 pixels wide would be
  // read at 8 bytes a row, which shears the picture and reads past its end.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (format == TextureFormat::R8) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    // A single channel reads as white with that channel as alpha (masks, glyph atlases).
    GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  if (mipmaps && pixels) {
    // Box-filtered on the CPU: a software GL builds mipmaps by drawing, and the first time it does,
    // it compiles shaders for that (a frame's worth of time or more).
    const int channels = format == TextureFormat::R8 ? 1 : 4;
    // `level` holds the size last uploaded and `next` the one being made. They swap in each round,
    // so two buffers serve the whole chain.
    std::vector<std::uint8_t> level(pixels, pixels + static_cast<std::size_t>(width) * height * channels), next;
    int w = width, h = height;
    // Runs until both sides are 1, which GL needs for a complete mip chain. An 8x2 image gives
    // 4x1, 2x1 and 1x1: the max with 1 holds the short side while the long one goes on halving.
    for (int lod = 1; w > 1 || h > 1; ++lod) {
      const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
      next.assign(static_cast<std::size_t>(nw) * nh * channels, 0);
      for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
          for (int c = 0; c < channels; ++c) {
            // Clamped to the last texel, so a side that is already 1 reads its texel twice instead
            // of running off the row. On a longer odd side the last texel drops out: width 5 gives
            // two texels, from columns 0 and 1 and columns 2 and 3.
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            auto at = [&](int px, int py) { return level[(static_cast<std::size_t>(py) * w + px) * channels + c]; };
            // The four bytes add up as int, so nothing overflows. The + 2 rounds to nearest: 0, 0,
            // 1, 1 gives (2 + 2) / 4 = 1.
            next[(static_cast<std::size_t>(y) * nw + x) * channels + c] =
                static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
          }
      level.swap(next);
      w = nw;
      h = nh;
      if (format == TextureFormat::R8)
        glTexImage2D(GL_TEXTURE_2D, lod, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, level.data());
      else
        glTexImage2D(GL_TEXTURE_2D, lod, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
  }
  // A mipmap filter on a texture without its levels makes the texture incomplete, and it no longer
  // samples properly. So that filter is chosen only if the chain above was uploaded.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  linear ? (mipmaps && pixels ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

// Packs the fog into one uniform: x is the mode (-1 off, 0 linear, 1 exponential, 2 for the
// remaining mode), then start, end and density. A view with its own fog switch off sends the same
// -1.
Vec4 fogParams(const RenderSettings& rs) {
  if (!rs.fog) return {-1, 0, 0, 0};
  float mode = rs.fogMode == FogMode::Linear ? 0.f : rs.fogMode == FogMode::Exponential ? 1.f : 2.f;
  return {mode, rs.fogStartDistance, rs.fogEndDistance, rs.fogDensity};
}

Vec3 rgb(const Color& c, float scale = 1.f) { return Vec3(c.r, c.g, c.b) * scale; }

// The view matrix of an eye at `position` looking along `forward` (our +z-forward convention).
Mat4 viewLookingAlong(const Vec3& position, const Vec3& forward) {
  // When looking almost straight up or down, the usual up vector is nearly parallel to `forward`
  // and can't settle the roll, so z serves as up there. A sun right overhead takes this path for
  // the shadow view.
  Quat q = lookRotation(forward, std::fabs(forward.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0));
  Mat4 worldToLocal = glm::mat4_cast(glm::inverse(q)) * glm::translate(Mat4(1.f), -position);
  // The engine has +z ahead while GL's view space looks down -z, hence the flip. It mirrors the
  // view, which reverses the winding of triangles; setFrontFace makes up for that.
  return glm::scale(Mat4(1.f), Vec3(1, 1, -1)) * worldToLocal;
}

}  // namespace

GlRenderer::GlRenderer() : GlRenderer(Settings{}) {}

GlRenderer::GlRenderer(Settings settings) : settings_(settings) { init(); }

// Deletes GL names directly, so this renderer's context has to be current. GL ignores the name 0,
// so objects that were not made, such as the still shadow map without image copies, need no test.
// Objects hanging on mesh and texture assets are left to their owners.
GlRenderer::~GlRenderer() {
  destroyTarget(scene_);
  destroyTarget(resolve_);
  destroyTarget(world_);
  destroyTarget(worldResolve_);
  destroyTarget(uiLayer_);
  destroyTarget(warmTarget_);
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
  glDeleteTextures(1, &whiteTexture_);
  glDeleteTextures(1, &shadowTexture_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &stillShadowTexture_);
  glDeleteFramebuffers(1, &stillShadowFbo_);
  GLuint vaos[] = {emptyVao_, billboardVao_, uiVao_, composeVao_};
  glDeleteVertexArrays(4, vaos);
  GLuint buffers[] = {billboardVbo_, billboardIbo_, uiVbo_, uiIbo_, composeVbo_};
  glDeleteBuffers(5, buffers);
  // From here on resources of this generation don't match the live one, so assets destroyed later
  // skip their GL calls. If an older renderer still lives, its generation becomes the live one
  // again.
  std::erase(g_live, generation_);
  g_liveGeneration = g_live.empty() ? 0 : g_live.back();
}

void GlRenderer::init() {
  // The generation is registered before any resource is made. A failure further down doesn't
  // abort: ok_ goes false, and renderFrame then clears and presents without drawing items.
  generation_ = ++g_nextGeneration;
  g_live.push_back(generation_);
  g_liveGeneration = generation_;
  gles_ = !epoxy_is_desktop_gl();
  log::info("GL renderer: {} | {} | {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)), gles_ ? "GLSL ES 3.00" : "GLSL 3.30");
  // A software rasterizer pays for every pixel on the CPU: it takes the lowest quality level unless
  // one was asked for.
  const std::string rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  softwareRasterizer_ = rendererName.find("llvmpipe") != std::string::npos ||
                        rendererName.find("softpipe") != std::string::npos ||
                        rendererName.find("SwiftShader") != std::string::npos;
  // ensureTargets and warmUp read the active quality profile later, so the kind of GL has to be
  // reported by now.
  RenderQuality::setSoftwareRasterizer(softwareRasterizer_);
  namespace s = gl::shaders;
  // The fullest variants are built up front, so that a shader that does not compile shows at once.
  ok_ = shadowProgram_.build("shadow", gles_, {s::kShadowVertex}, {s::kShadowFragment}) &&
        skyProgram_.build("sky", gles_, {s::kSkyVertex}, {s::kSkyFragment}) &&
        skyDiscProgram_.build("sky with the sun", gles_, {s::kSkyVertex}, {"#define SUN_DISC 1\n", s::kSkyFragment}) &&
        uiProgram_.build("ui", gles_, {s::kUiVertex}, {s::kUiFragment}) &&
        uiSdfProgram_.build("ui text", gles_, {s::kUiVertex}, {"#define SDF 1\n", s::kUiFragment}) &&
        composeProgram_.build("compose", gles_, {s::kComposeVertex}, {s::kComposeFragment}) &&
        fxaaProgram_.build("fxaa", gles_, {s::kComposeVertex}, {"#define FXAA 1\n", s::kComposeFragment}) &&
        composeUiProgram_.build("compose with the UI", gles_, {s::kComposeVertex},
                                {"#define UI_LAYER 1\n", s::kComposeFragment}) &&
        fxaaUiProgram_.build("fxaa with the UI", gles_, {s::kComposeVertex},
                             {"#define FXAA 1\n#define UI_LAYER 1\n", s::kComposeFragment}) &&
        variant(ShaderKind::Mesh, kTextured | kSpecular | kShadows | kSoftShadows | kFog) &&
        variant(ShaderKind::Mesh, kUnlit) && variant(ShaderKind::Water, kShadows | kSoftShadows | kFog) &&
        variant(ShaderKind::Billboard, kTextured | kFog) && variant(ShaderKind::Billboard, kRound);
  if (!ok_) log::error("GL renderer: shaders failed to build; frames will be cleared only");
  // Sampler uniforms stay with their program, so they are set once. The units are fixed across the
  // renderer: 0 for the picture or material, 1 for the shadow map, 2 for the UI layer.
  for (gl::Program* p : {&uiProgram_, &uiSdfProgram_}) {
    p->use();
    p->set("uTexture", 0);
  }
  for (gl::Program* p : {&composeProgram_, &fxaaProgram_, &composeUiProgram_, &fxaaUiProgram_}) {
    p->use();
    p->set("uScene", 0);
    p->set("uUi", 2);
  }

  // Has no attributes enabled. drawSky binds it, because a core profile refuses to draw without a
  // vertex array object.
  glGenVertexArrays(1, &emptyVao_);
  // One white texel stands in where a texture is missing. textureFor returns this very name, and
  // drawMeshItem compares against it to leave out the textured variant.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  uploadPixels(whiteTexture_, 1, 1, TextureFormat::RGBA8, white, false, true, false);

  // Billboards: position, uv, colour (floats).
  glGenVertexArrays(1, &billboardVao_);
  glGenBuffers(1, &billboardVbo_);
  glGenBuffers(1, &billboardIbo_);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, billboardIbo_);
  // Location 1 stays unused: position, uv and colour sit at 0, 2 and 3 as in the mesh layout,
  // where 1 is the normal.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                        reinterpret_cast<void*>(offsetof(BillboardVertex, position)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                        reinterpret_cast<void*>(offsetof(BillboardVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                        reinterpret_cast<void*>(offsetof(BillboardVertex, color)));

  glGenVertexArrays(1, &composeVao_);
  glGenBuffers(1, &composeVbo_);
  glBindVertexArray(composeVao_);
  glBindBuffer(GL_ARRAY_BUFFER, composeVbo_);
  // In texture coordinates, where the screen is 0 to 1, a triangle reaching 2 on both axes covers
  // the whole square. uploadComposeTiles keeps these three vertices at the front of the buffer, so
  // the range {0, 3} remains the full screen.
  const Vec2 screenTriangle[3] = {{0, 0}, {2, 0}, {0, 2}};
  glBufferData(GL_ARRAY_BUFFER, sizeof screenTriangle, screenTriangle, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vec2), nullptr);

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glGenBuffers(1, &uiIbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
  // Unbound so that a later index buffer binding can't land in uiVao_: that binding is part of the
  // vertex array object.
  glBindVertexArray(0);

  // Shadow map: a depth texture compared in the shader; starts at 1×1 so the sampler is always valid.
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With a compare mode the sampler returns the outcome of the depth test instead of the depth,
  // and linear filtering can blend the outcomes of neighbouring texels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  // renderShadowMap clamps the size to at least 128, so its first run sees a difference from 1,
  // allocates real storage and attaches the texture to the framebuffer there.
  shadowSize_ = 1;
  glGenFramebuffers(1, &shadowFbo_);
  // The casters that stand still are kept in a map of their own, copied under the moving ones.
  copyImage_ = gles_ ? epoxy_gl_version() >= 32 : epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
  // Without image copies these names stay 0, and both still paths, for casters and for the scene,
  // are off, since each restores its picture by copying.
  if (copyImage_) {
    glGenTextures(1, &stillShadowTexture_);
    glBindTexture(GL_TEXTURE_2D, stillShadowTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);  // complete, as a copy needs
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &stillShadowFbo_);
  }

  GLenum err = glGetError();
  if (err != GL_NO_ERROR) log::warn("GL renderer: GL error 0x{:x} during set-up", err);
}

// ---- textures ---------------------------------------------------------------------------------------

TextureId GlRenderer::createTexture(int width, int height, TextureFormat format, const std::uint8_t* pixels,
                                    bool linearFilter, bool repeat) {
  // Command lists hold texture ids, and sameUi can't see a change in what an id shows. This flag
  // makes the next frame draw its UI again.
  uiTexturesChanged_ = true;
  // An id of 0 means failure here and plain white in a UI command, so the result can be used in a
  // draw list either way.
  if (width <= 0 || height <= 0) {
    log::error("createTexture: bad size {}x{}", width, height);
    return 0;
  }
  TexEntry e;
  e.width = width;
  e.height = height;
  e.format = format;
  glGenTextures(1, &e.name);
  uploadPixels(e.name, width, height, format, pixels, linearFilter, repeat, false);
  boundTexture_ = 0;
  // Ids are the renderer's own, not GL names. They count up, so a stale id finds nothing in
  // textures_ instead of a newer texture that took over the name.
  TextureId id = nextTexture_++;
  textures_[id] = e;
  return id;
}

// Replaces the pixels and keeps id, format, filter and wrap. The data has to be tightly packed in
// the format given at creation: 1 byte a pixel for R8, otherwise 4.
void GlRenderer::updateTexture(TextureId id, int width, int height, const std::uint8_t* pixels) {
  uiTexturesChanged_ = true;
  auto it = textures_.find(id);
  if (it == textures_.end()) {
    log::error("updateTexture: unknown texture {}", id);
    return;
  }
  TexEntry& e = it->second;
  glBindTexture(GL_TEXTURE_2D, e.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLenum fmt = e.format == TextureFormat::R8 ? GL_RED : GL_RGBA;
  // The same size reuses the storage. Another size allocates anew under the same GL name, so
  // commands that hold the id still work.
  if (width == e.width && height == e.height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, fmt, GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, e.format == TextureFormat::R8 ? GL_R8 : GL_RGBA8, width, height, 0, fmt,
                 GL_UNSIGNED_BYTE, pixels);
    e.width = width;
    e.height = height;
  }
  boundTexture_ = 0;
}

void GlRenderer::destroyTexture(TextureId id) {
  uiTexturesChanged_ = true;
  auto it = textures_.find(id);
  if (it == textures_.end()) return;
  glDeleteTextures(1, &it->second.name);
  textures_.erase(it);
  // GL may hand the freed name to the next texture, and a stale cache entry would then skip its
  // bind.
  boundTexture_ = 0;
}

GLuint GlRenderer::glTexture(TextureId id) const {
  auto it = textures_.find(id);
  return it == textures_.end() ? 0 : it->second.name;
}

// Brings a texture asset to the GPU when needed and returns its GL name. It uploads when the asset
// has no resource, one of another generation or an older version. Missing or unusable pixels give
// the white texture, so a draw has a name to bind.
GLuint GlRenderer::textureFor(const Texture* t) {
  if (!t || t->pixels.empty()) return whiteTexture_;
  auto* res = dynamic_cast<GlTex*>(t->gpu.resource.get());
  if (res && res->generation == generation_ && t->gpu.uploadedVersion == t->version()) return res->name;
  // A 64x64 RGBA8 image needs 16384 bytes. GL reads that many from the pointer without knowing
  // where the vector ends, so a short one is turned away before the upload; surplus bytes are
  // ignored.
  const std::size_t expected = static_cast<std::size_t>(t->width) * t->height * (t->format == TextureFormat::R8 ? 1 : 4);
  if (t->width <= 0 || t->height <= 0 || t->pixels.size() < expected) {
    log::error("texture '{}': {} bytes for {}x{}", t->name, t->pixels.size(), t->width, t->height);
    return whiteTexture_;
  }
  if (!res || res->generation != generation_) {
    auto fresh = std::make_unique<GlTex>();
    fresh->generation = generation_;
    glGenTextures(1, &fresh->name);
    res = fresh.get();
    // Replacing the resource destroys the former one, whose destructor deletes its name only if it
    // belongs to the live generation.
    t->gpu.resource = std::move(fresh);
  }
  uploadPixels(res->name, t->width, t->height, t->format, t->pixels.data(), t->linearFilter, t->repeat, t->mipmaps);
  t->gpu.uploadedVersion = t->version();
  boundTexture_ = 0;
  return res->name;
}

// Finds or builds the program for one kind and set of feature bits, which become #define lines
// ahead of both shader stages. The key puts the kind above the low 16 bits, so feature bits have
// to stay below; prepare computes the same key. A failed build is stored as null, so it isn't
// tried again and callers skip their draws.
gl::Program* GlRenderer::variant(ShaderKind kind, unsigned features) {
  const unsigned key = static_cast<unsigned>(kind) << 16 | features;
  if (auto it = variants_.find(key); it != variants_.end()) return it->second ? &it->second->program : nullptr;
  std::string defines;
  const std::pair<unsigned, const char*> names[] = {{kTextured, "TEXTURED"}, {kUnlit, "UNLIT"},
                                                    {kSpecular, "SPECULAR"}, {kShadows, "SHADOWS"},
                                                    {kSoftShadows, "SOFT_SHADOWS"}, {kFog, "FOG"},
                                                    {kRound, "ROUND"}, {kFogVertex, "FOG_VERTEX"}};
  for (auto& [bit, name] : names)
    if (features & bit) defines += std::string("#define ") + name + " 1\n";
  namespace s = gl::shaders;
  auto v = std::make_unique<Variant>();
  bool built = false;
  const std::string label = (kind == ShaderKind::Mesh ? "mesh" : kind == ShaderKind::Water ? "water" : "billboard") +
                            std::string(" [") + defines + "]";
  switch (kind) {
    case ShaderKind::Mesh:
      built = v->program.build(label, gles_, {defines.c_str(), s::kFogFactor, s::kFogVertex, s::kMeshVertex},
                               {defines.c_str(), s::kFogFactor, s::kFogCommon, s::kLightingCommon, s::kMeshFragment});
      break;
    case ShaderKind::Water:
      built = v->program.build(label, gles_, {defines.c_str(), s::kFogFactor, s::kFogVertex, s::kWaterVertex},
                               {defines.c_str(), s::kFogFactor, s::kFogCommon, s::kLightingCommon, s::kWaterFragment});
      break;
    case ShaderKind::Billboard:
      built = v->program.build(label, gles_, {defines.c_str(), s::kFogFactor, s::kFogVertex, s::kBillboardVertex},
                               {defines.c_str(), s::kFogFactor, s::kFogCommon, s::kBillboardFragment});
      break;
  }
  if (!built) {
    variants_[key] = nullptr;  // logged once; draws needing it are skipped
    return nullptr;
  }
  v->program.use();
  v->program.set("uTexture", 0);
  v->program.set("uShadowMap", 1);
  // The program was bound without use(), so the cache is set by hand. The address stays good when
  // `v` moves into the map, as moving a unique_ptr doesn't move what it points to.
  current_ = &v->program;
  gl::Program* p = &v->program;
  variants_[key] = std::move(v);
  return p;
}

// Gets a program ready to draw: find the variant, bind it, then send the lighting uniforms if it
// hasn't had them in this view. Uniforms persist per program, so comparing litView with
// viewSerial_ saves sending them for each item. Billboards set their own view uniforms in
// drawBillboards. On null the caller skips its draw.
gl::Program* GlRenderer::prepare(ShaderKind kind, unsigned features, const FrameState& fs) {
  gl::Program* p = variant(kind, features);
  if (!p) return nullptr;
  use(*p);
  Variant& v = *variants_[static_cast<unsigned>(kind) << 16 | features];
  if (kind != ShaderKind::Billboard && v.litView != viewSerial_) {
    applyLighting(*p, fs);
    v.litView = viewSerial_;
  }
  return p;
}

// Skips the GL call when the program is bound already. This holds as long as other code that binds
// programs also updates current_; renderFrame and renderThumbnail clear it before they draw.
void GlRenderer::use(gl::Program& p) {
  if (current_ == &p) return;
  p.use();
  current_ = &p;
}

// The same idea for texture unit 0. Zero in boundTexture_ means unknown, so the next real name is
// bound for certain.
void GlRenderer::bindTexture(GLuint name) {
  if (name == boundTexture_) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  boundTexture_ = name;
}

// ---- meshes -----------------------------------------------------------------------------------------

GLuint GlRenderer::meshVao(const Mesh& mesh) {
  // Works like textureFor: matching generation and version return at once, an old version refills
  // the buffers, another generation gets new objects. An upload binds this mesh's vertex array, so
  // callers bind the returned one themselves instead of relying on what was bound before.
  auto* res = dynamic_cast<GlMesh*>(mesh.gpu.resource.get());
  if (res && res->generation == generation_ && mesh.gpu.uploadedVersion == mesh.version()) return res->vao;
  if (!res || res->generation != generation_) {
    auto fresh = std::make_unique<GlMesh>();
    fresh->generation = generation_;
    glGenVertexArrays(1, &fresh->vao);
    glGenBuffers(1, &fresh->vbo);
    glGenBuffers(1, &fresh->ibo);
    glBindVertexArray(fresh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, fresh->vbo);
    // Recorded in the vertex array, so binding the array brings the index buffer along. The plain
    // array buffer binding is not recorded, which is why the upload below binds it again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fresh->ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    res = fresh.get();
    mesh.gpu.resource = std::move(fresh);
  }
  std::vector<MeshVertex> v(mesh.positions.size());
  // The positions set the vertex count. Shorter attribute lists are filled up with an upward
  // normal, a zero uv and white, so a mesh of positions and indices alone still draws.
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vec3& p = mesh.positions[i];
    const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
    const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0);
    const Color c = i < mesh.colors.size() ? mesh.colors[i] : Colors::white;
    v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {unorm8(c.r), unorm8(c.g), unorm8(c.b), unorm8(c.a)}};
  }
  glBindVertexArray(res->vao);
  glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
  // Lands in res->ibo through the vertex array bound above. Indices are 32 bits wide, which the
  // draws rely on when they turn firstIndex into a byte offset.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  mesh.gpu.uploadedVersion = mesh.version();
  return res->vao;
}

// ---- targets ----------------------------------------------------------------------------------------

void GlRenderer::destroyTarget(Target& t) {
  // colorTexture decides what `color` names, as textures and renderbuffers have separate name
  // spaces. The reset at the end makes a second call harmless, and a zero fbo tells other methods
  // that the target doesn't exist.
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color && t.colorTexture) glDeleteTextures(1, &t.color);
  if (t.color && !t.colorTexture) glDeleteRenderbuffers(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = {};
}

// Replaces what `t` held and leaves the new framebuffer bound, so a caller in the middle of
// drawing has to bind its own again. With samples the colour goes to a renderbuffer, whatever
// colorTexture asks, and has to be resolved before a shader can read it. Returns false if the
// driver finds the combination incomplete.
bool GlRenderer::makeTarget(Target& t, int width, int height, int samples, bool depth, bool colorTexture) {
  destroyTarget(t);
  t.width = width;
  t.height = height;
  t.samples = samples;
  t.colorTexture = colorTexture && samples == 0;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (t.colorTexture) {
    glGenTextures(1, &t.color);
    uploadPixels(t.color, width, height, TextureFormat::RGBA8, nullptr, true, false, false);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    boundTexture_ = 0;
  } else {
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    // A sample count of 0 gives ordinary storage, so one call serves both cases.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  }
  if (depth) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Chooses the frame's route and remakes the targets when it changes. Either the scene is drawn
// straight into scene_, or it goes to world_ at its own size and compose brings it over, by way of
// worldResolve_ if it has samples or needs smoothing before it is scaled.
void GlRenderer::ensureTargets(int width, int height) {
  const QualityProfile& q = RenderQuality::active();
  const float scale = std::clamp(q.renderScale, 0.25f, 1.f);
  // At scale 0.5 a 1280x720 frame draws its scene at 640x360; a scale of 0.1 is raised to 0.25 and
  // gives 320x180. The max keeps a tiny frame from rounding to zero.
  const int worldW = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int worldH = std::max(1, static_cast<int>(std::lround(height * scale)));
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const int forced = RenderQuality::msaaOverride();
  // The override wins, then the renderer's settings, then the quality profile; a negative value
  // means not set. The result is held to what the driver offers, one sample counts as none, and
  // FXAA comes in only without multisampling.
  int samples = forced >= 0 ? forced : settings_.msaaSamples >= 0 ? settings_.msaaSamples : q.msaaSamples;
  samples = std::clamp(samples, 0, static_cast<int>(maxSamples));
  if (samples == 1) samples = 0;
  const bool fxaa = q.fxaa && samples == 0;
  // The scene goes straight into the frame when it is drawn at full size and needs no pass after it.
  const bool separate = worldW != width || worldH != height || fxaa;
  if (scene_.fbo && scene_.width == width && scene_.height == height && separate == separateWorld_ && fxaa == fxaa_ &&
      (separate ? world_.width == worldW && world_.height == worldH && world_.samples == samples
                : scene_.samples == samples))
    return;
  separateWorld_ = separate;
  fxaa_ = fxaa;
  // Part of the still scene's key. GL may reuse a framebuffer name, so the name alone would not
  // show that the target is a new one.
  ++targetSerial_;
  stillValid_ = false;
  destroyTarget(stillScene_);
  destroyTarget(resolve_);
  destroyTarget(world_);
  destroyTarget(worldResolve_);
  Target& drawn = separate ? world_ : scene_;
  // No depth here: with a separate world target this one receives just the composed picture and
  // the UI.
  if (separate && !makeTarget(scene_, width, height, 0, false, false))
    log::error("GL renderer: the {}x{} frame target is incomplete", width, height);
  if (!makeTarget(drawn, separate ? worldW : width, separate ? worldH : height, samples, true, separate) &&
      samples > 0) {
    log::warn("GL renderer: {}x MSAA target incomplete; drawing without multisampling", samples);
    // The sizes go in by value, so they survive makeTarget clearing `drawn` first.
    makeTarget(drawn, drawn.width, drawn.height, 0, true, separate);
  }
  if (separate && (world_.samples > 0 || fxaa)) makeTarget(worldResolve_, worldW, worldH, 0, false, true);
  destroyTarget(uiLayer_);
  uiLayerValid_ = false;
  // If the layer can't be made, its fbo stays 0 and renderFrame draws the UI straight over the
  // composed frame.
  if (separate && !makeTarget(uiLayer_, width, height, 0, false, true)) destroyTarget(uiLayer_);
  if (uiLayer_.color) {
    // Read texel for pixel: nearest is exact and cheaper.
    glBindTexture(GL_TEXTURE_2D, uiLayer_.color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    boundTexture_ = 0;
  }
  // A multisampled frame can't be read back directly, and on GL ES it can't go straight to the
  // window either; both pass through this target.
  if (!separate && scene_.samples > 0) makeTarget(resolve_, width, height, 0, false, false);
  log::info("GL renderer: frame {}x{}, 3D scene {}x{}, {}", width, height, drawn.width, drawn.height,
            drawn.samples > 0 ? std::to_string(drawn.samples) + "x MSAA" : fxaa ? "FXAA" : "no anti-aliasing");
}

void GlRenderer::uploadComposeTiles() {
  // Splits the frame into rectangles the UI covers and rectangles it leaves clear, so that compose
  // samples the UI layer only where there is something in it. The tiles describe the layer's
  // contents and have to be made again whenever it is redrawn.
  const UiCoverage tiles = UiCoverage::of(ui_, frameWidth_, frameHeight_);
  std::vector<Vec2> v = {{0, 0}, {2, 0}, {0, 2}};
  const float w = static_cast<float>(frameWidth_), h = static_cast<float>(frameHeight_);
  // Adds six vertices a rectangle and notes the first vertex and the count. Two covered tiles give
  // uiTiles_ = {3, 12}, and the clear ones start at 15.
  auto append = [&](const std::vector<Rect>& rects, GLint (&range)[2]) {
    range[0] = static_cast<GLint>(v.size());
    for (const Rect& r : rects) {
      // Top-left pixels to the scene's texture (rows bottom to top).
      const float u0 = r.x / w, u1 = (r.x + r.width) / w, v0 = 1.f - (r.y + r.height) / h, v1 = 1.f - r.y / h;
      // In a 200x100 frame the rectangle at x 50, y 10, 100 wide and 20 high gives u from 0.25 to
      // 0.75 and v from 0.7 to 0.9.
      v.insert(v.end(), {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}});
    }
    range[1] = static_cast<GLint>(v.size()) - range[0];
  };
  append(tiles.covered, uiTiles_);
  append(tiles.clear, clearTiles_);
  glBindBuffer(GL_ARRAY_BUFFER, composeVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vec2)), v.data(), GL_DYNAMIC_DRAW);
}

// Carries world_ to the frame target, or to the window when direct_ is set: resolve the samples,
// smooth, then scale up with the UI laid over, leaving out steps that aren't needed. It has to run
// before renderFrame swaps the UI lists, as it looks at ui_ to see whether there is a layer to
// add.
void GlRenderer::compose() {
  const GLint screen[2] = {0, 3};
  auto draw = [&](gl::Program& p, const Target& from, const GLint (&range)[2]) {
    if (range[1] == 0) return;
    use(p);
    p.set("uTexel", Vec2(1.f / static_cast<float>(from.width), 1.f / static_cast<float>(from.height)));
    glDrawArrays(GL_TRIANGLES, range[0], range[1]);
    ++stats_.drawCalls;
  };
  auto target = [&](const Target& from, const Target& to) {
    glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
    glViewport(0, 0, to.width, to.height);
    bindTexture(from.color);
  };
  auto pass = [&](gl::Program& p, const Target& from, const Target& to) {
    target(from, to);
    draw(p, from, screen);
  };
  // The last pass: the variant with the UI layer only over the tiles the UI covers.
  auto last = [&](gl::Program& withUi, gl::Program& without, const Target& from, const Target& to, bool ui) {
    target(from, to);
    if (!ui) return draw(without, from, screen);
    // Clear and covered tiles together have to fill the frame, as nothing else writes the pixels
    // in between.
    draw(without, from, clearTiles_);
    draw(withUi, from, uiTiles_);
  };
  Target out = scene_;
  // Framebuffer 0 is the window. `out` is written and not read, so it needs a size but no colour
  // name.
  if (direct_) out = Target{0, 0, 0, frameWidth_, frameHeight_, 0, false};
  const Target* source = &world_;
  if (world_.samples > 0 || !ok_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, world_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, world_.samples > 0 ? worldResolve_.fbo : out.fbo);
    // Without shaders the scene is only scaled up.
    const Target& to = world_.samples > 0 ? worldResolve_ : out;
    // worldResolve_ has the size of world_, so a resolve goes pixel for pixel; GL ES doesn't allow
    // one that scales.
    glBlitFramebuffer(0, 0, world_.width, world_.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT,
                      world_.samples > 0 ? GL_NEAREST : GL_LINEAR);
    if (!ok_) return;
    source = &worldResolve_;
  }
  // The scene pass leaves its own state behind. Blending or a depth test would spoil the
  // full-screen copy, and a scissor would cut it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glBindVertexArray(composeVao_);
  const bool scaled = source->width != out.width || source->height != out.height;
  const bool ui = uiLayered_ && !ui_.commands.empty();
  if (ui) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, uiLayer_.color);
    glActiveTexture(GL_TEXTURE0);
  }
  // FXAA is on only without multisampling, so the source here is world_ and writing worldResolve_
  // doesn't overwrite the input.
  if (fxaa_ && scaled) {
    // Smoothed at the scene's own resolution (fewer pixels), then scaled up.
    pass(fxaaProgram_, *source, worldResolve_);
    last(composeUiProgram_, composeProgram_, worldResolve_, out, ui);
  } else if (fxaa_) {
    last(fxaaUiProgram_, fxaaProgram_, *source, out, ui);
  } else {
    last(composeUiProgram_, composeProgram_, *source, out, ui);
  }
  glDepthMask(GL_TRUE);
}

// ---- frame ------------------------------------------------------------------------------------------

void GlRenderer::warmUp(int draws) {
  // A software GL compiles each shader for the state it is drawn with on the first draw: drawn
  // once here, a few a frame, the variants a scene will need are ready before it loads.
  if (warmQueue_.empty() && !warmListed_) {
    // The flag stops an emptied queue from being filled again. The list has 20 opaque and 8
    // blended mesh draws, 4 for water and 12 for billboards, 44 in all, so at two a frame it is
    // done after 22 frames.
    warmListed_ = true;
    const QualityProfile& q = RenderQuality::active();
    const unsigned fog = kFog | (q.fogPerPixel ? 0u : kFogVertex);
    const unsigned shadows = kShadows | (q.softShadows && settings_.softShadows != 0 ? kSoftShadows : 0u);
    for (unsigned tex : {0u, unsigned(kTextured)})
      for (unsigned lit : {unsigned(kUnlit), 0u, unsigned(kSpecular), shadows, kSpecular | shadows})
        for (unsigned f : {0u, fog}) {
          // The last value is the blend state to draw with: 0 opaque with depth writes, 1 alpha
          // blending, 2 additive.
          warmQueue_.push_back({ShaderKind::Mesh, tex | lit | f, 0});
          if (lit == kUnlit || lit == 0u) warmQueue_.push_back({ShaderKind::Mesh, tex | lit | f, 1});
        }
    for (unsigned sh : {0u, q.waterShadows ? shadows : 0u})
      for (unsigned f : {0u, fog}) warmQueue_.push_back({ShaderKind::Water, sh | f, 1});
    for (unsigned look : {0u, unsigned(kTextured), unsigned(kRound)})
      for (unsigned f : {0u, fog})
        for (int blend : {1, 2}) warmQueue_.push_back({ShaderKind::Billboard, look | f, blend});
    // Entries are taken from the back, so reversing keeps the listed order, meshes first and
    // billboards last.
    std::reverse(warmQueue_.begin(), warmQueue_.end());
    if (!makeTarget(warmTarget_, 4, 4, 0, true, false)) warmQueue_.clear();
    warmMesh_ = std::make_shared<Mesh>();
    warmMesh_->positions = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
    warmMesh_->normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    warmMesh_->uvs = {{0, 0}, {1, 0}, {0, 1}};
    warmMesh_->colors = {Colors::white, Colors::white, Colors::white};
    warmMesh_->indices = {0, 1, 2};
  }
  if (warmQueue_.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, warmTarget_.fbo);
  glViewport(0, 0, 4, 4);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);
  bindTexture(whiteTexture_);
  // A default state will do, since the picture is thrown away. The raised serial makes prepare
  // send lighting, and the next real view raises it again, so these values don't stick.
  // applyLighting reads look_ and sun_, which renderFrame has set before it calls this.
  FrameState fs;
  ++viewSerial_;
  for (int i = 0; i < draws && !warmQueue_.empty(); ++i) {
    const Warm w = warmQueue_.back();
    warmQueue_.pop_back();
    gl::Program* p = prepare(w.kind, w.features, fs);
    if (!p) continue;
    p->set("uModel", Mat4(1.f));
    p->set("uNormalMatrix", Mat3(1.f));
    p->set("uViewProjection", Mat4(1.f));
    if (w.blend == 0) {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    } else {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      if (w.blend == 2)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (w.kind == ShaderKind::Billboard) {
      const BillboardVertex v[3] = {{{-1, -1, 0}, {0, 0}, Colors::white},
                                    {{3, -1, 0}, {1, 0}, Colors::white},
                                    {{-1, 3, 0}, {0, 1}, Colors::white}};
      const std::uint32_t idx[3] = {0, 1, 2};
      glBindVertexArray(billboardVao_);
      glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
      glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STREAM_DRAW);
    } else {
      glBindVertexArray(meshVao(*warmMesh_));
    }
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  if (warmQueue_.empty()) destroyTarget(warmTarget_);
}

// Sends what is the same for a whole view. Without a sun the light is black and the shadow
// strength zero, but the direction still needs a length, as normalising a zero vector gives NaN.
void GlRenderer::applyLighting(gl::Program& p, const FrameState& fs) {
  p.set("uViewProjection", fs.viewProjection);
  p.set("uLightViewProjection", fs.lightViewProjection);
  p.set("uCameraPos", fs.cameraPosition);
  Vec3 toSun(0.3f, 0.8f, -0.5f);
  Vec3 sunColor(0.f);
  float strength = 0.f, bias = 0.f, normalBias = 0.f;
  if (sun_) {
    toSun = -sun_->direction();
    sunColor = rgb(sun_->color, sun_->intensity);
    strength = fs.shadowOn ? sun_->shadowStrength : 0.f;
    bias = sun_->shadowBias;
    normalBias = sun_->shadowNormalBias;
  }
  p.set("uSunDir", glm::normalize(toSun));
  p.set("uSunColor", sunColor);
  p.set("uAmbientSky", rgb(look_->ambientSkyColor, look_->ambientIntensity));
  p.set("uAmbientGround", rgb(look_->ambientGroundColor, look_->ambientIntensity));
  p.set("uShadowStrength", strength);
  p.set("uShadowBias", bias);
  p.set("uNormalBias", normalBias);
  p.set("uShadowTexel", Vec2(1.f / static_cast<float>(std::max(1, shadowSize_))));
  p.set("uFogColor", look_->fogColor);
  p.set("uFogParams", fs.fogOn ? fogParams(*look_) : Vec4(-1, 0, 0, 0));
}

unsigned GlRenderer::shadowFeatures(const FrameState& fs, const Bounds& receiver) const {
  // Receivers outside the sphere the map was fitted to get a variant without shadow code: with a
  // shadow radius of 40 and a receiver radius of 2, a centre 43 away exceeds 42 and gives 0. Soft
  // shadows need the light's own setting as well as the quality switch, which
  // settings_.softShadows overrides unless it is negative.
  if (!fs.shadowOn || glm::length(receiver.center - fs.shadowCenter) > fs.shadowRadius + receiver.radius()) return 0u;
  const bool soft = settings_.softShadows < 0 ? RenderQuality::active().softShadows : settings_.softShadows != 0;
  return kShadows | (sun_ && sun_->shadows == LightShadows::Soft && soft ? kSoftShadows : 0u);
}

// Two flips cancel: neither or both give clockwise, one alone gives counter-clockwise. With the
// wrong winding, culling would remove the near faces of an object and show its inside.
void GlRenderer::setFrontFace(bool mirrored, const FrameState& fs) {
  // Our views mirror z, so front faces wind clockwise on screen; a flipped image or a mirrored
  // object turns that around.
  glFrontFace(mirrored != fs.flipY ? GL_CCW : GL_CW);
}

// Makes or keeps the sun's depth map for one camera and fills the light fields of `fs`. False
// means there is nothing to cast, with `fs` untouched. True means shadowTexture_ matches
// fs.lightViewProjection, whether drawn now or kept. movedCasters_ is left behind for
// useStillScene.
bool GlRenderer::renderShadowMap(const Camera& camera, float aspect, FrameState& fs) {
  if (!settings_.shadows || !sun_ || sun_->shadows == LightShadows::None || sun_->shadowStrength <= 0.f) return false;
  // The smaller of the light's own size and the profile's: 2048 against 1024 gives 1024.
  const int size = std::clamp(std::min(sun_->shadowResolution, RenderQuality::active().shadowMapSize), 128, 4096);
  if (size != shadowSize_) {
    // New storage has undefined contents, so both the old map and the list of casters in the still
    // map are given up.
    shadowSize_ = size;
    shadowValid_ = false;
    stillCasters_.clear();
    for (auto [texture, fbo] : {std::pair{shadowTexture_, shadowFbo_}, std::pair{stillShadowTexture_, stillShadowFbo_}}) {
      if (!texture) continue;
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
      // There is no colour attachment, so colour output and reading are switched off. The setting
      // is stored with each framebuffer and needs no repeat later.
      GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
    }
    boundTexture_ = 0;
  }
  // A sphere around the camera's view up to the shadow distance: its size does not change as the
  // camera turns, and snapping its centre to whole texels keeps shadow edges from crawling.
  const float nearD = camera.nearClipPlane;
  const float farD = std::min(camera.farClipPlane, sun_->shadowDistance);
  // Half the view's height at distance d is d * tan(fov / 2): at 60 degrees and 50 m about 28.9 m.
  // Half the width is that times the aspect.
  const float tanHalf = std::tan(camera.fieldOfView * Mathf::Deg2Rad * 0.5f);
  const Transform& ct = camera.transform();
  const Vec3 fwd = ct.forward(), right = ct.right(), up = ct.up();
  Vec3 corners[8];
  int k = 0;
  for (float d : {nearD, farD})
    for (float sx : {-1.f, 1.f})
      for (float sy : {-1.f, 1.f})
        corners[k++] = ct.position() + fwd * d + right * (sx * d * tanHalf * aspect) + up * (sy * d * tanHalf);
  Vec3 center(0);
  for (const Vec3& c : corners) center += c / 8.f;
  float radius = 0.f;
  for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - center));
  // Rounding up absorbs tiny float differences in the corners, which would otherwise change the
  // texel size as the camera turns.
  radius = std::ceil(radius);
  const Vec3 dir = sun_->direction();
  const float behind = 120.f;  // m towards the sun: casters outside the sphere still cast into it
  Mat4 lightView = viewLookingAlong(Vec3(0), dir);
  const float texel = 2.f * radius / static_cast<float>(size);
  // The light view holds no position, so the texel grid stays fixed in the world as long as the
  // sun's direction does. With radius 38 and a 1024 map a texel is 76 / 1024 = 0.0742, and a
  // centre at x = 5 snaps to 67 texels, 4.973.
  Vec3 lc = Vec3(lightView * Vec4(center, 1.f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // View space looks down -z: the near plane lies `behind` metres towards the sun from the sphere.
  Mat4 proj = glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -lc.z - radius - behind,
                         -lc.z + radius);
  // For a centre at z = -10 and radius 38 the planes above lie at 10 - 38 - 120 = -148 and 10 + 38
  // = 48. A negative near plane is fine in an orthographic projection.
  fs.lightViewProjection = proj * lightView;
  fs.shadowCenter = center;
  fs.shadowRadius = radius;

  // The casters in the map's volume; when neither they nor the volume moved, last frame's map holds.
  Frustum frustum = Frustum::fromMatrix(fs.lightViewProjection);
  casters_.clear();
  for (RendererComponent* r : RendererComponent::active()) {
    if (!r->castShadows || r->kind() != RenderKind::Mesh || !r->hasGeometry()) continue;
    if (!camera.seesLayer(r->layer())) continue;
    Bounds b = r->worldBounds();
    if (!frustum.intersectsSphere(b.center, b.radius())) continue;
    const auto* mr = static_cast<const MeshRenderer*>(r);
    bool anyOpaque = false;
    for (auto& m : mr->sharedMaterials) anyOpaque |= m && !m->transparent;
    // A mesh whose materials are all transparent or null casts nothing, while one with an empty
    // material list still does.
    if (!anyOpaque && !mr->sharedMaterials.empty()) continue;
    // Mesh, version and matrix say what this caster puts into the map, so an entry equal to last
    // time's stands for the same outline.
    casters_.push_back({mr->mesh.get(), mr->mesh->version(), r->transform().localToWorldMatrix(), b.center, b.radius()});
  }
  stats_.shadowCasters += static_cast<int>(casters_.size());
  auto listed = [](const std::vector<Caster>& list, const Caster& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  movedCasters_.clear();
  // A caster that moved is listed at its new place and its old one: A and B before, A and B' now
  // gives B', B. Receivers at either place change their look.
  for (const Caster& c : casters_)
    if (!listed(drawnCasters_, c)) movedCasters_.push_back(c);
  for (const Caster& c : drawnCasters_)
    if (!listed(casters_, c)) movedCasters_.push_back(c);
  const bool sameLight = shadowValid_ && fs.lightViewProjection == shadowMatrix_;
  // `fs` is filled in already, so the caller has the matrix that belongs to the kept map.
  if (sameLight && casters_ == drawnCasters_) return true;
  // Casters that stood still since the last map are drawn into the still map once; while all of
  // them stay put, each new map is a copy of it with only the others drawn over it.
  bool stillValid = copyImage_ && !stillCasters_.empty() && fs.lightViewProjection == stillMatrix_ &&
                    std::all_of(stillCasters_.begin(), stillCasters_.end(), [&](const Caster& c) { return listed(casters_, c); });
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths back a little, so that surfaces don't shadow themselves through the
  // map's limited resolution.
  glPolygonOffset(1.5f, 3.f);
  glDisable(GL_CULL_FACE);  // thin single-sided parts must still cast
  use(shadowProgram_);
  auto draw = [&](const Caster& c) {
    glBindVertexArray(meshVao(*c.mesh));
    shadowProgram_.set("uModelLightViewProjection", fs.lightViewProjection * c.model);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.mesh->indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  };
  // Take A and B at rest and C moving under a fixed light volume. The first map draws all three.
  // The second finds A and B unchanged, draws them into the still map, copies it and adds C. From
  // the third on it is the copy plus C. If A moves too, the still map is made again with B alone.
  if (copyImage_ && !stillValid && sameLight) {
    stillCasters_.clear();
    for (const Caster& c : casters_)
      if (listed(drawnCasters_, c)) stillCasters_.push_back(c);
    stillMatrix_ = fs.lightViewProjection;
    stillValid = !stillCasters_.empty();
    if (stillValid) {
      glBindFramebuffer(GL_FRAMEBUFFER, stillShadowFbo_);
      glClear(GL_DEPTH_BUFFER_BIT);
      for (const Caster& c : stillCasters_) draw(c);
    }
  }
  // Updated after the still casters were picked, since that step compares with the casters of the
  // map before.
  shadowValid_ = true;
  shadowMatrix_ = fs.lightViewProjection;
  drawnCasters_ = casters_;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  // The copy overwrites the whole map, so it needs no clear. Without either, old depths would stay
  // behind as shadows.
  if (stillValid) {
    glCopyImageSubData(stillShadowTexture_, GL_TEXTURE_2D, 0, 0, 0, 0, shadowTexture_, GL_TEXTURE_2D, 0, 0, 0, 0, size,
                       size, 1);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  for (const Caster& c : casters_)
    if (!stillValid || !listed(stillCasters_, c)) draw(c);
  // Left on, the offset would shift the scene's own depths as well.
  glDisable(GL_POLYGON_OFFSET_FILL);
  return true;
}

// Draws one frame or decides that none is needed; drew_ tells which. Targets, look_ and sun_ are
// set before the warm-up and the views use them, the UI is recorded before the decision because it
// is part of it, and the shadow map comes before the views that read it. A size of zero or less
// returns at once.
void GlRenderer::renderFrame(int width, int height) {
  stats_ = {};
  // Programs may have been bound directly since, as init does, so the cache starts out empty.
  current_ = nullptr;
  if (width <= 0 || height <= 0) return;
  frameWidth_ = width;
  frameHeight_ = height;
  look_ = &RenderSettings::current();  // once a frame: the lookup goes through the engine's services
  ensureTargets(width, height);
  sun_ = Light::sun();
  const Target& world = separateWorld_ ? world_ : scene_;

  // The overlays first, recorded: a frame whose UI and scene are what the window shows already is
  // not drawn again.
  ui_.clear();
  // drawUi accepts lists only while both flags are up. What the event's handlers send is gathered
  // in ui_ and reaches the screen further down, if at all.
  if (ok_) {
    inOverlay_ = recording_ = true;
    overlays.raise(*this);
    inOverlay_ = recording_ = false;
  }
  if (ok_) warmUp(2);  // frames not drawn, too: the start-up scene may stand still
  // The last argument folds two facts into one number: quality version 3 gives 6, or 7 with frames
  // retained, so a change of either differs from the value before.
  const bool sceneChanged =
      fingerprint_.update(width, height, RenderQuality::version() * 2 + (retainFrames_ ? 1 : 0));
  const bool uiChanged = !sameUi(ui_, shownUi_);
  // Drawn again now and then all the same: a window uncovered meanwhile gets its picture back.
  const bool uiRedraw = uiChanged || uiTexturesChanged_;
  // redraw_ is set by holdFrame and readPixels, and frameValid_ is false until a first frame has
  // been drawn. The skip limit bounds how long the window goes without a new picture.
  drew_ = redraw_ || sceneChanged || uiRedraw || !frameValid_ || skipped_ >= kMaxSkipped;
  if (!drew_) {
    ++skipped_;
    return;
  }
  skipped_ = 0;
  redraw_ = false;
  held_ = false;
  uiTexturesChanged_ = false;
  // A scene in its own target is composed straight into the window, and the UI drawn there: the
  // frame target (and a copy of every pixel) is only paid for once a read-back asked for it.
  direct_ = separateWorld_ && !retainFrames_;
  glDisable(GL_SCISSOR_TEST);  // a thumbnail drawn by the overlays left the UI's state

  std::vector<Camera*> cameras = Camera::allCameras();
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  FrameState shadowState;
  bool shadowOn = false;
  if (ok_) {
    Camera* main = Camera::main();
    if (main) shadowOn = renderShadowMap(*main, aspect, shadowState);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);
  boundTexture_ = 0;

  glBindFramebuffer(GL_FRAMEBUFFER, world.fbo);
  glViewport(0, 0, world.width, world.height);
  glDisable(GL_SCISSOR_TEST);
  // glClear obeys depth mask, colour mask and scissor, so leftovers of earlier drawing would keep
  // parts from being cleared.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (cameras.empty()) {
    glClearColor(0.08f, 0.08f, 0.1f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Cameras draw in list order into the same target. One whose flags ask for no clearing draws
  // over what is there, depth included.
  for (Camera* cam : cameras) {
    GLbitfield clear = 0;
    Color bg = cam->backgroundColor;
    const bool sky = cam->clearFlags == CameraClearFlags::Skybox && look_->drawSky;
    if (cam->clearFlags == CameraClearFlags::Skybox) bg = look_->skyHorizonColor;
    // Under the sky only depth needs clearing: the sky covers every pixel nothing else drew.
    if (sky && ok_)
      clear = GL_DEPTH_BUFFER_BIT;
    else if (cam->clearFlags == CameraClearFlags::Skybox || cam->clearFlags == CameraClearFlags::SolidColor)
      clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    else if (cam->clearFlags == CameraClearFlags::Depth)
      clear = GL_DEPTH_BUFFER_BIT;
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    if (clear) glClear(clear);
    if (!ok_) continue;
    FrameState fs = shadowState;
    // The one shadow map is fitted to the main camera's view, so other cameras draw without
    // shadows.
    fs.shadowOn = shadowOn && cam == Camera::main();
    ViewParams view = ViewParams::fromCamera(*cam, aspect);
    view.drawDistanceScale = &RenderQuality::active().drawDistance;
    // Restoring the still scene overwrites the whole target, so a second camera would lose the
    // first one's picture. The flag is up for this call alone, which keeps thumbnails off that
    // path.
    stillView_ = settings_.stillScene && copyImage_ && cameras.size() == 1 && world.samples == 0;
    stillTarget_ = &world;
    renderView(view, fs, sky, RendererComponent::active());
    stillView_ = false;
  }

  // Overlays in screen pixels: over a scene of its own size, into a layer that the composing pass
  // lays over the scene (drawn again only when the UI changed); else straight over the frame.
  uiLayered_ = separateWorld_ && ok_ && uiLayer_.fbo;
  // Layer and tiles last from frame to frame: when just the scene changed, compose reads them as
  // they are.
  if (uiLayered_ && (uiRedraw || !uiLayerValid_)) {
    beginOverlayState(uiLayer_.fbo);
    // beginOverlayState switched the scissor on, which would limit the clear to an old box. The
    // clear is to transparent, so the layer's alpha ends up as the UI's coverage.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    drawRecordedUi(uiChanged);
    uploadComposeTiles();
    uiLayerValid_ = true;
  }
  if (separateWorld_) compose();
  if (ok_ && !uiLayered_) {
    beginOverlayState(direct_ ? 0 : scene_.fbo);
    drawRecordedUi(uiChanged);
  }
  if (ok_) {
    // What was drawn becomes the reference for the next comparison. This has to come after compose
    // and drawRecordedUi, which read ui_.
    std::swap(ui_, shownUi_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }

  // An earlier resolve doesn't hold this picture. readPixels makes its own unless the GL ES branch
  // below does it now.
  resolved_ = false;
  frameValid_ = true;
  frameRetained_ = !direct_;
  // readPixels takes direct_ as a sign that the window is being drawn at the moment, so it drops
  // back once the frame is finished.
  if (direct_) {
    direct_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  GLuint present = scene_.fbo;
  if (gles_ && scene_.samples > 0) {
    // OpenGL ES resolves multisamples only into a target of the same format, which the window's
    // may not be: resolve into our own, then copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.fbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    present = resolve_.fbo;
    resolved_ = true;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, present);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // On desktop GL this blit also resolves a multisampled source on its way into the window.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws one view into the bound framebuffer. The caller has set the viewport, cleared, and set
// look_ and sun_. Opaque items come first, then the sky behind them, then transparent ones, which
// are blended over both and write no depth.
void GlRenderer::renderView(const ViewParams& view, FrameState& fs, bool drawSkyGradient,
                            const std::vector<RendererComponent*>& renderers) {
  fs.viewProjection = view.projection * view.view;
  fs.cameraPosition = view.position;
  Mat4 inv = glm::inverse(view.view);
  // The first two columns of the inverse view are the camera's right and up in world space, from
  // which particles are built to face the viewer.
  fs.cameraRight = glm::normalize(Vec3(inv[0]));
  fs.cameraUp = glm::normalize(Vec3(inv[1]));
  if (fs.flipY) fs.cameraUp = -fs.cameraUp;

  fs.fogFeatures = fs.fogOn && look_->fog ? kFog | (RenderQuality::active().fogPerPixel ? 0u : kFogVertex) : 0u;
  queue_.build(view, renderers);
  stats_.visible += static_cast<int>(queue_.opaque.size() + queue_.transparent.size());
  stats_.culled += queue_.culledCount;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  ++viewSerial_;  // lighting uniforms go to each variant once per view
  // One flag for each opaque item, raised by useStillScene for those it has put into the target.
  // It needs its size before that call.
  stillItem_.assign(queue_.opaque.size(), 0);
  const bool fromStill = stillView_ && useStillScene(view, fs, drawSkyGradient);
  for (std::size_t i = 0; i < queue_.opaque.size(); ++i) {
    if (stillItem_[i]) continue;
    const DrawItem& item = queue_.opaque[i];
    if (item.mesh)
      drawMeshItem(item, fs);
    else
      drawBillboards(item, fs);
  }

  // With the still scene in place the sky is already in the target.
  if (drawSkyGradient && !fromStill) drawSky(view);

  if (queue_.transparent.empty()) return;
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Blending depends on the order, so the queue's is kept. Normal blending adds to the target's
  // alpha, while the additive mode leaves it alone, which matters for thumbnails with a
  // transparent background.
  for (const DrawItem& item : queue_.transparent) {
    const Material* m = item.material.material;
    if (m->blend == BlendMode::Additive)
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    switch (item.renderer->kind()) {
      case RenderKind::Mesh: drawMeshItem(item, fs); break;
      case RenderKind::Water: drawWater(static_cast<const Water&>(*item.renderer), fs); break;
      default: drawBillboards(item, fs); break;
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Exact comparison, floats included: an item at rest gives the same values each frame, and the
// smallest movement has to count. A new property that affects an item's look belongs in here too.
bool GlRenderer::StillKey::operator==(const StillKey& o) const {
  const ResolvedMaterial &a = material, &b = o.material;
  return mesh == o.mesh && meshVersion == o.meshVersion && indexCount == o.indexCount && model == o.model &&
         a.material == b.material && a.baseColor == b.baseColor && a.emissionColor == b.emissionColor &&
         a.texture == b.texture && a.textureST == b.textureST && textureVersion == o.textureVersion &&
         specular == o.specular && shininess == o.shininess && flags == o.flags;
}

bool GlRenderer::shadowTouched(const FrameState& fs, const Vec3& center, float radius,
                               const std::vector<Caster>& changed) const {
  // The sun's view is orthographic: a caster's shadow falls within its own outline in light space.
  const Mat4& m = fs.lightViewProjection;
  // The x scale of the orthographic matrix is 1 / radius of the shadow sphere, so a world length
  // times this is a length in the map's -1 to 1 range. With radius 40 it is 0.025, and spheres of
  // 1 m and 3 m touch within 0.1 plus the pad.
  const float scale = glm::length(Vec3(m[0][0], m[1][0], m[2][0]));
  // The range is 2 wide, so a texel is 2 / size and the pad comes to four texels.
  const float pad = 8.f / static_cast<float>(std::max(1, shadowSize_));  // filter taps, a texel's snap
  const Vec2 at(m * Vec4(center, 1.f));
  for (const Caster& c : changed) {
    const Vec2 from(m * Vec4(c.center, 1.f));
    if (glm::length(at - from) < (radius + c.radius) * scale + pad) return true;
  }
  return false;
}

void GlRenderer::copyTarget(const Target& from, const Target& to) {
  // Copies colour and depth texel by texel, without a draw. Both targets need the same size and
  // formats. Depth comes along so that items drawn after the copy are hidden by those in it.
  const GLenum colorKind = [](const Target& t) { return t.colorTexture ? GL_TEXTURE_2D : GL_RENDERBUFFER; }(from);
  glCopyImageSubData(from.color, colorKind, 0, 0, 0, 0, to.color, to.colorTexture ? GL_TEXTURE_2D : GL_RENDERBUFFER, 0,
                     0, 0, 0, from.width, from.height, 1);
  glCopyImageSubData(from.depth, GL_RENDERBUFFER, 0, 0, 0, 0, to.depth, GL_RENDERBUFFER, 0, 0, 0, 0, from.width,
                     from.height, 1);
}

// Keeps a picture of the opaque items at rest and starts later frames from it. Either the picture
// still fits and is copied in, or it is made anew, with these items and the sky drawn first and
// then saved, or the result is false and renderView draws as usual. On true the sky is in the
// target and stillItem_ marks the items that are.
bool GlRenderer::useStillScene(const ViewParams& view, const FrameState& fs, bool sky) {
  // What every pixel of the still scene depends on besides its items: the view, the light, the
  // shadow map's placement, fog, sky and the target.
  std::vector<std::byte> env;
  // Appends the raw bytes, so two environments compare as byte strings. That suits plain values; a
  // pointer such as sun_ counts by address alone, so the light's fields are added one by one.
  auto put = [&](const auto& v) {
    const auto* p = reinterpret_cast<const std::byte*>(&v);
    env.insert(env.end(), p, p + sizeof v);
  };
  const Target& world = *stillTarget_;
  put(targetSerial_);
  put(world.fbo);
  put(RenderQuality::version());
  put(view.view);
  put(view.projection);
  put(fs.viewProjection);
  put(fs.cameraPosition);
  put(fs.lightViewProjection);
  put(fs.shadowCenter);
  put(fs.shadowRadius);
  put(std::array<bool, 3>{fs.shadowOn, fs.fogOn, sky});
  put(fs.fogFeatures);
  put(shadowSize_);
  put(sun_);
  if (sun_) {
    put(sun_->direction());
    put(sun_->color);
    put(sun_->intensity);
    put(sun_->shadows);
    put(sun_->shadowStrength);
    put(sun_->shadowBias);
    put(sun_->shadowNormalBias);
  }
  const RenderSettings& rs = *look_;
  put(std::array<Color, 7>{rs.ambientSkyColor, rs.ambientGroundColor, rs.fogColor, rs.skyTopColor, rs.skyHorizonColor,
                           rs.skyBottomColor, Color(rs.ambientIntensity, rs.skyHorizonExponent, rs.sunDiscSize, 0)});
  put(std::array<float, 3>{rs.fogStartDistance, rs.fogEndDistance, rs.fogDensity});
  put(rs.fogMode);
  put(rs.fog);
  put(settings_.softShadows);
  // Compares with the view before, while stillEnv_ belongs to the saved picture. A view in motion
  // fails here and doesn't pay for a save that the next frame would throw away.
  const bool viewStill = env == lastEnv_;
  lastEnv_ = env;

  // Which items stood still, and whether those in the still scene are all here unchanged.
  const std::uint64_t serial = ++stillSerial_;
  int matched = 0, fresh = 0;
  bool touched = false;
  std::vector<Caster> sinceDrawn;  // casters that differ from those the still scene was lit with
  if (fs.shadowOn) {
    auto listed = [](const std::vector<Caster>& list, const Caster& c) {
      return std::find(list.begin(), list.end(), c) != list.end();
    };
    // Two kinds of change are told apart. sinceDrawn is measured against the casters the picture
    // was lit with and makes it stale; movedCasters_ is measured against the last map and keeps a
    // restless receiver out.
    for (const Caster& c : casters_)
      if (!listed(stillSceneCasters_, c)) sinceDrawn.push_back(c);
    for (const Caster& c : stillSceneCasters_)
      if (!listed(casters_, c)) sinceDrawn.push_back(c);
  }
  // A receiver under a caster that moves now would be made again next frame: it stays out.
  auto keepable = [&](StillTrack& t, const DrawItem& item) {
    const Bounds b = item.renderer->worldBounds();
    // Also notes in the track whether shadows reach the item, which later views read when they
    // look for touched ones.
    t.shadowed = fs.shadowOn && item.renderer->receiveShadows && !item.material.material->unlit &&
                 shadowFeatures(fs, b) != 0u;
    return !t.shadowed || !shadowTouched(fs, b.center, b.radius(), movedCasters_);
  };
  std::vector<StillTrack*> tracks(queue_.opaque.size(), nullptr);
  for (std::size_t i = 0; i < queue_.opaque.size(); ++i) {
    const DrawItem& item = queue_.opaque[i];
    if (!item.mesh) continue;  // billboards move
    const Material& m = *item.material.material;
    StillKey key{item.mesh,
                 item.mesh->version(),
                 item.subMesh.indexCount,
                 item.renderer->transform().localToWorldMatrix(),
                 item.material,
                 item.material.texture ? item.material.texture->version() : 0,
                 m.specular,
                 m.shininess,
                 (m.unlit ? 1u : 0u) | (m.doubleSided ? 2u : 0u) | (m.receiveFog ? 4u : 0u) |
                     (item.renderer->receiveShadows ? 8u : 0u)};
    // A slot is a renderer plus the first index of its part, so the parts of one mesh are followed
    // separately.
    StillTrack& t = stillTracks_[{item.renderer, item.subMesh.firstIndex}];
    if (t.seen == serial) continue;  // the same slot twice: drawn as it comes
    // The item has to have been there in the view just before, too: one that was culled for a
    // while starts counting anew.
    const bool same = t.seen + 1 == serial && t.key == key;
    t.seen = serial;
    // Clearing `cached` makes `matched` fall short of stillCount_, which is how a changed item
    // spoils the picture. Of ten saved items one moves: 9 is not 10, so the picture is made again
    // with nine, and the tenth counts as fresh once it has rested for kStillViews views.
    if (!same) {
      t.key = key;
      t.stillViews = 0;
      t.cached = false;
      continue;
    }
    ++t.stillViews;
    tracks[i] = &t;
    if (t.cached) {
      ++matched;
      if (t.shadowed && shadowTouched(fs, item.renderer->worldBounds().center, item.renderer->worldBounds().radius(), sinceDrawn))
        touched = true;
    } else if (t.stillViews >= kStillViews && keepable(t, item)) {
      ++fresh;
    }
  }
  // Drops tracks whose item is gone. The pointers in `tracks` belong to entries seen in this
  // round, which stay.
  std::erase_if(stillTracks_, [&](const auto& entry) { return entry.second.seen != serial; });

  const bool valid = stillValid_ && env == stillEnv_ && matched == stillCount_ && !touched;
  // Fresh items force a new picture even though the old one is valid; otherwise they would not get
  // in.
  if (valid && fresh == 0) {
    copyTarget(stillScene_, world);
    for (std::size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i] && tracks[i]->cached) stillItem_[i] = 1;
    stats_.fromStillScene = stillCount_;
    return true;
  }
  // Made again once the view held still for a frame and something can go in; else drawn as usual.
  for (auto& [slot, t] : stillTracks_) t.cached = false;
  // From here the old picture is given up, even if this frame doesn't replace it.
  stillValid_ = false;
  if (!viewStill || fresh + matched == 0) return false;
  if (stillScene_.width != world.width || stillScene_.height != world.height || !stillScene_.fbo) {
    if (!makeTarget(stillScene_, world.width, world.height, 0, true, world.colorTexture)) {
      destroyTarget(stillScene_);
      return false;
    }
    // makeTarget leaves stillScene_ bound, while the items below belong in the frame's own target.
    glBindFramebuffer(GL_FRAMEBUFFER, world.fbo);
  }
  stillCount_ = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    StillTrack* t = tracks[i];
    if (!t || t->stillViews < kStillViews) continue;
    const DrawItem& item = queue_.opaque[i];
    if (!keepable(*t, item)) continue;
    // Items at rest go in before the moving ones, so the copy taken below holds nothing that
    // moves. renderView passes over them later because of stillItem_.
    drawMeshItem(item, fs);
    t->cached = true;
    stillItem_[i] = 1;
    ++stillCount_;
  }
  // Nothing was drawn, so renderView can go on from the cleared target.
  if (stillCount_ == 0) return false;
  if (sky) drawSky(view);
  copyTarget(world, stillScene_);
  stillValid_ = true;
  stillEnv_ = std::move(env);
  // These casters made the shadows in the picture; the next call works out sinceDrawn against
  // them.
  stillSceneCasters_ = fs.shadowOn ? casters_ : std::vector<Caster>{};
  return true;
}

// Draws one part of a mesh with a variant that has texture, specular, shadow and fog code only
// where the item uses it. Blending and depth writes are up to the caller; culling and winding are
// set here.
void GlRenderer::drawMeshItem(const DrawItem& item, const FrameState& fs) {
  const Mat4& model = item.renderer->transform().localToWorldMatrix();
  const Material& m = *item.material.material;
  Mat3 linear(model);
  // A negative determinant means an odd number of mirrored axes: scale (-1, 1, 1) gives -1, while
  // (-1, -1, 1) amounts to a rotation and gives 1.
  setFrontFace(glm::determinant(linear) < 0.f, fs);
  if (m.doubleSided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  GLuint texture = textureFor(item.material.texture);
  unsigned features = texture != whiteTexture_ ? kTextured : 0u;
  if (m.unlit) {
    features |= kUnlit;
  } else {
    if (m.specular > 0.f) features |= kSpecular;
    if (item.renderer->receiveShadows) features |= shadowFeatures(fs, item.renderer->worldBounds());
  }
  if (m.receiveFog) features |= fs.fogFeatures;
  gl::Program* program = prepare(ShaderKind::Mesh, features, fs);
  if (!program) return;
  gl::Program& p = *program;
  bindTexture(texture);
  p.set("uModel", model);
  // The inverse transpose keeps normals perpendicular under uneven scale: where the mesh is
  // stretched by 2 along x, the normal's x part is halved.
  p.set("uNormalMatrix", glm::inverseTranspose(linear));
  p.set("uTexST", item.material.textureST);
  p.set("uBaseColor", item.material.baseColor);
  p.set("uEmission", rgb(item.material.emissionColor));
  p.set("uSpecular", Vec2(m.specular, std::max(1.f, m.shininess)));
  glBindVertexArray(meshVao(*item.mesh));
  // The parts of a mesh share one index buffer, and the offset is in bytes: first index 36 starts
  // at 144.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.subMesh.indexCount), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(item.subMesh.firstIndex) * sizeof(std::uint32_t)));
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int>(item.subMesh.indexCount / 3);
}

// Resolution 64 at a water detail of 0.5 asks for a mesh of 32, and the value doesn't go below 4.
// Culling is off, so the surface shows from below as well.
void GlRenderer::drawWater(const Water& water, const FrameState& fs) {
  // Fewer cells on lower levels; the waves keep their shape, only their facets grow.
  const Mesh& mesh = water.mesh(std::max(4, static_cast<int>(std::lround(water.resolution * RenderQuality::active().waterDetail))));
  const bool shadowed = water.receiveShadows && RenderQuality::active().waterShadows;
  unsigned features = shadowed ? shadowFeatures(fs, water.worldBounds()) : 0u;
  features |= fs.fogFeatures;
  gl::Program* program = prepare(ShaderKind::Water, features, fs);
  if (!program) return;
  gl::Program& p = *program;
  const auto waves = water.waves();
  Vec4 w[3];
  // Each wave is packed as direction in xy, wavenumber in z and angular speed in w; the amplitudes
  // travel in a uniform of their own.
  for (int i = 0; i < 3; ++i) w[i] = {waves[i].direction, waves[i].wavenumber, waves[i].angularSpeed};
  glUniform4fv(p.location("uWaves"), 3, &w[0][0]);
  p.set("uWaveAmplitude", Vec3(waves[0].amplitude, waves[1].amplitude, waves[2].amplitude));
  // Wrapped in double before the cast. A float gets coarser as it grows, and below 3600 its steps
  // stay under 0.25 ms.
  p.set("uTime", static_cast<float>(std::fmod(Time::time(), 3600.0)));
  p.set("uModel", water.transform().localToWorldMatrix());
  p.setRgb("uShallow", water.shallowColor);
  p.setRgb("uDeep", water.deepColor);
  p.set("uOpacity", water.opacity);
  p.set("uSpecularStrength", water.specular);
  // Overrides what applyLighting sent, so water with its shadows turned off gets strength 0.
  p.set("uShadowStrength", fs.shadowOn && sun_ && shadowed ? sun_->shadowStrength : 0.f);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(meshVao(mesh));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int>(mesh.indices.size() / 3);
}

// Builds the geometry on the CPU, in world space, as there is no model matrix, and streams it into
// one shared buffer that is refilled for each item. Particles without a texture get the round
// variant; trails and lines without one get the plain one.
void GlRenderer::drawBillboards(const DrawItem& item, const FrameState& fs) {
  batch_.clear();
  const RendererComponent& r = *item.renderer;
  bool round = false;
  switch (r.kind()) {
    case RenderKind::Particles:
      appendParticles(batch_, static_cast<const ParticleSystem&>(r), fs.cameraRight, fs.cameraUp);
      round = item.material.texture == nullptr;
      break;
    case RenderKind::Trail: appendTrail(batch_, static_cast<const TrailRenderer&>(r), fs.cameraPosition); break;
    case RenderKind::Line: appendLine(batch_, static_cast<const LineRenderer&>(r), fs.cameraPosition); break;
    default: return;
  }
  if (batch_.indices.empty()) return;
  unsigned features = item.material.texture ? kTextured : round ? kRound : 0u;
  if (item.material.material->receiveFog) features |= fs.fogFeatures;
  gl::Program* program = prepare(ShaderKind::Billboard, features, fs);
  if (!program) return;
  gl::Program& p = *program;
  // prepare leaves billboards out of applyLighting, so the view and fog uniforms go along with
  // each draw.
  p.set("uViewProjection", fs.viewProjection);
  p.set("uCameraPos", fs.cameraPosition);
  p.set("uFogColor", look_->fogColor);
  p.set("uFogParams", fs.fogOn ? fogParams(*look_) : Vec4(-1, 0, 0, 0));
  p.set("uTexST", item.material.textureST);
  p.set("uBaseColor", item.material.baseColor);
  p.set("uEmission", rgb(item.material.emissionColor));
  bindTexture(textureFor(item.material.texture));
  glDisable(GL_CULL_FACE);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  // Specifying the whole buffer anew lets the driver hand out fresh memory instead of waiting for
  // draws that still read the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.vertices.size() * sizeof(BillboardVertex)),
               batch_.vertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.indices.size() * sizeof(std::uint32_t)),
               batch_.indices.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch_.indices.size()), GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int>(batch_.indices.size() / 3);
}

void GlRenderer::drawSky(const ViewParams& view) {
  const Mat4 viewProjection = view.projection * view.view;
  // Without a sun, straight up serves as a direction that can be normalised, and the colour sent
  // with it is black.
  const Vec3 toSun = glm::normalize(sun_ ? -sun_->direction() : Vec3(0, 1, 0));
  // The disc's per-pixel test only while it can be on screen (a direction: w = 0).
  const Vec4 clip = viewProjection * Vec4(toSun, 0.f);
  // The margin of 1.2 lets the disc's edge show while its centre is just off screen: x at 1.1 w
  // still counts, at 1.3 w it doesn't. A positive w rules out a sun behind the camera.
  const bool disc = sun_ && look_->sunDiscSize < 1.f && clip.w > 0.f && std::fabs(clip.x) < clip.w * 1.2f &&
                    std::fabs(clip.y) < clip.w * 1.2f;
  gl::Program& p = disc ? skyDiscProgram_ : skyProgram_;
  use(p);
  p.set("uInverseViewProjection", glm::inverse(viewProjection));
  p.set("uCameraPos", view.position);
  p.setRgb("uSkyTop", look_->skyTopColor);
  p.setRgb("uSkyHorizon", look_->skyHorizonColor);
  p.setRgb("uSkyBottom", look_->skyBottomColor);
  p.set("uHorizonExponent", std::max(0.01f, look_->skyHorizonExponent));
  p.set("uSunDir", toSun);
  p.set("uSunColor", sun_ ? rgb(sun_->color, sun_->intensity) : Vec3(0));
  if (disc) p.set("uSunDisc", look_->sunDiscSize);
  const int cols = 12, rows = 32;
  p.set("uGrid", Vec2(cols, rows));
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao_);
  // 12 x 32 cells of two triangles make 2304 vertices. No attributes are bound, so the shader has
  // to place them by vertex index and uGrid.
  glDrawArrays(GL_TRIANGLES, 0, cols * rows * 6);
  glDepthMask(GL_TRUE);
  ++stats_.drawCalls;
}

// ---- overlays ---------------------------------------------------------------------------------------

void GlRenderer::beginOverlayState(GLuint fbo) {
  // Remembered so that renderThumbnail can restore this state when it is called during the
  // overlays event.
  overlayFbo_ = fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, frameWidth_, frameHeight_);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Over a transparent layer this leaves the colour multiplied by alpha, and alpha adds up as
  // coverage: two layers of one half give 0.5 + 0.5 * 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  for (gl::Program* p : {&uiSdfProgram_, &uiProgram_}) {
    use(*p);
    p->set("uScreenSize", Vec2(static_cast<float>(frameWidth_), static_cast<float>(frameHeight_)));
  }
}

// Just records. Drawing waits until renderFrame knows whether the UI differs from what is shown.
void GlRenderer::drawUi(const UiDrawList& list) {
  if (!inOverlay_ || !recording_) {
    log::error("drawUi called outside the overlays event");
    return;
  }
  // Appended to this frame's one list, its indices moved past the vertices before them.
  const auto vertexBase = static_cast<std::uint32_t>(ui_.vertices.size());
  const auto indexBase = static_cast<std::uint32_t>(ui_.indices.size());
  ui_.vertices.insert(ui_.vertices.end(), list.vertices.begin(), list.vertices.end());
  // With 100 vertices recorded already, index 3 becomes 103. The base was read before the new
  // vertices went in.
  for (std::uint32_t i : list.indices) ui_.indices.push_back(i + vertexBase);
  for (UiDrawCommand cmd : list.commands) {
    // Empty commands are dropped, and so are those that reach past their own list's indices, which
    // would draw from another list's.
    if (cmd.indexCount == 0 || cmd.firstIndex + cmd.indexCount > list.indices.size()) continue;
    cmd.firstIndex += indexBase;
    ui_.commands.push_back(cmd);
  }
}

// Tells whether the recorded UI is what was last drawn. Vertices and indices compare as raw bytes,
// commands field by field, so a new field that affects drawing has to be added. Changed texture
// contents don't show here; uiTexturesChanged_ covers those.
bool GlRenderer::sameUi(const UiDrawList& a, const UiDrawList& b) {
  auto sameBytes = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  auto sameCommand = [](const UiDrawCommand& x, const UiDrawCommand& y) {
    return x.texture == y.texture && x.shading == y.shading && x.firstIndex == y.firstIndex &&
           x.indexCount == y.indexCount && x.clip.x == y.clip.x && x.clip.y == y.clip.y &&
           x.clip.width == y.clip.width && x.clip.height == y.clip.height && x.outlineColor == y.outlineColor &&
           x.outlineWidth == y.outlineWidth && x.sdfSoftness == y.sdfSoftness;
  };
  return sameBytes(a.vertices, b.vertices) && sameBytes(a.indices, b.indices) &&
         std::equal(a.commands.begin(), a.commands.end(), b.commands.begin(), b.commands.end(), sameCommand);
}

// `upload` is false when the UI equals the one last drawn: the buffers still hold it, and the
// commands run again over a new scene or with new texture contents.
void GlRenderer::drawRecordedUi(bool upload) {
  if (ui_.commands.empty()) return;
  glBindVertexArray(uiVao_);
  if (upload) {
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_.vertices.size() * sizeof(UiVertex)), ui_.vertices.data(),
                 GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_.indices.size() * sizeof(std::uint32_t)),
                 ui_.indices.data(), GL_DYNAMIC_DRAW);
  }
  // No box can have these values, so the first visible command sets the scissor. Remembering the
  // box saves calls while neighbours share a clip.
  GLint scissor[4] = {-1, -1, -1, -1};
  for (const UiDrawCommand& cmd : ui_.commands) {
    // Clip rectangle: top-left pixels → GL's bottom-left scissor box.
    float x0 = std::max(0.f, cmd.clip.x), y0 = std::max(0.f, cmd.clip.y);
    float x1 = std::min(static_cast<float>(frameWidth_), cmd.clip.x + cmd.clip.width);
    float y1 = std::min(static_cast<float>(frameHeight_), cmd.clip.y + cmd.clip.height);
    if (x1 <= x0 || y1 <= y0) continue;
    // Rounded outwards, so partly covered edge pixels stay: x from 10.4 to 20.2 gives 10 and a
    // width of 21 - 10 = 11. In a frame 600 high, y from 10 to 30 becomes a box at 570, 20 high.
    const GLint box[4] = {static_cast<GLint>(std::floor(x0)), static_cast<GLint>(std::floor(frameHeight_ - y1)),
                          static_cast<GLint>(std::ceil(x1) - std::floor(x0)),
                          static_cast<GLint>(std::ceil(y1) - std::floor(y0))};
    if (!std::equal(box, box + 4, scissor)) {
      glScissor(box[0], box[1], box[2], box[3]);
      std::copy(box, box + 4, scissor);
    }
    // Id 0 means untextured, and an id that is no longer known ends up white as well.
    GLuint tex = cmd.texture ? glTexture(cmd.texture) : whiteTexture_;
    bindTexture(tex ? tex : whiteTexture_);
    const bool sdf = cmd.shading == UiShading::SdfText;
    use(sdf ? uiSdfProgram_ : uiProgram_);
    if (sdf) {
      uiSdfProgram_.set("uOutlineColor", cmd.outlineColor);
      uiSdfProgram_.set("uOutlineWidth", cmd.outlineWidth);
      uiSdfProgram_.set("uSoftness", cmd.sdfSoftness);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.firstIndex) * sizeof(std::uint32_t)));
    ++stats_.drawCalls;
  }
}

// ---- read-back and thumbnails -----------------------------------------------------------------------

bool GlRenderer::holdFrame() {
  // Takes back the last frame: drew_ goes false, the next renderFrame draws whatever its checks
  // say, and readPixels makes the picture anew. Refused before a first frame and while the
  // overlays are being recorded.
  if (!frameValid_ || inOverlay_) return false;
  drew_ = false;
  held_ = true;
  redraw_ = true;
  return true;
}

// Gives the frame as packed RGBA, top row first. A picture that isn't in the frame target is drawn
// again there, and retainFrames_ then stays set, so later frames go that way too. During the
// overlays event it doesn't draw, as that would enter renderFrame a second time.
bool GlRenderer::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!frameValid_ || !scene_.fbo) return false;
  if ((!frameRetained_ || held_) && !inOverlay_) {
    // The last frame went to the window only: draw it again (the same state gives the same picture)
    // into the frame target, and keep the frames there from now on.
    retainFrames_ = true;
    redraw_ = true;
    renderFrame(frameWidth_, frameHeight_);
  }
  width = scene_.width;
  height = scene_.height;
  GLint previousDraw = 0, previousRead = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  // Asked for while this frame draws straight into the window: what it holds so far.
  GLuint source = direct_ ? 0 : scene_.fbo;
  // Samples can't be read directly, so they go to resolve_ first, unless renderFrame did that
  // already.
  if (source && scene_.samples > 0 && !resolved_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.fbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (source && scene_.samples > 0) source = resolve_.fbo;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));  // may be mid-frame
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  rgba.resize(raw.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // GL delivers the bottom row first, so the rows are copied in reverse: of three, raw row 2
  // becomes row 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(&rgba[static_cast<std::size_t>(y) * row], &raw[static_cast<std::size_t>(height - 1 - y) * row], row);
  return true;
}

// Draws `root` and its children into a texture of their own, without shadows or fog. It may be
// called during the overlays event, so framebuffer and viewport are put back at the end. A bad
// size returns 0; with nothing to draw, the caller still gets a valid id.
TextureId GlRenderer::renderThumbnail(GameObject& root, int width, int height, const Vec3& viewDirection) {
  if (width <= 0 || height <= 0) return 0;
  TextureId id = createTexture(width, height, TextureFormat::RGBA8, nullptr, true, false);
  if (!ok_) return id;

  // Everything under root that would draw, root itself whatever its parent's state.
  std::vector<RendererComponent*> renderers;
  // The lambda receives itself as an argument, since it can't name itself while it is being
  // defined. An inactive child takes its whole subtree out.
  auto collect = [&](auto&& self, GameObject& go) -> void {
    if (!go.activeSelf() && &go != &root) return;
    for (auto* r : go.getComponents<RendererComponent>())
      if (r->enabled() && r->hasGeometry()) renderers.push_back(r);
    for (auto& child : go.children()) self(self, *child);
  };
  collect(collect, root);
  if (renderers.empty()) {
    log::warn("renderThumbnail: '{}' has nothing to draw", root.name());
    return id;
  }
  Bounds bounds = renderers[0]->worldBounds();
  for (auto* r : renderers) bounds.encapsulate(r->worldBounds());

  current_ = nullptr;
  GLint previousFbo = 0;
  GLint previousViewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
  glGetIntegerv(GL_VIEWPORT, previousViewport);

  GLuint fbo = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture(id), 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Vec3 dir = glm::length(viewDirection) > 1e-6f ? glm::normalize(viewDirection) : Vec3(0, 0, 1);
    const float fov = 30.f;
    const float radius = std::max(0.01f, bounds.radius());
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The narrower angle decides, so the bounding sphere fits both ways: at an aspect of 0.5 the
    // 30 degrees become 15, or 7.5 to each side.
    const float halfFov = std::min(fov, fov * aspect) * 0.5f * Mathf::Deg2Rad;
    // A sphere touches the edge of the view at radius / sin(half angle). For radius 1 in a square
    // picture that is 1 / sin(15°) = 3.86, or 3.94 with the margin, and the clip planes then lie
    // at about 2.44 and 5.44.
    const float distance = radius / std::sin(halfFov) * 1.02f;
    ViewParams view;
    view.position = bounds.center - dir * distance;
    view.forward = dir;
    view.view = viewLookingAlong(view.position, dir);
    // Flipped vertically so that the texture's first row is the picture's top, as UI textures are.
    view.projection = glm::scale(Mat4(1.f), Vec3(1, -1, 1)) *
                      glm::perspective(fov * Mathf::Deg2Rad, aspect, std::max(0.01f, distance - radius * 1.5f),
                                       distance + radius * 1.5f);
    // Looked up here as well, since a thumbnail may be asked for outside a frame, when these
    // pointers may be out of date.
    sun_ = Light::sun();
    look_ = &RenderSettings::current();
    FrameState fs;
    fs.shadowOn = false;
    fs.fogOn = false;
    // The flipped projection reverses the winding; setFrontFace reads this to turn the front faces
    // around.
    fs.flipY = true;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);
    boundTexture_ = 0;
    renderView(view, fs, false, renderers);
    glFrontFace(GL_CW);
  } else {
    log::error("renderThumbnail: framebuffer incomplete");
  }
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
  glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
  // Mipmaps keep small icons smooth.
  glBindTexture(GL_TEXTURE_2D, glTexture(id));
  glGenerateMipmap(GL_TEXTURE_2D);
  // Set after the levels exist, as createTexture made the texture with just one and a plain linear
  // filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  boundTexture_ = 0;
  if (inOverlay_) beginOverlayState(overlayFbo_);  // asked for while the UI draws: give it its state back
  return id;
}

}  // namespace engine
