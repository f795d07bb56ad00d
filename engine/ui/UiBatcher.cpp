#include "engine/ui/UiBatcher.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/UiFrame.h"

namespace engine {

namespace {
bool sameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
bool sameState(const UiDrawCommand& a, const UiDrawCommand& b) {
  if (a.texture != b.texture || a.shading != b.shading || !sameRect(a.clip, b.clip)) return false;
  if (a.shading != UiShading::SdfText) return true;
  return a.outlineWidth == b.outlineWidth && a.sdfSoftness == b.sdfSoftness &&
         (a.outlineWidth == 0.f || a.outlineColor == b.outlineColor);
}
Color multiply(const Color& a, const Color& b, float alpha) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a * alpha};
}
}  // namespace

void UiBatcher::build(const UiFrame& frame, UiDrawList& out) {
  out.clear();
  stats_ = {};
  used_ = 0;
  for (const UiCanvasSlot& slot : frame.slots()) {
    for (const UiDrawItem& item : slot.items) {
      Graphic& g = *item.graphic;
      float alpha = item.alpha * g.color.a * g.tint.a;
      if (alpha <= 0.f || (item.clipped && !uirect::overlaps(item.screenBounds, item.clip))) {
        ++stats_.culled;
        continue;
      }
      mesh_.clear();
      g.populate(mesh_);
      if (mesh_.indices.empty()) continue;
      ++stats_.graphics;

      UiDrawState st = g.drawState();
      UiDrawCommand cmd;
      cmd.texture = st.texture ? st.texture->resolve() : 0;
      cmd.shading = st.shading;
      cmd.clip = item.clipped ? item.clip : Rect{0, 0, 1e9f, 1e9f};
      cmd.outlineColor = st.outlineColor;
      // The shader takes the outline colour as it is; fade it with the text.
      if (st.shading == UiShading::SdfText) cmd.outlineColor.a *= alpha;
      cmd.outlineWidth = st.outlineWidth;
      cmd.sdfSoftness = st.softness;

      // Vertices to screen space, tinted and faded.
      auto base = static_cast<std::uint32_t>(out.vertices.size());
      Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
      for (const UiVertex& v : mesh_.vertices) {
        Vec2 p = item.toScreen.apply(v.position);
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
        out.vertices.push_back({p, v.uv, multiply(v.color, g.tint, item.alpha)});
      }
      Rect bounds = uirect::fromMinMax(mn, mx);
      if (item.clipped) bounds = uirect::intersect(bounds, item.clip);

      // Join the latest batch with this state unless something drawn after it overlaps us.
      std::size_t target = used_;
      for (std::size_t k = used_, steps = 0; k > 0 && steps < static_cast<std::size_t>(lookback); --k, ++steps) {
        Batch& b = batches_[k - 1];
        if (sameState(b.command, cmd)) {
          target = k - 1;
          break;
        }
        if (uirect::overlaps(b.bounds, bounds)) break;
      }
      if (target == used_) {
        if (used_ == batches_.size()) batches_.emplace_back();
        Batch& b = batches_[used_++];
        b.command = cmd;
        b.bounds = bounds;
        b.indices.clear();
      } else {
        batches_[target].bounds = uirect::unite(batches_[target].bounds, bounds);
      }
      auto& idx = batches_[target].indices;
      for (std::uint32_t i : mesh_.indices) idx.push_back(base + i);
    }
  }
  for (std::size_t k = 0; k < used_; ++k) {
    Batch& b = batches_[k];
    b.command.firstIndex = static_cast<std::uint32_t>(out.indices.size());
    b.command.indexCount = static_cast<std::uint32_t>(b.indices.size());
    out.indices.insert(out.indices.end(), b.indices.begin(), b.indices.end());
    out.commands.push_back(b.command);
  }
  stats_.commands = static_cast<int>(out.commands.size());
  stats_.vertices = static_cast<int>(out.vertices.size());
  stats_.indices = static_cast<int>(out.indices.size());
}

}  // namespace engine
