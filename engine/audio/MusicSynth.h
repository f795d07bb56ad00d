#pragma once
// A generated music loop: a step sequencer over a chord progression with drums (noise and sine
// kicks), bass, a chord pad and a melody on a scale. Every note is rendered into a buffer of
// exactly the loop's length and tails that run past the end wrap to the start, so the loop joins
// seamlessly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Synth.h"

namespace engine {

class AudioClip;

struct Instrument {
  // Pitched instruments: each layer's osc.frequency and endFrequency are multiples of the note's
  // frequency, and its duration becomes the note's length plus the envelope's release.
  // Unpitched (drums): the layers play as authored.
  std::vector<Layer> layers;
  bool pitched = true;
  float gain = 1.f;  // linear mix level
};

Instrument defaultKick();
Instrument defaultSnare();
Instrument defaultHat();
Instrument defaultBass();
Instrument defaultPad();
Instrument defaultLead();

struct MusicRecipe {
  static constexpr int kRest = -100;  // melody entry: silence
  static constexpr int kHold = -101;  // melody entry: the previous note goes on

  std::string name;
  float bpm = 128.f;  // quarter notes per minute
  int bars = 8;       // of four beats, sixteen steps each
  int root = 60;      // MIDI note of the tonic (60 = C4)
  std::vector<int> scale{0, 2, 4, 7, 9};  // semitones above the tonic (major pentatonic)
  // Chord of each bar in turn (repeating), as semitones above the tonic; the first is the bass note.
  std::vector<std::vector<int>> chords{{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
  // Drum and bass patterns: one character per sixteenth, repeating each bar.
  // 'x' hit, 'o' soft hit (bass: an octave up), '.' rest.
  std::string kick = "x...x...x...x...";
  std::string snare = "....x.......x...";
  std::string hat = "..x...x...x...x.";
  std::string bass = "x..x..x.x.x..x..";
  // One entry per eighth note: a scale degree (0 the tonic, scale.size() the tonic an octave up),
  // kRest or kHold. Empty: generated from `seed` (phrases of A B A C, ending on the tonic).
  std::vector<int> melody;
  std::uint32_t seed = 7;
  int melodyOctave = 0;  // octaves above the tonic (the generated melody centres an octave up)
  int bassOctave = -2;
  Instrument kickDrum = defaultKick();
  Instrument snareDrum = defaultSnare();
  Instrument hiHat = defaultHat();
  Instrument bassSynth = defaultBass();
  Instrument pad = defaultPad();
  Instrument lead = defaultLead();
  float peakDb = -3.f;  // dBFS
  int sampleRate = 44100;  // Hz
};

// s; the rendered clip can differ by under a sample per round of the chord progression.
float musicLoopLength(const MusicRecipe& recipe);
// The melody that plays: the authored one, or the one generated from the seed.
std::vector<int> musicMelody(const MusicRecipe& recipe);
std::vector<float> renderMusic(const MusicRecipe& recipe);
std::shared_ptr<AudioClip> renderMusicClip(const MusicRecipe& recipe);

}  // namespace engine
