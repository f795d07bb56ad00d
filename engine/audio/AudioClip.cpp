/*
 * Keeps mono float samples and converts them to 16-bit PCM for the device. The samples arrive
 * either at construction or through a future; sampleCount(), length() and toPcm16() reach them
 * through samples(), so each of these can block until the future is done. ready() asks without
 * waiting.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
  checkRate();
}

AudioClip::AudioClip(std::string name, std::shared_future<std::vector<float>> pending, int sampleRate)
    : name_(std::move(name)), pending_(std::move(pending)), sampleRate_(sampleRate) {
  checkRate();
}

void AudioClip::checkRate() {
  if (sampleRate_ <= 0) {
    log::error("AudioClip '{}': sample rate {} is invalid, using {}", name_, sampleRate_, kDefaultSampleRate);
    sampleRate_ = kDefaultSampleRate;
  }
}

const std::vector<float>& AudioClip::samples() const {
  if (pending_.valid()) {
    try {
      samples_ = pending_.get();
    } catch (const std::exception& e) {
      log::error("AudioClip '{}': its samples could not be made ({}); the clip is silent", name_, e.what());
    }
    // Dropped after a failure too, so the error is logged once and later calls return the empty
    // vector.
    pending_ = {};
  }
  return samples_;
}

bool AudioClip::ready() const {
  return !pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

AudioClip::~AudioClip() {
  // The device copy must go with the clip, or a later clip at the same address would reuse it.
  AudioSystem::releaseClipEverywhere(this);
}

// checkRate() has made the divisor positive: 22050 samples at 44100 Hz give 0.5 s.
float AudioClip::length() const { return static_cast<float>(sampleCount()) / static_cast<float>(sampleRate_); }

std::vector<std::int16_t> AudioClip::toPcm16() const {
  const std::vector<float>& in = samples();
  std::vector<std::int16_t> out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    float s = std::clamp(in[i], -1.f, 1.f);
    // The scale is symmetric: -1 gives -32767, and an input of 1.5, clamped above, gives 32767.
    out[i] = static_cast<std::int16_t>(std::lround(s * 32767.f));
  }
  return out;
}

}  // namespace engine
