#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
constexpr std::size_t kControlBlock = 32;  // samples between updates of pitch and filter
constexpr float kFadeIn = 0.0015f;         // s, against a click at the start of one-shots
constexpr float kFadeOut = 0.004f;         // s, against a click at the end

// Anti-aliasing correction at a waveform's discontinuity (polynomial band-limited step).
inline float polyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.f;
  }
  if (t > 1.f - dt) {
    t = (t - 1.f) / dt;
    return t * t + t + t + 1.f;
  }
  return 0.f;
}

// sin(2 pi p) for p in [0, 1): folded to a quarter wave and a 9th-order odd polynomial (error
// below 4e-6, far under 16-bit resolution) at a fraction of std::sin's cost.
inline float sin2pi(float p) {
  float x = p < 0.5f ? p : p - 1.f;  // -0.5 .. 0.5
  if (x > 0.25f) x = 0.5f - x;
  else if (x < -0.25f) x = -0.5f - x;
  const float t = kTwoPi * x;
  const float t2 = t * t;
  return t * (1.f + t2 * (-1.f / 6.f + t2 * (1.f / 120.f + t2 * (-1.f / 5040.f + t2 * (1.f / 362880.f)))));
}

inline float shaped(float x) {  // 0..1 -> 0..1, fast at first
  const float r = 1.f - x;
  return 1.f - r * r * r;
}

struct Rng {
  std::uint32_t s;
  explicit Rng(std::uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
  float next() {  // -1..1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s) * (2.f / 4294967295.f) - 1.f;
  }
};

// y += k (x - y), with k matched to the cutoff.
struct OnePole {
  float k = 1.f, y = 0.f;
  void set(float cutoff, float sampleRate) {
    k = 1.f - std::exp(-kTwoPi * std::clamp(cutoff, 10.f, 0.45f * sampleRate) / sampleRate);
  }
  float process(float x) {
    y += k * (x - y);
    return y;
  }
};

struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float z1 = 0, z2 = 0;
  void set(FilterType type, float cutoff, float q, float sampleRate) {
    const float fc = std::clamp(cutoff, 10.f, 0.45f * sampleRate);
    const float turns = fc / sampleRate;  // w0 / 2 pi, below 0.45
    const float c = sin2pi(turns + 0.25f), s = sin2pi(turns);
    const float alpha = s / (2.f * std::max(q, 0.05f));
    const float a0 = 1.f + alpha;
    switch (type) {
      case FilterType::LowPass:
        b0 = (1.f - c) * 0.5f;
        b1 = 1.f - c;
        b2 = b0;
        break;
      case FilterType::HighPass:
        b0 = (1.f + c) * 0.5f;
        b1 = -(1.f + c);
        b2 = b0;
        break;
      case FilterType::BandPass:
        b0 = alpha;
        b1 = 0.f;
        b2 = -alpha;
        break;
      case FilterType::OnePoleLowPass:
      case FilterType::None:
        b0 = a0;
        b1 = b2 = 0.f;
        break;
    }
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 = -2.f * c / a0;
    a2 = (1.f - alpha) / a0;
  }
  float process(float x) {
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

}  // namespace

float midiToHz(float note) { return 440.f * std::exp2((note - 69.f) / 12.f); }

float dbToGain(float db) { return std::pow(10.f, db / 20.f); }

float envelopeLevel(const Envelope& env, float t, float duration) {
  if (t < 0.f || t >= duration) return 0.f;
  const float sustain = std::clamp(env.sustain, 0.f, 1.f);
  auto held = [&](float u) {  // attack, decay, sustain
    if (u < env.attack) return u / env.attack;
    const float d = u - std::max(env.attack, 0.f);
    if (d < env.decay) return 1.f - (1.f - sustain) * shaped(d / env.decay);
    return sustain;
  };
  const float release = std::clamp(env.release, 0.f, duration);
  const float releaseStart = duration - release;
  if (t < releaseStart) return held(t);
  return held(releaseStart) * (1.f - shaped((t - releaseStart) / release));
}

void renderLayer(const Layer& layer, int sampleRate, std::vector<float>& out, bool wrap) {
  if (out.empty() || layer.duration <= 0.f || layer.gain == 0.f) return;
  const float sr = static_cast<float>(sampleRate);
  const std::size_t n = static_cast<std::size_t>(std::lround(layer.duration * sr));
  const std::size_t at = static_cast<std::size_t>(std::lround(std::max(layer.start, 0.f) * sr));
  const std::size_t size = out.size();
  if (!wrap && at >= size) return;
  const std::size_t count = wrap ? n : std::min(n, size - at);

  const Oscillator& o = layer.osc;
  const int voices = std::clamp(o.voices, 1, 8);
  float phase[8];
  float detune[8];
  for (int v = 0; v < voices; ++v) {
    phase[v] = std::fmod(0.37f * static_cast<float>(v), 1.f);  // spread starts so voices do not sum in phase
    const float spread = voices > 1 ? static_cast<float>(v) / static_cast<float>(voices - 1) - 0.5f : 0.f;
    detune[v] = std::exp2(o.detune * spread / 1200.f);
  }
  const float voiceNorm = 1.f / std::sqrt(static_cast<float>(voices));
  const float f0 = std::max(o.frequency, 0.f);
  const float f1 = o.endFrequency > 0.f ? o.endFrequency : f0;
  const float sweepTime = o.sweepTime > 0.f ? o.sweepTime : layer.duration;
  const bool expSweep = o.exponentialSweep && f0 > 0.f && f1 > 0.f;
  const float pw = std::clamp(o.pulseWidth, 0.05f, 0.95f);
  Rng rng(o.seed);
  float held = rng.next();

  const bool onePole = layer.filter.type == FilterType::OnePoleLowPass;
  const bool filtered = layer.filter.type != FilterType::None && !onePole;
  OnePole smooth;
  const float c0 = std::max(layer.filter.cutoff, 10.f);
  const float c1 = layer.filter.endCutoff > 0.f ? layer.filter.endCutoff : c0;
  Biquad biquad;

  const float drive = std::clamp(layer.drive, 0.f, 1.f);
  const float driveK = 1.f + 24.f * drive;
  const float driveNorm = 1.f / std::tanh(driveK);
  const float tremoloInc = layer.tremoloRate / sr;
  const float tremoloDepth = std::clamp(layer.tremoloDepth, 0.f, 1.f);
  float tremoloPhase = 0.f;

  // Control values advance by a constant ratio per block, not by pow() each time.
  const float blockSeconds = static_cast<float>(kControlBlock) / sr;
  const float sweepStep = expSweep ? std::pow(f1 / f0, blockSeconds / sweepTime) : (f1 - f0) * blockSeconds / sweepTime;
  const std::size_t sweepBlocks = static_cast<std::size_t>(std::ceil(sweepTime / blockSeconds));
  const float cutoffStep = std::pow(c1 / c0, blockSeconds / layer.duration);
  std::vector<float> arpeggioRatio(o.arpeggio.size());
  for (std::size_t i = 0; i < o.arpeggio.size(); ++i) arpeggioRatio[i] = std::exp2(o.arpeggio[i] / 12.f);
  const bool vibrato = o.vibratoDepth != 0.f && o.vibratoRate > 0.f;
  const float vibratoDepth = o.vibratoDepth / 1200.f * std::numbers::ln2_v<float>;  // natural-log units
  const float vibratoInc = o.vibratoRate * blockSeconds;
  float vibratoPhase = 0.f;
  float sweptFrequency = f0;
  float cutoff = c0;

  std::size_t j = wrap ? at % size : at;  // where the next sample goes
  float levelStart = envelopeLevel(layer.env, 0.f, layer.duration) * layer.gain;
  for (std::size_t b = 0, blockIndex = 0; b < count; b += kControlBlock, ++blockIndex) {
    const float t = static_cast<float>(b) / sr;
    float f = sweptFrequency;
    if (blockIndex < sweepBlocks) {
      sweptFrequency = expSweep ? sweptFrequency * sweepStep : sweptFrequency + sweepStep;
      if (blockIndex + 1 == sweepBlocks) sweptFrequency = f1;
    }
    if (!arpeggioRatio.empty() && o.arpeggioStep > 0.f)
      f *= arpeggioRatio[std::min(static_cast<std::size_t>(t / o.arpeggioStep), arpeggioRatio.size() - 1)];
    if (vibrato) {
      const float x = vibratoDepth * sin2pi(vibratoPhase);  // |x| < 0.06 for a semitone: e^x by its series
      f *= 1.f + x * (1.f + x * (0.5f + x * (1.f / 6.f)));
      vibratoPhase += vibratoInc;
      vibratoPhase -= std::floor(vibratoPhase);
    }
    const float inc = f / sr;
    if ((filtered || onePole) && (blockIndex == 0 || c0 != c1)) {
      if (onePole)
        smooth.set(cutoff, sr);
      else
        biquad.set(layer.filter.type, cutoff, layer.filter.q, sr);
      cutoff *= cutoffStep;
    }
    const std::size_t end = std::min(b + kControlBlock, count);
    // The envelope is interpolated linearly across the block (0.7 ms), exact at its ends.
    const float levelEnd = end == n ? 0.f : envelopeLevel(layer.env, static_cast<float>(end) / sr, layer.duration) * layer.gain;
    const float levelStep = (levelEnd - levelStart) / static_cast<float>(end - b);
    float level = levelStart;
    levelStart = levelEnd;
    const std::size_t len = end - b;
    float block[kControlBlock] = {};
    for (int v = 0; v < voices; ++v) {
      const float dt = std::min(inc * detune[v], 0.5f);
      float p = phase[v];
      auto advance = [&] {
        p += dt;
        if (p >= 1.f) p -= 1.f;
      };
      switch (o.wave) {
        case Waveform::Sine:
          for (std::size_t k = 0; k < len; ++k, advance()) block[k] += sin2pi(p);
          break;
        case Waveform::Saw:
          for (std::size_t k = 0; k < len; ++k, advance()) block[k] += 2.f * p - 1.f - polyBlep(p, dt);
          break;
        case Waveform::Square:
          for (std::size_t k = 0; k < len; ++k, advance()) {
            float p2 = p + 1.f - pw;
            if (p2 >= 1.f) p2 -= 1.f;
            block[k] += (p < pw ? 1.f : -1.f) + polyBlep(p, dt) - polyBlep(p2, dt);
          }
          break;
        case Waveform::Triangle:
          for (std::size_t k = 0; k < len; ++k, advance()) block[k] += 1.f - 4.f * std::abs(p - 0.5f);
          break;
        case Waveform::Noise:
          if (f0 <= 0.f || inc >= 1.f) {
            for (std::size_t k = 0; k < len; ++k) block[k] += rng.next();
          } else {
            for (std::size_t k = 0; k < len; ++k, advance()) {
              if (p + dt >= 1.f) held = rng.next();
              block[k] += held;
            }
          }
          break;
      }
      phase[v] = p;
    }
    for (std::size_t k = 0; k < len; ++k) {
      float s = block[k] * voiceNorm;
      if (drive > 0.f) s = std::tanh(driveK * s) * driveNorm;
      if (filtered) s = biquad.process(s);
      if (onePole) s = smooth.process(s);
      float gain = level;
      level += levelStep;
      if (tremoloDepth > 0.f) {
        gain *= 1.f - tremoloDepth * (0.5f + 0.5f * sin2pi(tremoloPhase));
        tremoloPhase += tremoloInc;
        if (tremoloPhase >= 1.f) tremoloPhase -= 1.f;
      }
      out[j] += s * gain;
      if (++j == size) j = 0;  // only reached past the end when wrapping
    }
  }
}

void normalizePeak(std::vector<float>& samples, float peakDb) {
  float peak = 0.f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  if (peak <= 1e-9f) return;
  const float scale = dbToGain(peakDb) / peak;
  for (float& s : samples) s *= scale;
}

std::vector<float> renderSamples(const SoundRecipe& recipe) {
  if (recipe.layers.empty()) {
    log::error("synth: recipe '{}' has no layers", recipe.name);
    return {};
  }
  const int rate = recipe.sampleRate > 0 ? recipe.sampleRate : AudioClip::kDefaultSampleRate;
  const float sr = static_cast<float>(rate);
  float end = 0.f;
  for (const Layer& l : recipe.layers) end = std::max(end, l.start + l.duration);

  if (recipe.loop) {
    const float length = recipe.loopLength > 0.f ? recipe.loopLength : end;
    if (length <= 0.f) {
      log::error("synth: loop '{}' has no length", recipe.name);
      return {};
    }
    const float fade = std::clamp(recipe.loopCrossfade, 0.f, length * 0.5f);
    const auto loopN = static_cast<std::size_t>(std::lround(length * sr));
    const auto fadeN = static_cast<std::size_t>(std::lround(fade * sr));
    std::vector<float> buf(loopN + fadeN, 0.f);
    for (Layer l : recipe.layers) {
      if (l.duration <= 0.f) l.duration = length + fade - l.start;
      renderLayer(l, rate, buf);
    }
    // The rendered tail (just past the loop point) continues the last samples, so fading it over
    // the head makes sample 0 follow the last sample without a step.
    for (std::size_t i = 0; i < fadeN; ++i) {
      const float w = (static_cast<float>(i) + 0.5f) / static_cast<float>(fadeN);
      buf[i] = buf[i] * w + buf[loopN + i] * (1.f - w);
    }
    buf.resize(loopN);
    normalizePeak(buf, recipe.peakDb);
    return buf;
  }

  if (end <= 0.f) {
    log::error("synth: recipe '{}' has no duration", recipe.name);
    return {};
  }
  std::vector<float> buf(static_cast<std::size_t>(std::lround(end * sr)), 0.f);
  for (const Layer& l : recipe.layers) renderLayer(l, rate, buf);
  const std::size_t fadeIn = std::min(buf.size(), static_cast<std::size_t>(kFadeIn * sr));
  const std::size_t fadeOut = std::min(buf.size(), static_cast<std::size_t>(kFadeOut * sr));
  for (std::size_t i = 0; i < fadeIn; ++i) buf[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
  for (std::size_t i = 0; i < fadeOut; ++i)
    buf[buf.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fadeOut);
  normalizePeak(buf, recipe.peakDb);
  return buf;
}

std::shared_ptr<AudioClip> renderClip(const SoundRecipe& recipe) {
  const int rate = recipe.sampleRate > 0 ? recipe.sampleRate : AudioClip::kDefaultSampleRate;
  return std::make_shared<AudioClip>(recipe.name, renderSamples(recipe), rate);
}

}  // namespace engine
