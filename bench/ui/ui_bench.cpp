// Layout and batching of 500 widgets (a rounded button with a label each: 1000 graphics) on the
// reference 1080×1920 screen, in rows of a vertical layout of horizontal layouts.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

struct Scene500 {
  Engine engine;
  UiFrame frame;
  UiBatcher batcher;
  UiDrawList list;

  Scene500() {
    Screen::set(1080, 1920);
    Canvas* canvas = ui::createCanvas("Canvas");
    RectTransform* root = RectTransform::of(canvas->gameObject());
    RectTransform* column = ui::createRect(*root, "column");
    column->stretchToParent(20);
    auto* v = column->gameObject().addComponent<VerticalLayoutGroup>();
    v->spacing = 4;
    for (int r = 0; r < 50; ++r) {
      RectTransform* row = ui::createRect(*column, "row");
      auto* h = row->gameObject().addComponent<HorizontalLayoutGroup>();
      h->spacing = 4;
      for (int c = 0; c < 10; ++c) {
        Button* b = ui::createButton(*row, "item", "Item " + std::to_string(r * 10 + c), Color::hex(0x3A86FF),
                                     Colors::white, 18.f);
        (void)b;
      }
    }
    frame.build();
    batcher.build(frame, list);  // warms the glyph atlas
  }
};

Scene500& scene() {
  static Scene500 s;
  return s;
}

void BM_Ui500_Layout(benchmark::State& state) {
  Scene500& s = scene();
  for (auto _ : state) {
    s.frame.build();
    benchmark::DoNotOptimize(s.frame.itemCount());
  }
  state.counters["graphics"] = static_cast<double>(s.frame.itemCount());
}
BENCHMARK(BM_Ui500_Layout)->Unit(benchmark::kMicrosecond);

void BM_Ui500_Batch(benchmark::State& state) {
  Scene500& s = scene();
  s.frame.build();
  for (auto _ : state) {
    s.batcher.build(s.frame, s.list);
    benchmark::DoNotOptimize(s.list.vertices.data());
  }
  state.counters["commands"] = static_cast<double>(s.list.commands.size());
  state.counters["vertices"] = static_cast<double>(s.list.vertices.size());
}
BENCHMARK(BM_Ui500_Batch)->Unit(benchmark::kMicrosecond);

// What the UI costs per frame: the input phase lays out for hit testing, the overlay lays out and batches.
void BM_Ui500_Frame(benchmark::State& state) {
  Scene500& s = scene();
  for (auto _ : state) {
    s.frame.build();
    benchmark::DoNotOptimize(s.frame.raycastTop({540.f, 960.f}));
    s.frame.build();
    s.batcher.build(s.frame, s.list);
    benchmark::DoNotOptimize(s.list.vertices.data());
  }
  state.counters["commands"] = static_cast<double>(s.list.commands.size());
}
BENCHMARK(BM_Ui500_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
