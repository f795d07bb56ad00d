#include "engine/ui/UiTexture.h"

namespace engine {

namespace {
Renderer* g_renderer = nullptr;
std::uint64_t g_epoch = 1;
}  // namespace

UiTexture::UiTexture(int width, int height, TextureFormat format, std::vector<std::uint8_t> pixels, bool linearFilter)
    : width_(width), height_(height), format_(format), pixels_(std::move(pixels)), linear_(linearFilter) {}

UiTexture::~UiTexture() {
  if (!external_ && id_ && g_renderer && epoch_ == g_epoch) g_renderer->destroyTexture(id_);
}

std::shared_ptr<UiTexture> UiTexture::create(int width, int height, TextureFormat format,
                                             std::vector<std::uint8_t> pixels, bool linearFilter) {
  return std::make_shared<UiTexture>(width, height, format, std::move(pixels), linearFilter);
}

std::shared_ptr<UiTexture> UiTexture::wrap(TextureId id, int width, int height) {
  auto t = std::make_shared<UiTexture>(width, height, TextureFormat::RGBA8, std::vector<std::uint8_t>{});
  t->external_ = true;
  t->id_ = id;
  t->epoch_ = g_epoch;
  t->dirty_ = false;
  return t;
}

TextureId UiTexture::resolve() {
  if (!g_renderer) return 0;
  if (external_) return epoch_ == g_epoch ? id_ : 0;
  if (epoch_ != g_epoch) {
    id_ = 0;  // uploaded to a renderer that is gone
    dirty_ = true;
  }
  if (!dirty_ && id_) return id_;
  std::size_t bpp = format_ == TextureFormat::RGBA8 ? 4 : 1;
  if (width_ <= 0 || height_ <= 0 || pixels_.size() < bpp * width_ * height_) return 0;
  if (id_)
    g_renderer->updateTexture(id_, width_, height_, pixels_.data());
  else
    id_ = g_renderer->createTexture(width_, height_, format_, pixels_.data(), linear_, false);
  epoch_ = g_epoch;
  dirty_ = false;
  return id_;
}

void UiTexture::setRenderer(Renderer* renderer) {
  if (renderer == g_renderer) return;
  g_renderer = renderer;
  ++g_epoch;
}

Renderer* UiTexture::renderer() { return g_renderer; }

Sprite Sprite::of(std::shared_ptr<UiTexture> texture, Vec4 border) {
  Sprite s;
  if (texture) s.size = {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  s.texture = std::move(texture);
  s.border = border;
  return s;
}

}  // namespace engine
