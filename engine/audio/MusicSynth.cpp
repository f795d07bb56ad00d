#include "engine/audio/MusicSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <future>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

Layer layer(Waveform wave, float frequency, float duration, Envelope env, float gain) {
  Layer l;
  l.osc.wave = wave;
  l.osc.frequency = frequency;
  l.duration = duration;
  l.env = env;
  l.gain = gain;
  return l;
}

struct Picker {  // deterministic choices for the melody
  std::uint32_t s;
  int below(int n) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<int>(s % static_cast<std::uint32_t>(n));
  }
};

int degreeSemitones(const MusicRecipe& r, int degree) {
  const int n = static_cast<int>(r.scale.size());
  const int octave = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
  return r.scale[static_cast<std::size_t>(degree - octave * n)] + 12 * octave;
}

bool isChordTone(const MusicRecipe& r, int degree, const std::vector<int>& chord) {
  const int pc = ((degreeSemitones(r, degree) % 12) + 12) % 12;
  return std::any_of(chord.begin(), chord.end(), [&](int c) { return ((c % 12) + 12) % 12 == pc; });
}

// One bar of eight eighth notes. Rhythm cells: 1 a new note, 0 the note goes on, 2 a rest.
std::array<int, 8> motif(const MusicRecipe& r, const std::vector<int>& chord, Picker& pick, int& current,
                         bool cadence) {
  static constexpr int kRhythms[5][8] = {
      {1, 0, 1, 1, 0, 1, 1, 0}, {1, 1, 1, 0, 1, 0, 1, 1}, {1, 0, 0, 1, 1, 0, 1, 0},
      {1, 1, 0, 1, 0, 1, 1, 1}, {1, 0, 1, 0, 1, 1, 1, 2},
  };
  static constexpr int kCadence[8] = {1, 1, 1, 1, 1, 0, 0, 0};
  const int n = static_cast<int>(r.scale.size());
  const int* rhythm = cadence ? kCadence : kRhythms[pick.below(5)];
  std::array<int, 8> out{};
  for (int slot = 0; slot < 8; ++slot) {
    if (rhythm[slot] == 0) {
      out[static_cast<std::size_t>(slot)] = MusicRecipe::kHold;
      continue;
    }
    if (rhythm[slot] == 2) {
      out[static_cast<std::size_t>(slot)] = MusicRecipe::kRest;
      continue;
    }
    if (cadence && slot == 4) {
      current = current >= n ? n : 0;  // home
    } else if (slot % 4 == 0) {
      // Downbeats land on the nearest chord tone.
      for (int d : {0, 1, -1, 2, -2})
        if (isChordTone(r, current + d, chord) && current + d >= 0 && current + d <= 2 * n) {
          current += d;
          break;
        }
    } else {
      static constexpr int kSteps[6] = {-2, -1, -1, 1, 1, 2};
      current = std::clamp(current + kSteps[pick.below(6)], 0, 2 * n);
    }
    out[static_cast<std::size_t>(slot)] = current;
  }
  return out;
}

void playNote(const Instrument& inst, float start, float length, float hz, float velocity, int rate,
              std::vector<float>& buf) {
  for (Layer l : inst.layers) {
    if (inst.pitched) {
      l.osc.frequency *= hz;
      if (l.osc.endFrequency > 0.f) l.osc.endFrequency *= hz;
      l.duration = length + l.env.release;
    }
    l.start += start;
    l.gain *= inst.gain * velocity;
    renderLayer(l, rate, buf, true);
  }
}

float velocityOf(char c) { return c == 'x' ? 1.f : c == 'o' ? 0.55f : 0.f; }

}  // namespace

Instrument defaultKick() {
  Instrument k;
  k.pitched = false;
  Layer body = layer(Waveform::Sine, 160.f, 0.32f, {0.001f, 0.26f, 0.f, 0.05f}, 1.f);
  body.osc.endFrequency = 46.f;
  body.osc.sweepTime = 0.09f;
  Layer click = layer(Waveform::Noise, 0.f, 0.012f, {0.0005f, 0.01f, 0.f, 0.001f}, 0.25f);
  click.filter = {FilterType::HighPass, 2500.f, 0.f, 0.707f};
  k.layers = {body, click};
  return k;
}

Instrument defaultSnare() {
  Instrument s;
  s.pitched = false;
  s.gain = 0.55f;
  Layer noise = layer(Waveform::Noise, 0.f, 0.2f, {0.001f, 0.16f, 0.f, 0.03f}, 0.9f);
  noise.filter = {FilterType::BandPass, 2200.f, 1500.f, 0.7f};
  Layer body = layer(Waveform::Triangle, 200.f, 0.1f, {0.001f, 0.08f, 0.f, 0.02f}, 0.6f);
  body.osc.endFrequency = 160.f;
  s.layers = {noise, body};
  return s;
}

Instrument defaultHat() {
  Instrument h;
  h.pitched = false;
  h.gain = 0.22f;
  Layer noise = layer(Waveform::Noise, 0.f, 0.05f, {0.0005f, 0.04f, 0.f, 0.008f}, 1.f);
  noise.filter = {FilterType::HighPass, 7500.f, 0.f, 0.707f};
  h.layers = {noise};
  return h;
}

Instrument defaultBass() {
  Instrument b;
  b.gain = 0.42f;
  Layer saw = layer(Waveform::Saw, 1.f, 0.f, {0.004f, 0.15f, 0.55f, 0.05f}, 0.8f);
  saw.filter = {FilterType::LowPass, 900.f, 500.f, 1.1f};
  Layer sub = layer(Waveform::Sine, 1.f, 0.f, {0.004f, 0.1f, 0.8f, 0.05f}, 0.6f);
  b.layers = {saw, sub};
  return b;
}

Instrument defaultPad() {
  Instrument p;
  p.gain = 0.13f;
  Layer saw = layer(Waveform::Saw, 1.f, 0.f, {0.25f, 0.5f, 0.7f, 0.45f}, 1.f);
  saw.osc.voices = 2;
  saw.osc.detune = 14.f;
  saw.filter = {FilterType::OnePoleLowPass, 1100.f, 700.f, 0.707f};
  p.layers = {saw};
  return p;
}

Instrument defaultLead() {
  Instrument l;
  l.gain = 0.3f;
  Layer square = layer(Waveform::Square, 1.f, 0.f, {0.004f, 0.12f, 0.55f, 0.08f}, 0.8f);
  square.osc.pulseWidth = 0.3f;
  square.osc.vibratoRate = 5.5f;
  square.osc.vibratoDepth = 10.f;
  square.filter = {FilterType::LowPass, 4500.f, 2500.f, 0.9f};
  Layer sparkle = layer(Waveform::Triangle, 2.f, 0.f, {0.002f, 0.08f, 0.25f, 0.06f}, 0.35f);
  l.layers = {square, sparkle};
  return l;
}

float musicLoopLength(const MusicRecipe& r) {
  const float beat = 60.f / std::max(r.bpm, 1.f);
  return beat * 4.f * static_cast<float>(std::max(r.bars, 1));
}

std::vector<int> musicMelody(const MusicRecipe& r) {
  if (!r.melody.empty() || r.scale.empty()) return r.melody;
  const int bars = std::max(r.bars, 1);
  const int n = static_cast<int>(r.scale.size());
  Picker pick{r.seed ? r.seed : 1u};
  int current = n;  // the tonic an octave up: room either way
  auto chordOf = [&](int bar) -> const std::vector<int>& {
    static const std::vector<int> none;
    return r.chords.empty() ? none : r.chords[static_cast<std::size_t>(bar) % r.chords.size()];
  };
  // Phrases of four bars: A B A C, the very last bar a cadence home.
  std::array<int, 8> a = motif(r, chordOf(0), pick, current, false);
  std::array<int, 8> b = motif(r, chordOf(1), pick, current, false);
  std::array<int, 8> c = motif(r, chordOf(3), pick, current, false);
  std::array<int, 8> end = motif(r, chordOf(bars - 1), pick, current, true);
  std::vector<int> out;
  for (int bar = 0; bar < bars; ++bar) {
    const std::array<int, 8>& m = bar == bars - 1 ? end : bar % 4 == 0 || bar % 4 == 2 ? a : bar % 4 == 1 ? b : c;
    out.insert(out.end(), m.begin(), m.end());
  }
  return out;
}

std::vector<float> renderMusic(const MusicRecipe& r) {
  const int rate = r.sampleRate > 0 ? r.sampleRate : AudioClip::kDefaultSampleRate;
  const int bars = std::max(r.bars, 1);
  const float beat = 60.f / std::max(r.bpm, 1.f);
  const float step = beat / 4.f;  // a sixteenth
  const float barLength = beat * 4.f;
  if (r.scale.empty()) {
    log::error("music: recipe '{}' has an empty scale", r.name);
    return std::vector<float>(static_cast<std::size_t>(std::lround(musicLoopLength(r) * static_cast<float>(rate))), 0.f);
  }
  static const std::vector<int> kNoChord{0};

  // Drums, bass and pad repeat with the chord progression: one round of it is rendered and tiled.
  // Tails wrap within the round, which is where they land in the next round anyway.
  const int progression = std::max(static_cast<int>(r.chords.size()), 1);
  const int backingBars = bars % progression == 0 ? progression : bars;
  const int rounds = bars / backingBars;
  const auto backingN = static_cast<std::size_t>(
      std::lround(static_cast<float>(backingBars) * barLength * static_cast<float>(rate)));
  const std::size_t total = backingN * static_cast<std::size_t>(rounds);

  // The melody does not repeat with the progression; it renders on a second thread meanwhile.
  auto lead = std::async(std::launch::async, [&r, rate, step, total] {
    std::vector<float> out(total, 0.f);
    const std::vector<int> melody = musicMelody(r);
    const float eighth = step * 2.f;
    for (std::size_t i = 0; i < melody.size(); ++i) {
      if (melody[i] == MusicRecipe::kRest || melody[i] == MusicRecipe::kHold) continue;
      std::size_t held = 1;
      while (i + held < melody.size() && melody[i + held] == MusicRecipe::kHold) ++held;
      const int note = r.root + 12 * r.melodyOctave + degreeSemitones(r, melody[i]);
      playNote(r.lead, static_cast<float>(i) * eighth, static_cast<float>(held) * eighth * 0.9f,
               midiToHz(static_cast<float>(note)), 1.f, rate, out);
    }
    return out;
  });

  std::vector<float> backing(backingN, 0.f);
  auto drums = [&](const std::string& pattern, const Instrument& inst) {
    if (pattern.empty()) return;
    for (int bar = 0; bar < backingBars; ++bar)
      for (int i = 0; i < 16; ++i) {
        const float v = velocityOf(pattern[static_cast<std::size_t>(i) % pattern.size()]);
        if (v > 0.f)
          playNote(inst, static_cast<float>(bar) * barLength + static_cast<float>(i) * step, 0.f, 0.f, v, rate, backing);
      }
  };
  drums(r.kick, r.kickDrum);
  drums(r.snare, r.snareDrum);
  drums(r.hat, r.hiHat);

  for (int bar = 0; bar < backingBars; ++bar) {
    const std::vector<int>& chord =
        r.chords.empty() ? kNoChord : r.chords[static_cast<std::size_t>(bar) % r.chords.size()];
    const float barStart = static_cast<float>(bar) * barLength;
    for (int c : chord)
      playNote(r.pad, barStart, barLength, midiToHz(static_cast<float>(r.root + c)), 1.f, rate, backing);
    if (!r.bass.empty()) {
      const int len = static_cast<int>(r.bass.size());
      for (int i = 0; i < 16; ++i) {
        const char ch = r.bass[static_cast<std::size_t>(i % len)];
        if (velocityOf(ch) <= 0.f) continue;
        int gap = 1;
        while (gap < 16 && r.bass[static_cast<std::size_t>((i + gap) % len)] == '.') ++gap;
        const int bassNote = chord.empty() ? 0 : chord.front();  // a bar without a chord keeps the tonic
        const int note = r.root + bassNote + 12 * r.bassOctave + (ch == 'o' ? 12 : 0);
        playNote(r.bassSynth, barStart + static_cast<float>(i) * step, static_cast<float>(gap) * step * 0.8f,
                 midiToHz(static_cast<float>(note)), 1.f, rate, backing);
      }
    }
  }

  std::vector<float> buf = lead.get();
  for (std::size_t i = 0; i < total; ++i) buf[i] += backing[i % backingN];
  normalizePeak(buf, r.peakDb);
  return buf;
}

std::shared_ptr<AudioClip> renderMusicClip(const MusicRecipe& r) {
  const int rate = r.sampleRate > 0 ? r.sampleRate : AudioClip::kDefaultSampleRate;
  return std::make_shared<AudioClip>(r.name, renderMusic(r), rate);
}

}  // namespace engine
