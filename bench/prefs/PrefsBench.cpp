// Key-value store costs: reads come from memory (goal < 0.2 us each); a burst of 10 000 writes and
// the one flush that commits them (goal < 50 ms, fsync included). The file lives in the system temp
// directory, or in $PREFS_BENCH_DIR to measure another disk.
#include "engine/platform/PrefsStore.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;

constexpr int kKeys = 1000;      // about what a game with upgrades and cosmetics stores
constexpr int kReads = 100000;   // per benchmark iteration
constexpr int kWrites = 10000;   // per benchmark iteration, then one flush

struct BenchFile {
  fs::path dir;
  fs::path file;
  BenchFile() {
    const char* env = std::getenv("PREFS_BENCH_DIR");
    dir = fs::path(env ? env : fs::temp_directory_path().string()) / ("prefs-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    file = dir / "prefs.db";
  }
  ~BenchFile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

std::vector<std::string> keys(const char* prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

void perOp(benchmark::State& state, int opsPerIteration) {
  state.SetItemsProcessed(state.iterations() * opsPerIteration);
  state.counters["per_op"] = benchmark::Counter(
      opsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PrefsRead100k(benchmark::State& state) {
  BenchFile bf;
  PrefsStore store;
  store.open(bf.file);
  const auto ints = keys("upgrade.level.", kKeys);
  for (int i = 0; i < kKeys; ++i) store.setInt(ints[i], i);
  store.save();
  for (auto _ : state) {
    long sum = 0;
    for (int i = 0; i < kReads; ++i) sum += store.getInt(ints[static_cast<std::size_t>(i % kKeys)]);
    benchmark::DoNotOptimize(sum);
  }
  perOp(state, kReads);
}
BENCHMARK(BM_PrefsRead100k)->Unit(benchmark::kMillisecond);

void BM_PrefsReadString100k(benchmark::State& state) {
  BenchFile bf;
  PrefsStore store;
  store.open(bf.file);
  const auto names = keys("vehicle.name.", kKeys);
  for (int i = 0; i < kKeys; ++i) store.setString(names[i], "buggy-" + std::to_string(i));
  store.save();
  for (auto _ : state) {
    std::size_t total = 0;
    for (int i = 0; i < kReads; ++i) total += store.getString(names[static_cast<std::size_t>(i % kKeys)]).size();
    benchmark::DoNotOptimize(total);
  }
  perOp(state, kReads);
}
BENCHMARK(BM_PrefsReadString100k)->Unit(benchmark::kMillisecond);

// 10 000 changes of mixed types (a third each), every one a new value, then a single flush.
void BM_PrefsWrite10kThenFlush(benchmark::State& state) {
  BenchFile bf;
  PrefsStore store;
  store.open(bf.file);
  const auto k = keys("stat.", kWrites);
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (int i = 0; i < kWrites; ++i) {
      switch (i % 3) {
        case 0: store.setInt(k[i], i + round); break;
        case 1: store.setFloat(k[i], static_cast<float>(i) * 0.5f + static_cast<float>(round)); break;
        default: store.setString(k[i], "value-" + std::to_string(round)); break;
      }
    }
    if (!store.save()) state.SkipWithError("flush failed");
  }
  perOp(state, kWrites);
}
BENCHMARK(BM_PrefsWrite10kThenFlush)->Unit(benchmark::kMillisecond);

// The same burst into an empty table: every write is an insert.
void BM_PrefsInsert10kThenFlush(benchmark::State& state) {
  BenchFile bf;
  PrefsStore store;
  store.open(bf.file);
  const auto k = keys("stat.", kWrites);
  for (auto _ : state) {
    state.PauseTiming();
    store.deleteAll();
    store.save();
    state.ResumeTiming();
    for (int i = 0; i < kWrites; ++i) store.setInt(k[i], i);
    if (!store.save()) state.SkipWithError("flush failed");
  }
  perOp(state, kWrites);
}
BENCHMARK(BM_PrefsInsert10kThenFlush)->Unit(benchmark::kMillisecond);

}  // namespace
