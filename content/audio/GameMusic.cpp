#include "content/audio/GameMusic.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <string>
#include <string_view>

#include "content/audio/SoundRecipes.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/MusicSynth.h"
#include "engine/core/Log.h"

namespace content {

using engine::Envelope;
using engine::Instrument;
using engine::Layer;
using engine::Waveform;

namespace {

constexpr int kRoot = 62;  // D4: D major, bright without being shrill
constexpr float kBeat = 60.f / kMusicBpm;
constexpr float kBar = 4.f * kBeat;
constexpr float kSixteenth = kBeat / 4.f;
constexpr float kEighth = kBeat / 2.f;

// The progression, one chord a bar: D, Bm, G, A (I vi IV V; the V leads every round, and the
// loop, back home). Pad voicings move by step, in semitones above the root.
struct Chord {
  int bass;       // semitones above the root, played two octaves down
  int voicing[3];
};
constexpr Chord kChords[4] = {{0, {-5, 0, 4}}, {-3, {-3, 0, 4}}, {-7, {-3, 0, 5}}, {-5, {-5, -1, 2}}};
const Chord& chordOfBar(int bar) { return kChords[bar % 4]; }

struct Note {
  float start;   // s into the part
  float length;  // s the note is held (drums: unused)
  float midi;
  float velocity;
};

// Something that plays: notes on one instrument, rendered once and placed at each bar listed.
struct Part {
  const Instrument* instrument;
  std::vector<Note> notes;
  std::vector<int> bars;  // where it starts
};

Layer layer(Waveform wave, float ratio, Envelope env, float gain) {
  Layer l;
  l.osc.wave = wave;
  l.osc.frequency = ratio;
  l.env = env;
  l.gain = gain;
  return l;
}

Instrument kick() {
  Instrument k = engine::defaultKick();
  k.gain = 0.85f;
  return k;
}
Instrument snare() {
  Instrument s = engine::defaultSnare();
  s.gain = 0.4f;
  return s;
}
Instrument hat() {
  Instrument h = engine::defaultHat();
  h.gain = 0.16f;
  return h;
}
Instrument bass() {
  Instrument b = engine::defaultBass();
  b.gain = 0.4f;
  b.layers[0].filter.cutoff = 700.f;  // rounder: it sits under the effects
  b.layers[0].filter.endCutoff = 350.f;
  return b;
}
Instrument pad() {
  Instrument p = engine::defaultPad();
  p.gain = 0.12f;
  p.layers[0].filter.cutoff = 900.f;
  p.layers[0].filter.endCutoff = 600.f;
  return p;
}
// A soft flute-like lead: a triangle with a touch of filtered square for presence.
Instrument lead() {
  Instrument l;
  l.gain = 0.3f;
  Layer body = layer(Waveform::Triangle, 1.f, {0.012f, 0.18f, 0.65f, 0.12f}, 0.8f);
  body.osc.vibratoRate = 5.f;
  body.osc.vibratoDepth = 9.f;
  Layer edge = layer(Waveform::Square, 1.f, {0.015f, 0.2f, 0.4f, 0.1f}, 0.22f);
  edge.filter = {engine::FilterType::LowPass, 2400.f, 1400.f, 0.7f};
  l.layers = {body, edge};
  return l;
}
// Marimba: a struck fundamental and its fourth harmonic, dying fast.
Instrument marimba() {
  Instrument m;
  m.gain = 0.2f;
  m.layers = {layer(Waveform::Sine, 1.f, {0.002f, 0.32f, 0.f, 0.05f}, 1.f),
              layer(Waveform::Sine, 4.f, {0.001f, 0.05f, 0.f, 0.02f}, 0.25f)};
  return m;
}

float velocityOf(char c) { return c == 'x' ? 1.f : c == 'o' ? 0.55f : c == '-' ? 0.35f : 0.f; }

// One bar of a drum pattern: one character per sixteenth ('x' hit, 'o' soft, '-' ghost, '.' rest).
Part drums(const Instrument& inst, std::string_view pattern, std::vector<int> bars) {
  Part p{&inst, {}, std::move(bars)};
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (float v = velocityOf(pattern[i]); v > 0.f) p.notes.push_back({static_cast<float>(i) * kSixteenth, 0.f, 0.f, v});
  return p;
}

// A bass line over one round of the progression, the same rhythm every bar: 'x' the root,
// 'o' an octave up, 'f' the fifth; each note holds until the next hit.
Part bassLine(const Instrument& inst, std::string_view pattern, std::vector<int> bars) {
  Part p{&inst, {}, std::move(bars)};
  for (int bar = 0; bar < 4; ++bar)
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == '.') continue;
      std::size_t gap = 1;
      while (i + gap < pattern.size() && pattern[i + gap] == '.') ++gap;
      const int offset = c == 'o' ? 12 : c == 'f' ? 7 : 0;
      p.notes.push_back({static_cast<float>(bar) * kBar + static_cast<float>(i) * kSixteenth,
                         static_cast<float>(gap) * kSixteenth * 0.8f,
                         static_cast<float>(kRoot - 24 + chordOfBar(bar).bass + offset), c == 'x' ? 1.f : 0.8f});
    }
  return p;
}

// The pad holds each bar's chord.
Part padChords(const Instrument& inst, std::vector<int> bars) {
  Part p{&inst, {}, std::move(bars)};
  for (int bar = 0; bar < 4; ++bar)
    for (int semitones : chordOfBar(bar).voicing)
      p.notes.push_back({static_cast<float>(bar) * kBar, kBar, static_cast<float>(kRoot + semitones), 1.f});
  return p;
}

// Broken chords an octave over the pad: `steps` indexes the chord tones climbing through two
// octaves, one entry per `stepLength` s.
Part arpeggio(const Instrument& inst, std::vector<int> steps, float stepLength, float velocity, std::vector<int> bars) {
  Part p{&inst, {}, std::move(bars)};
  const int perBar = static_cast<int>(std::lround(kBar / stepLength));
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chordOfBar(bar);
    for (int i = 0; i < perBar; ++i) {
      const int s = steps[static_cast<std::size_t>(i) % steps.size()];
      const int tone = c.voicing[s % 3] + 12 * (1 + s / 3);
      // Every beat is accented a little, so the line grooves instead of ticking.
      const float accent = i % (perBar / 4) == 0 ? 1.f : 0.75f;
      p.notes.push_back({static_cast<float>(bar) * kBar + static_cast<float>(i) * stepLength, stepLength,
                         static_cast<float>(kRoot + tone), velocity * accent});
    }
  }
  return p;
}

// MIDI note of a name like "F#5" or "Bb4"; -1 when it is not one.
int noteNumber(std::string_view name) {
  static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
  int semitone = kLetters[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') ++semitone, ++i;
  else if (name[i] == 'b') --semitone, ++i;
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return -1;
  return 12 * (name[i] - '0' + 1) + semitone;
}

// A melody, one token per eighth note: a note name, "-" (the note goes on) or "." (silence).
Part melody(const Instrument& inst, std::string_view text, float velocity, std::vector<int> bars) {
  Part p{&inst, {}, std::move(bars)};
  std::vector<std::string_view> tokens;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) tokens.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "-" || tokens[i] == ".") continue;
    const int note = noteNumber(tokens[i]);
    if (note < 0) {
      engine::log::error("music: '{}' is not a note", tokens[i]);
      continue;
    }
    std::size_t held = 1;
    while (i + held < tokens.size() && tokens[i + held] == "-") ++held;
    // Phrase ends (a rest after the note) breathe a little more than legato steps.
    const bool phraseEnd = i + held < tokens.size() && tokens[i + held] == ".";
    p.notes.push_back({static_cast<float>(i) * kEighth, static_cast<float>(held) * kEighth * (phraseEnd ? 0.8f : 0.92f),
                       static_cast<float>(note), velocity});
  }
  return p;
}

// Verse: calm, in the middle of the range.
constexpr std::string_view kVerse =
    "F#4 - A4 - D5 - - . "    "C#5 D5 B4 - F#4 - - . "
    "G4 - B4 - D5 - E5 D5 "   "C#5 - - - A4 - - . "
    "F#4 - A4 - D5 - F#5 - "  "E5 D5 B4 - D5 - C#5 B4 "
    "B4 - G4 - B4 C#5 D5 E5 " "C#5 - - - E5 - - . ";
// Chorus: the hook (both choruses open with it), higher and busier, then its first ending.
constexpr std::string_view kHook =
    "A5 - F#5 A5 - F#5 E5 D5 " "F#5 - - D5 - B4 - . "
    "G5 - D5 G5 - B5 A5 G5 "   "A5 - - - E5 - C#5 . ";
constexpr std::string_view kChorusEnd =
    "A5 - F#5 A5 - F#5 E5 D5 " "F#5 - - B5 - A5 F#5 - "
    "G5 - B5 - A5 G5 F#5 E5 "  "E5 - - - C#5 - - . ";
// Breakdown: long notes over the marimba, climbing into the second chorus.
constexpr std::string_view kBreakdown =
    "D5 - - - - - E5 - "  "F#5 - - - D5 - - - "
    "B4 - - - D5 - G5 - " "E5 - - - - - . . "
    "A4 - - - D5 - F#5 - " "F#5 - E5 - D5 - B4 - "
    "D5 - - - G4 - B4 - "  "A4 - - - C#5 - E5 - ";
// The second chorus ends settling for the verse.
constexpr std::string_view kChorus2End =
    "A5 - F#5 A5 - B5 A5 F#5 " "D5 - F#5 - B5 - A5 - "
    "G5 - F#5 - E5 - D5 - "    "C#5 - - - - - . . ";

// Renders a part from its own start into a buffer long enough for its last tail.
std::vector<float> renderPart(const Part& part) {
  const float sr = static_cast<float>(kMusicSampleRate);
  float end = 0.f;
  for (const Note& n : part.notes)
    for (const Layer& l : part.instrument->layers)
      end = std::max(end, n.start + l.start + (part.instrument->pitched ? n.length + l.env.release : l.duration));
  std::vector<float> buf(static_cast<std::size_t>(std::ceil(end * sr)) + 1, 0.f);
  for (const Note& n : part.notes) {
    const float hz = engine::midiToHz(n.midi);
    for (Layer l : part.instrument->layers) {
      if (part.instrument->pitched) {
        l.osc.frequency *= hz;
        if (l.osc.endFrequency > 0.f) l.osc.endFrequency *= hz;
        l.duration = n.length + l.env.release;
      }
      l.start += n.start;
      l.gain *= part.instrument->gain * n.velocity;
      engine::renderLayer(l, kMusicSampleRate, buf);
    }
  }
  return buf;
}

}  // namespace

float gameMusicLength() { return static_cast<float>(kMusicBars) * kBar; }

std::vector<float> renderGameMusic() {
  // Locals, not statics: the music may still be rendering on a worker while the process exits.
  const Instrument kKick = kick(), kSnare = snare(), kHat = hat(), kBass = bass(), kPad = pad(),
                   kLead = lead(), kMarimba = marimba();
  auto barsOf = [](int from, int to, int every) {
    std::vector<int> out;
    for (int b = from; b < to; b += every) out.push_back(b);
    return out;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Sections: verse 0-7, chorus 8-15, breakdown 16-23, second chorus 24-31.
  const std::vector<int> choruses = join(barsOf(8, 16, 1), barsOf(24, 32, 1));
  const std::vector<int> chorusRounds = join(barsOf(8, 16, 4), barsOf(24, 32, 4));
  const std::vector<Part> parts = {
      padChords(kPad, barsOf(0, kMusicBars, 4)),
      // Verse: a light pulse.
      drums(kKick, "x.......x.......", barsOf(0, 8, 1)),
      drums(kHat, "..o...o...o...o.", barsOf(0, 8, 1)),
      bassLine(kBass, "x.......x.....o.", barsOf(0, 8, 4)),
      melody(kLead, kVerse, 0.85f, {0}),
      // Choruses: the full groove with a marimba under the hook.
      drums(kKick, "x...x...x...x...", choruses),
      drums(kSnare, "....x.......x...", choruses),
      drums(kHat, "x.o.x.o.x.o.x.o-", choruses),
      bassLine(kBass, "x..x..f.x..x.o..", chorusRounds),
      arpeggio(kMarimba, {0, 1, 2, 1, 0, 1, 2, 3}, kEighth, 0.5f, chorusRounds),
      melody(kLead, kHook, 1.f, {8, 24}),
      melody(kLead, kChorusEnd, 1.f, {12}),
      melody(kLead, kChorus2End, 1.f, {28}),
      // Breakdown: no kick; the marimba carries it, a snare roll leads into the chorus.
      drums(kHat, "......o.......o.", barsOf(16, 23, 1)),
      drums(kSnare, "....o...o.o.xoxx", {23}),
      bassLine(kBass, "x.......o.......", barsOf(16, 24, 4)),
      arpeggio(kMarimba, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 5, 4, 3, 2}, kSixteenth, 0.8f, barsOf(16, 24, 4)),
      melody(kLead, kBreakdown, 0.7f, {16}),
  };

  // Parts are independent: render them on a few threads, then lay each copy into the loop.
  std::vector<std::future<std::vector<float>>> rendered;
  rendered.reserve(parts.size());
  for (const Part& p : parts) rendered.push_back(std::async(std::launch::async, [&p] { return renderPart(p); }));

  const auto barN = static_cast<std::size_t>(std::lround(kBar * static_cast<float>(kMusicSampleRate)));
  const std::size_t total = barN * static_cast<std::size_t>(kMusicBars);
  std::vector<float> song(total, 0.f);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::vector<float> buf = rendered[i].get();
    for (int bar : parts[i].bars) {
      const std::size_t at = static_cast<std::size_t>(bar) * barN;
      const std::size_t before = std::min(buf.size(), total - at);
      for (std::size_t k = 0; k < before; ++k) song[at + k] += buf[k];
      // The tail of the last bar rings over the first.
      for (std::size_t k = before; k < buf.size(); ++k) song[(k - before) % total] += buf[k];
    }
  }
  engine::normalizePeak(song, -5.f);
  return song;
}

std::shared_ptr<engine::AudioClip> renderGameMusicClip() {
  return std::make_shared<engine::AudioClip>(sounds::kMusic, renderGameMusic(), kMusicSampleRate);
}

}  // namespace content
