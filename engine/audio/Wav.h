#pragma once
// Minimal RIFF/WAVE reading and writing: clips out for listening and checks, device captures in
// (16-bit PCM or 32-bit float, including the extensible header OpenAL's wave driver writes).
#include <string>
#include <vector>

namespace engine {

class AudioClip;

struct WavData {
  int sampleRate = 0;          // Hz
  int channels = 0;
  std::vector<float> samples;  // interleaved frames, -1..1
  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  std::vector<float> channel(int index) const;
};

// 16-bit mono PCM. False (logged) when the file cannot be written.
bool writeWav(const std::string& path, const AudioClip& clip);
bool writeWav(const std::string& path, const std::vector<float>& mono, int sampleRate);
// False (logged) when the file is missing or not a PCM/float WAVE. A data chunk whose size was
// never patched (a capture cut short) is read to the end of the file.
bool readWav(const std::string& path, WavData& out);

}  // namespace engine
