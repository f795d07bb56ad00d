/*
 * Gathers the visible graphics of a frame into one vertex buffer and a list of draw commands.
 * build walks the graphics in frame order, transforms their vertices and gives each a state index
 * and a depth; it then sorts by both and joins equal neighbours into commands. Vertices stay in
 * frame order, while indices are rearranged. The working lists are members so their storage can be
 * reused, but no results carry over between builds.
 */
#include "engine/ui/UiBatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Graphic.h"
#include "engine/ui/UiFrame.h"

namespace engine {

namespace {
bool sameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
// Outline and softness matter to text shading alone, and the outline colour only when the width is
// not 0, so unrelated differences do not split a batch. Floats compare exactly.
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

// Indices follow first use, which the sort in build relies on for the order within a depth.
int UiBatcher::stateIndex(const UiDrawCommand& cmd) {
  // Few distinct states per frame (textures × shadings × clips); search from the latest.
  for (std::size_t k = states_.size(); k > 0; --k)
    if (sameState(states_[k - 1], cmd)) return static_cast<int>(k - 1);
  states_.push_back(cmd);
  return static_cast<int>(states_.size() - 1);
}

// Compares item i with earlier items sharing a grid cell. A label over its button gets depth 1; a
// second button, overlapping neither, gets 0 and can join the first button's command. Overlapping
// items with different states cannot end up at the same depth, which is what lets build reorder
// equal depths by state.
int UiBatcher::assignDepth(std::size_t i) {
  Item& it = items_[i];
  const Rect& b = it.bounds;
  // Clamping files off-screen bounds under the edge cells, so they are still compared. With
  // 64-pixel cells, x from 100 to 200 covers columns 1 to 3.
  int x0 = std::clamp(static_cast<int>(std::floor(b.x / cellSize)), 0, gridW_ - 1);
  int y0 = std::clamp(static_cast<int>(std::floor(b.y / cellSize)), 0, gridH_ - 1);
  int x1 = std::clamp(static_cast<int>(std::floor((b.x + b.width) / cellSize)), 0, gridW_ - 1);
  int y1 = std::clamp(static_cast<int>(std::floor((b.y + b.height) / cellSize)), 0, gridH_ - 1);
  // Marks items already tested against i, since two large items can share many cells; the + 1
  // keeps item 0 apart from the initial stamp of 0.
  auto stamp = static_cast<std::uint32_t>(i + 1);
  int depth = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      auto& cell = cells_[static_cast<std::size_t>(y) * gridW_ + x];
      for (std::uint32_t j : cell) {
        Item& o = items_[j];
        if (o.stamp == stamp) continue;
        o.stamp = stamp;
        if (!uirect::overlaps(o.bounds, b)) continue;
        depth = std::max(depth, o.depth + (o.state == it.state ? 0 : 1));
      }
      cell.push_back(static_cast<std::uint32_t>(i));
    }
  return depth;
}

void UiBatcher::build(const UiFrame& frame, UiDrawList& out) {
  out.clear();
  stats_ = {};
  states_.clear();
  items_.clear();
  indices_.clear();
  Vec2 screen = ui_detail::screenSize();
  gridW_ = std::max(1, static_cast<int>(std::ceil(screen.x / cellSize)));
  gridH_ = std::max(1, static_cast<int>(std::ceil(screen.y / cellSize)));
  cells_.resize(static_cast<std::size_t>(gridW_) * gridH_);
  for (auto& c : cells_) c.clear();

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
      // Unclipped items get the same oversized rect, so their states can match.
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
      Item it;
      it.bounds = uirect::fromMinMax(mn, mx);
      // The hidden part must not count as overlap, or it would raise depths for nothing.
      if (item.clipped) it.bounds = uirect::intersect(it.bounds, item.clip);
      it.state = stateIndex(cmd);
      it.firstIndex = static_cast<std::uint32_t>(indices_.size());
      it.indexCount = static_cast<std::uint32_t>(mesh_.indices.size());
      for (std::uint32_t i : mesh_.indices) indices_.push_back(base + i);
      // The item must be in items_, with bounds and state set, before assignDepth reads it by
      // index.
      items_.push_back(it);
      items_.back().depth = assignDepth(items_.size() - 1);
      stats_.maxDepth = std::max(stats_.maxDepth, items_.back().depth);
    }
  }

  // Commands by depth; within a depth, states in order of first use; items keep hierarchy order.
  order_.resize(items_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  // Stable, because overlapping items of equal depth and state must keep their draw order.
  std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Item& x = items_[a];
    const Item& y = items_[b];
    return x.depth != y.depth ? x.depth < y.depth : x.state < y.state;
  });
  out.indices.reserve(indices_.size());
  // Two separate buttons with labels, 6 indices per graphic, become two commands of 12 indices,
  // starting at 0 and 12.
  for (std::size_t k = 0; k < order_.size();) {
    const Item& first = items_[order_[k]];
    UiDrawCommand cmd = states_[first.state];
    cmd.firstIndex = static_cast<std::uint32_t>(out.indices.size());
    std::size_t e = k;
    while (e < order_.size() && items_[order_[e]].depth == first.depth && items_[order_[e]].state == first.state) {
      const Item& it = items_[order_[e]];
      out.indices.insert(out.indices.end(), indices_.begin() + it.firstIndex, indices_.begin() + it.firstIndex + it.indexCount);
      ++e;
    }
    cmd.indexCount = static_cast<std::uint32_t>(out.indices.size()) - cmd.firstIndex;
    out.commands.push_back(cmd);
    k = e;
  }
  stats_.commands = static_cast<int>(out.commands.size());
  stats_.vertices = static_cast<int>(out.vertices.size());
  stats_.indices = static_cast<int>(out.indices.size());
}

}  // namespace engine
