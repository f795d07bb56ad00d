#pragma once
// A mono sound held in memory as float samples. The audio system uploads it to the device (as
// 16-bit PCM) the first time a source plays it. A clip may be made before its samples exist (they
// render on another thread during start-up); the first look at them waits for them.
#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  static constexpr int kDefaultSampleRate = 44100;  // Hz

  AudioClip(std::string name, std::vector<float> samples, int sampleRate = kDefaultSampleRate);
  // Samples still being made; an exception from `pending` leaves the clip empty, logged.
  AudioClip(std::string name, std::shared_future<std::vector<float>> pending, int sampleRate = kDefaultSampleRate);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const;  // mono, nominally -1..1; main thread
  int sampleRate() const { return sampleRate_; }  // Hz
  int channels() const { return 1; }
  std::size_t sampleCount() const { return samples().size(); }
  bool ready() const;  // the samples exist (never waits)
  float length() const;  // s

  // Samples clamped to -1..1 and scaled to 16-bit signed PCM.
  std::vector<std::int16_t> toPcm16() const;

 private:
  void checkRate();

  std::string name_;
  mutable std::vector<float> samples_;
  mutable std::shared_future<std::vector<float>> pending_;  // valid until the samples are taken
  int sampleRate_;
};

}  // namespace engine
