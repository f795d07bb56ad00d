/*
 * Measures sample vectors for the audio tests: the level of a frequency, the strongest frequency,
 * loudness, and the jumps between neighbouring samples. The two frequency functions window the
 * samples once and then probe that copy one frequency at a time, with the window's sum passed
 * along to turn each result into an amplitude. The others work on the samples directly. Nothing is
 * kept between calls, and empty input reads 0 in the level, loudness and step functions.
 */
#include "audio_test_util.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audiotest {

namespace {

// Hann-windowed copy (against leakage from neighbouring partials) and the window's sum.
std::vector<double> windowed(const std::vector<float>& s, double& sum) {
  std::vector<double> w(s.size());
  sum = 0;
  const double n = static_cast<double>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double win = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
    w[i] = s[i] * win;
    sum += win;
  }
  return w;
}

// Goertzel: the DFT magnitude at one frequency without a sine per sample.
double magnitude(const std::vector<double>& x, double windowSum, int rate, double hz) {
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  // Half of a real sine's amplitude lies at the positive frequency, scaled by the window's sum,
  // hence 2 / windowSum. Rounding can push power slightly below 0, which would make sqrt return
  // NaN.
  return 2.0 * std::sqrt(std::max(power, 0.0)) / std::max(windowSum, 1e-9);
}

}  // namespace

float toneLevel(const std::vector<float>& s, int rate, float hz) {
  double sum = 0;
  const auto x = windowed(s, sum);
  return static_cast<float>(magnitude(x, sum, rate, hz));
}

float dominantFrequency(const std::vector<float>& s, int rate, float lo, float hi) {
  double sum = 0;
  const auto x = windowed(s, sum);
  double best = lo, bestLevel = -1;
  for (double f = lo; f <= hi; f += 5.0)
    if (double l = magnitude(x, sum, rate, f); l > bestLevel) bestLevel = l, best = f;
  // Fixed before the loop because `best` changes inside it. The fine scan covers 5 Hz either side,
  // so the answer may lie just outside lo..hi.
  const double from = best - 5.0;
  for (double f = from; f <= from + 10.0; f += 0.5)
    if (double l = magnitude(x, sum, rate, f); l > bestLevel) bestLevel = l, best = f;
  return static_cast<float>(best);
}

float peak(const std::vector<float>& s) {
  float p = 0.f;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

float rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0.f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

std::vector<float> slice(const std::vector<float>& s, std::size_t from, std::size_t count) {
  // `from` is clamped first so the unsigned subtraction below cannot wrap: 10 samples with from 12
  // give an empty slice.
  from = std::min(from, s.size());
  count = std::min(count, s.size() - from);
  return {s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

float largestStep(const std::vector<float>& s, bool wrap) {
  float m = 0.f;
  for (std::size_t i = 1; i < s.size(); ++i) m = std::max(m, std::abs(s[i] - s[i - 1]));
  if (wrap && s.size() > 1) m = std::max(m, std::abs(s.front() - s.back()));
  return m;
}

float stepQuantile(const std::vector<float>& s, float p) {
  if (s.size() < 2) return 0.f;
  std::vector<float> steps(s.size() - 1);
  for (std::size_t i = 1; i < s.size(); ++i) steps[i - 1] = std::abs(s[i] - s[i - 1]);
  // Rounds down: with 101 steps, p = 0.5 picks index 50.
  auto k = static_cast<std::size_t>(std::clamp(p, 0.f, 1.f) * static_cast<float>(steps.size() - 1));
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k), steps.end());
  return steps[k];
}

}  // namespace audiotest
