#pragma once
// Signal measurements shared by the audio tests.
#include <vector>

namespace audiotest {

// Frequency (Hz) of the strongest partial between lo and hi, by a DFT scan refined to ~0.5 Hz.
float dominantFrequency(const std::vector<float>& samples, int sampleRate, float lo = 50.f, float hi = 5000.f);
// Level of one frequency (DFT magnitude, normalised so a full-scale sine reads ~1).
float toneLevel(const std::vector<float>& samples, int sampleRate, float hz);
float peak(const std::vector<float>& samples);
float rms(const std::vector<float>& samples);
std::vector<float> slice(const std::vector<float>& samples, std::size_t from, std::size_t count);
// Largest step between neighbouring samples, wrapping from the last to the first when `wrap`.
float largestStep(const std::vector<float>& samples, bool wrap = false);
// The p-th quantile (0..1) of the steps between neighbouring samples.
float stepQuantile(const std::vector<float>& samples, float p);

}  // namespace audiotest
