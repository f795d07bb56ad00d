#pragma once
// A mono sound held in memory as float samples. The audio system uploads it to the device (as
// 16-bit PCM) the first time a source plays it.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  static constexpr int kDefaultSampleRate = 44100;  // Hz

  AudioClip(std::string name, std::vector<float> samples, int sampleRate = kDefaultSampleRate);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const { return samples_; }  // mono, nominally -1..1
  int sampleRate() const { return sampleRate_; }                  // Hz
  int channels() const { return 1; }
  std::size_t sampleCount() const { return samples_.size(); }
  float length() const;  // s

  // Samples clamped to -1..1 and scaled to 16-bit signed PCM.
  std::vector<std::int16_t> toPcm16() const;

 private:
  std::string name_;
  std::vector<float> samples_;
  int sampleRate_;
};

}  // namespace engine
