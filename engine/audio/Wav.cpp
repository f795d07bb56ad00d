/*
 * Converts between float samples in memory and RIFF/WAVE bytes. Writing builds the whole file in a
 * string, a 44-byte header followed by 16-bit mono samples, and puts it on disk in one call.
 * Reading loads the whole file, walks its chunks, remembers what the fmt chunk says and decodes at
 * the data chunk, so fmt has to come first. The get and put helpers spell out little-endian byte
 * order and so do not depend on the host's.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

void put16(std::string& b, std::uint16_t v) {
  b.push_back(static_cast<char>(v & 0xff));
  b.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::vector<float> WavData::channel(int index) const {
  std::vector<float> out;
  // The range check also rejects every index when channels is 0, which would otherwise make the
  // stride below 0 and the loop endless.
  if (index < 0 || index >= channels) return out;
  out.reserve(frames());
  // Steps one whole frame at a time: with 2 channels, index 1 picks samples 1, 3, 5.
  for (std::size_t i = static_cast<std::size_t>(index); i < samples.size(); i += static_cast<std::size_t>(channels))
    out.push_back(samples[i]);
  return out;
}

bool writeWav(const std::string& path, const std::vector<float>& mono, int sampleRate) {
  std::string b;
  const auto dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
  b += "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36, so 100 samples (200 bytes) give 236.
  put32(b, 36 + dataBytes);
  b += "WAVEfmt ";
  put32(b, 16);
  put16(b, kFormatPcm);
  put16(b, 1);
  put32(b, static_cast<std::uint32_t>(sampleRate));
  put32(b, static_cast<std::uint32_t>(sampleRate) * 2);
  put16(b, 2);
  put16(b, 16);
  b += "data";
  put32(b, dataBytes);
  for (float s : mono) {
    // Clamping first keeps the scaled value inside 16 bits: 2.0 becomes 1.0 and then 32767, and
    // 0.5 becomes 16384.
    auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.f, 1.f) * 32767.f));
    put16(b, static_cast<std::uint16_t>(v));
  }
  std::ofstream f(path, std::ios::binary);
  if (!f || !f.write(b.data(), static_cast<std::streamsize>(b.size()))) {
    log::error("writeWav: cannot write '{}'", path);
    return false;
  }
  return true;
}

bool writeWav(const std::string& path, const AudioClip& clip) {
  return writeWav(path, clip.samples(), clip.sampleRate());
}

bool readWav(const std::string& path, WavData& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    log::error("readWav: cannot open '{}'", path);
    return false;
  }
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
    log::error("readWav: '{}' is not a WAVE file", path);
    return false;
  }
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t pos = 12;
  while (pos + 8 <= d.size()) {
    const unsigned char* c = d.data() + pos;
    std::size_t size = get32(c + 4);
    std::size_t body = pos + 8;
    if (std::memcmp(c, "fmt ", 4) == 0 && body + 16 <= d.size()) {
      format = get16(d.data() + body);
      channels = get16(d.data() + body + 2);
      rate = get32(d.data() + body + 4);
      bits = get16(d.data() + body + 14);
      // The extensible header names the real format in the first two bytes of its sub-format GUID.
      if (format == kFormatExtensible && size >= 40 && body + 26 <= d.size()) format = get16(d.data() + body + 24);
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (channels == 0 || rate == 0) break;
      if (size == 0 || body + size > d.size()) size = d.size() - body;
      const bool pcm16 = format == kFormatPcm && bits == 16;
      const bool float32 = format == kFormatFloat && bits == 32;
      if (!pcm16 && !float32) {
        log::error("readWav: '{}' has format {} with {} bits; only 16-bit PCM and 32-bit float are read", path,
                   format, bits);
        return false;
      }
      const std::size_t width = bits / 8;
      // Dividing and then multiplying by channels drops a partial last frame: 10 bytes of 16-bit
      // stereo are 5 samples, kept as 4.
      const std::size_t count = size / width / channels * channels;
      // out is first touched here, so every failure return leaves the caller's data as it was.
      out.sampleRate = static_cast<int>(rate);
      out.channels = channels;
      out.samples.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* s = d.data() + body + i * width;
        if (pcm16) {
          // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just under 1.
          out.samples[i] = static_cast<float>(static_cast<std::int16_t>(get16(s))) / 32768.f;
        } else {
          std::uint32_t u = get32(s);
          float v;
          std::memcpy(&v, &u, 4);
          out.samples[i] = v;
        }
      }
      return true;
    }
    // Chunks are padded to an even length that their size field does not count: a size of 5 moves
    // on by 8 + 5 + 1 = 14 bytes.
    pos = body + size + (size & 1);
  }
  log::error("readWav: '{}' has no readable fmt/data chunks", path);
  return false;
}

}  // namespace engine
