#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
  if (sampleRate_ <= 0) {
    log::error("AudioClip '{}': sample rate {} is invalid, using {}", name_, sampleRate_, kDefaultSampleRate);
    sampleRate_ = kDefaultSampleRate;
  }
}

AudioClip::~AudioClip() {
  // The device copy must go with the clip, or a later clip at the same address would reuse it.
  AudioSystem::releaseClipEverywhere(this);
}

float AudioClip::length() const { return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_); }

std::vector<std::int16_t> AudioClip::toPcm16() const {
  std::vector<std::int16_t> out(samples_.size());
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    float s = std::clamp(samples_[i], -1.f, 1.f);
    out[i] = static_cast<std::int16_t>(std::lround(s * 32767.f));
  }
  return out;
}

}  // namespace engine
