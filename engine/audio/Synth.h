#pragma once
// Procedural synthesis. A sound is a recipe (plain data): layers of oscillator -> drive -> filter
// -> envelope, each placed at its own start time and mixed, then normalised to a peak level.
// Everything is deterministic (noise is seeded), so a recipe always renders the same clip.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

enum class Waveform { Sine, Square, Triangle, Saw, Noise };
enum class FilterType {
  None,
  LowPass,        // resonant biquad, 12 dB per octave
  HighPass,       // resonant biquad, 12 dB per octave
  BandPass,       // resonant biquad around the cutoff
  OnePoleLowPass, // gentle 6 dB per octave, no resonance; cheapest (pads, rumble)
};

// Attack-decay-sustain-release amplitude envelope. Attack is linear; decay and release are
// exponential-like (fast first, then settling) and reach their targets exactly.
struct Envelope {
  float attack = 0.005f;  // s from silence to the peak
  float decay = 0.05f;    // s from the peak down to the sustain level
  float sustain = 0.7f;   // level 0..1 held until the release
  float release = 0.1f;   // s from the held level to silence; ends with the layer
};

struct Oscillator {
  Waveform wave = Waveform::Sine;
  // Hz at the start. Noise draws a new random value every 1/frequency s (0: white noise).
  float frequency = 440.f;
  float endFrequency = 0.f;      // Hz at the end of the sweep; 0: no sweep
  float sweepTime = 0.f;         // s the sweep takes; 0: the layer's whole duration
  bool exponentialSweep = true;  // equal pitch ratios per second (sounds even); else linear in Hz
  float pulseWidth = 0.5f;       // duty cycle of Square, 0.05..0.95
  int voices = 1;                // unison copies, 1..8
  float detune = 0.f;            // cents between the lowest and highest unison voice
  float vibratoRate = 0.f;       // Hz
  float vibratoDepth = 0.f;      // cents of the vibrato swing either way
  std::vector<float> arpeggio;   // semitones added in turn, one per arpeggioStep, holding the last
  float arpeggioStep = 0.f;      // s per arpeggio entry
  std::uint32_t seed = 1;        // noise sequence
};

// The cutoff sweeps exponentially over the layer.
struct Filter {
  FilterType type = FilterType::None;
  float cutoff = 1000.f;  // Hz at the start (band-pass: the centre)
  float endCutoff = 0.f;  // Hz at the end; 0: fixed
  float q = 0.707f;       // resonance; 0.707 is flat
};

struct Layer {
  Oscillator osc;
  Envelope env;
  Filter filter;
  float gain = 1.f;          // linear, before the recipe is normalised
  float start = 0.f;         // s into the clip
  float duration = 0.2f;     // s including the release; 0 in a loop recipe: the whole loop
  float drive = 0.f;         // distortion 0 (clean) .. 1 (hard clipping), before the filter
  float tremoloRate = 0.f;   // Hz of the amplitude wobble
  float tremoloDepth = 0.f;  // 0..1 of the wobble
};

struct SoundRecipe {
  std::string name;
  std::vector<Layer> layers;
  float peakDb = -1.f;          // dBFS the rendered peak is normalised to
  bool loop = false;            // render a seamless loop: the tail is crossfaded into the head
  float loopLength = 0.f;       // s (loops); 0: the end of the longest layer
  float loopCrossfade = 0.05f;  // s
  int sampleRate = 44100;       // Hz
};

float midiToHz(float note);
float dbToGain(float db);
// Envelope level at `t` s into a layer lasting `duration` s.
float envelopeLevel(const Envelope& env, float t, float duration);
// Adds `layer` into `out` at its start time. With wrap, samples past the end continue at the
// beginning, so a loop's last notes ring over its first beat.
void renderLayer(const Layer& layer, int sampleRate, std::vector<float>& out, bool wrap = false);
// Scales to the peak level; an all-silent buffer is left as it is.
void normalizePeak(std::vector<float>& samples, float peakDb);

std::vector<float> renderSamples(const SoundRecipe& recipe);
std::shared_ptr<AudioClip> renderClip(const SoundRecipe& recipe);

}  // namespace engine
