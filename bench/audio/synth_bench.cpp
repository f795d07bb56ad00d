// Start-up cost of the game's audio: rendering every sound effect and the music loop.
#include <benchmark/benchmark.h>

#include "content/audio/GameMusic.h"
#include "content/audio/SoundRecipes.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace {

// The whole start-up job as the game runs it (render + register).
void BM_RegisterGameSounds(benchmark::State& state) {
  engine::log::init(engine::log::Level::Warn);
  for (auto _ : state) {
    int n = content::registerGameSounds();
    benchmark::DoNotOptimize(n);
  }
  engine::Resources::clear();
}
BENCHMARK(BM_RegisterGameSounds)->Unit(benchmark::kMillisecond);

void BM_SoundEffects(benchmark::State& state) {
  const auto recipes = content::gameSoundRecipes();
  double seconds = 0;
  for (auto _ : state) {
    seconds = 0;
    for (const auto& r : recipes) {
      auto samples = content::renderGameSoundSamples(r);
      seconds += static_cast<double>(samples.size()) / r.sampleRate;
      benchmark::DoNotOptimize(samples.data());
    }
  }
  state.counters["audio_s"] = seconds;
}
BENCHMARK(BM_SoundEffects)->Unit(benchmark::kMillisecond);

void BM_MusicLoop(benchmark::State& state) {
  for (auto _ : state) {
    auto samples = content::renderGameMusic();
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["audio_s"] = content::gameMusicLength();
}
BENCHMARK(BM_MusicLoop)->Unit(benchmark::kMillisecond);

}  // namespace
