/*
 * Has a renderer draw a scene object to a texture and wraps it as a sprite. The UI's renderer is
 * preferred over the current render system's; with no usable renderer, size or texture, the car
 * icon is returned.
 */
#include "engine/ui/Thumbnails.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Icons.h"

namespace engine {

Sprite Thumbnails::placeholder() { return Icons::get(IconKind::Car); }

Sprite Thumbnails::of(GameObject& root, int width, int height, Vec3 viewDirection) {
  Renderer* r = UiTexture::renderer();
  if (!r && RenderSystem::current()) r = &RenderSystem::current()->renderer();
  if (!r || r->isNull() || width <= 0 || height <= 0) return placeholder();
  TextureId id = r->renderThumbnail(root, width, height, viewDirection);
  if (!id) return placeholder();
  Sprite s = Sprite::of(UiTexture::wrap(id, width, height));
  return s;
}

}  // namespace engine
