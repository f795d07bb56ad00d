// The synthesizer renders what a recipe asks for: pitch, sweeps, envelopes, filters, levels and
// seamless loops.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_util.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/MusicSynth.h"
#include "engine/audio/Synth.h"

using namespace engine;
using namespace audiotest;

namespace {

constexpr int kRate = 44100;

// One-layer recipe held at full level between a 5 ms attack and a 10 ms release, so that a test
// can measure the steady middle and change a single setting at a time.
SoundRecipe single(Waveform wave, float hz, float duration) {
  SoundRecipe r;
  r.name = "test";
  Layer l;
  l.osc.wave = wave;
  l.osc.frequency = hz;
  l.duration = duration;
  l.env = {0.005f, 0.f, 1.f, 0.01f};
  r.layers = {l};
  return r;
}

// Calls renderLayer directly instead of renderSamples, which scales its result to a peak level.
// Tests that compare absolute levels need the unscaled layer.
std::vector<float> renderLayerAlone(const Layer& l) {
  std::vector<float> out(static_cast<std::size_t>(l.duration * kRate), 0.f);
  renderLayer(l, kRate, out);
  return out;
}

}  // namespace

struct ToneCase {
  Waveform wave;
  float hz;
};
class SynthPitch : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SynthPitch, FundamentalIsTheRequestedFrequency) {
  const auto [wave, hz] = GetParam();
  auto s = renderSamples(single(wave, hz, 0.3f));
  // Skipping 2000 samples (45 ms) leaves the 5 ms attack behind, and 2000 + 8192 stays inside the
  // 13230 samples of 0.3 s. The tolerance is 1% plus 1 Hz, so 110 Hz may be off by 2.1 Hz.
  EXPECT_NEAR(dominantFrequency(slice(s, 2000, 8192), kRate), hz, hz * 0.01f + 1.f);
}

INSTANTIATE_TEST_SUITE_P(Waves, SynthPitch,
                         ::testing::Values(ToneCase{Waveform::Sine, 220.f}, ToneCase{Waveform::Sine, 440.f},
                                           ToneCase{Waveform::Sine, 1000.f}, ToneCase{Waveform::Sine, 3000.f},
                                           ToneCase{Waveform::Square, 330.f}, ToneCase{Waveform::Saw, 110.f},
                                           ToneCase{Waveform::Triangle, 660.f}));

TEST(Synth, ExponentialSweepGoesFromStartToEndFrequency) {
  SoundRecipe r = single(Waveform::Sine, 200.f, 1.f);
  // A factor of 4 over one second, so the pitch at time t is 200 * 4^t. Each end window is centred
  // 0.023 s from its edge, where that gives about 206 Hz and 775 Hz.
  r.layers[0].osc.endFrequency = 800.f;
  auto s = renderSamples(r);
  // 2048 samples (46 ms) at each end: the sweep moves ~6% across the window.
  EXPECT_NEAR(dominantFrequency(slice(s, 0, 2048), kRate), 200.f * std::pow(4.f, 0.023f), 15.f);
  EXPECT_NEAR(dominantFrequency(slice(s, s.size() - 2048, 2048), kRate), 800.f * std::pow(4.f, -0.023f), 30.f);
  // Exponential: the middle is the geometric mean (400 Hz), not the arithmetic one (500 Hz).
  EXPECT_NEAR(dominantFrequency(slice(s, s.size() / 2 - 1024, 2048), kRate), 400.f, 15.f);
}

TEST(Synth, ArpeggioStepsThroughSemitones) {
  SoundRecipe r = single(Waveform::Sine, 440.f, 0.4f);
  r.layers[0].osc.arpeggio = {0.f, 12.f};
  // Each step lasts 8820 samples. The first slice, 1000 to 5096, lies in step one and the second,
  // 9800 to 13896, in step two, where 12 semitones double 440 to 880 Hz.
  r.layers[0].osc.arpeggioStep = 0.2f;
  auto s = renderSamples(r);
  EXPECT_NEAR(dominantFrequency(slice(s, 1000, 4096), kRate), 440.f, 5.f);
  EXPECT_NEAR(dominantFrequency(slice(s, 9800, 4096), kRate), 880.f, 8.f);
}

struct EnvelopeCase {
  Envelope env;
  float duration;
};
class SynthEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(SynthEnvelope, RisesToPeakSettlesAndEndsSilent) {
  const auto [env, duration] = GetParam();
  // Without an attack the envelope has to start at its peak instead of rising from 0.
  EXPECT_FLOAT_EQ(envelopeLevel(env, 0.f, duration), env.attack > 0 ? 0.f : 1.f);
  if (env.attack > 0) {
    EXPECT_NEAR(envelopeLevel(env, env.attack, duration), 1.f, 1e-3f);
  }
  // Middle of the sustain stretch. For the first case: 0.01 + 0.1 + 0.5 * (0.6 - 0.01 - 0.1 - 0.2)
  // = 0.255 s.
  const float holdAt = env.attack + env.decay + 0.5f * (duration - env.attack - env.decay - env.release);
  EXPECT_NEAR(envelopeLevel(env, holdAt, duration), env.sustain, 1e-4f);
  EXPECT_NEAR(envelopeLevel(env, duration - 1e-5f, duration), 0.f, 1e-3f);
  EXPECT_EQ(envelopeLevel(env, duration, duration), 0.f);
  // Attack only rises; decay and release only fall.
  float last = 0.f, lastT = -1.f;
  for (int i = 0; static_cast<float>(i) * 0.001f < duration; ++i) {
    const float t = static_cast<float>(i) * 0.001f;
    const float v = envelopeLevel(env, t, duration);
    // The fall is checked once the previous sample is past the attack too. A pair that straddles
    // the peak is skipped, since the level may rise and then fall between the two.
    if (t <= env.attack) {
      EXPECT_GE(v + 1e-6f, last) << t;
    } else if (lastT > env.attack) {
      EXPECT_LE(v, last + 1e-6f) << t;
    }
    lastT = t;
    EXPECT_GE(v, 0.f);
    EXPECT_LE(v, 1.f);
    last = v;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SynthEnvelope,
                         ::testing::Values(EnvelopeCase{{0.01f, 0.1f, 0.5f, 0.2f}, 0.6f},
                                           EnvelopeCase{{0.0f, 0.05f, 0.0f, 0.01f}, 0.2f},  // pluck
                                           EnvelopeCase{{0.2f, 0.0f, 1.0f, 0.2f}, 1.0f}));  // swell

// A straight ramp from 1 to 0 over 0.4 s would read 0.75 at 0.1 s and 0.5 at 0.2 s; the decay must
// lie below both and still be above 0 halfway.
TEST(Synth, DecayIsFasterAtFirst) {
  const Envelope env{0.f, 0.4f, 0.f, 0.f};
  const float quarter = envelopeLevel(env, 0.1f, 1.f);
  const float half = envelopeLevel(env, 0.2f, 1.f);
  EXPECT_LT(quarter, 0.75f);  // more than a linear ramp has lost
  EXPECT_LT(half, 0.5f);
  EXPECT_GT(half, 0.f);
}

struct FilterCase {
  FilterType type;
  float cutoff;
  float passHz;
  float stopHz;
};
class SynthFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SynthFilter, PassesItsBandAndCutsTheRest) {
  const auto [type, cutoff, passHz, stopHz] = GetParam();
  auto level = [&](float hz) {
    Layer l;
    l.osc.frequency = hz;
    l.duration = 0.3f;
    l.env = {0.f, 0.f, 1.f, 0.f};
    l.filter.type = type;
    l.filter.cutoff = cutoff;
    // The first 2000 samples are left out so the filter can settle. Measured on the bare layer,
    // because scaling to a peak would hide how much the filter took away.
    return rms(slice(renderLayerAlone(l), 2000, 8000));
  };
  // RMS of a full-scale sine, about 0.707. The pass tone may differ from it by 20%, and the stop
  // tone must fall below a tenth.
  const float dry = 1.f / std::sqrt(2.f);
  EXPECT_NEAR(level(passHz), dry, dry * 0.2f);
  EXPECT_LT(level(stopHz), dry * 0.1f);  // at least 20 dB down
}

INSTANTIATE_TEST_SUITE_P(Types, SynthFilter,
                         ::testing::Values(FilterCase{FilterType::LowPass, 500.f, 100.f, 6000.f},
                                           FilterCase{FilterType::HighPass, 2000.f, 9000.f, 150.f},
                                           FilterCase{FilterType::BandPass, 1000.f, 1000.f, 60.f}));

TEST(Synth, CutoffSweepOpensTheFilterOverTime) {
  Layer l;
  l.osc.wave = Waveform::Noise;
  l.osc.frequency = 0.f;
  l.duration = 1.f;
  l.env = {0.f, 0.f, 1.f, 0.f};
  // The cutoff moves from 200 to 8000 Hz over the layer's one second. The check compares the
  // median step in the first and last 0.1 s, which a few extreme noise samples hardly affect.
  l.filter = {FilterType::LowPass, 200.f, 8000.f, 0.707f};
  auto s = renderLayerAlone(l);
  // More high-frequency content (bigger sample-to-sample steps) at the end than at the start.
  EXPECT_GT(stepQuantile(slice(s, s.size() - 4410, 4410), 0.5f), 4.f * stepQuantile(slice(s, 0, 4410), 0.5f));
}

TEST(Synth, OneShotIsNormalisedAndStartsAndEndsAtSilence) {
  SoundRecipe r = single(Waveform::Saw, 220.f, 0.25f);
  r.layers[0].env = {0.f, 0.f, 1.f, 0.f};  // a hard-edged layer: the clip's own fades must catch it
  // Far above full scale, so the peak check passes only if the result is scaled down: -1 dB is a
  // peak of about 0.891.
  r.layers[0].gain = 5.f;
  r.peakDb = -1.f;
  auto s = renderSamples(r);
  EXPECT_EQ(s.size(), static_cast<std::size_t>(0.25f * kRate));
  EXPECT_NEAR(peak(s), dbToGain(-1.f), 1e-4f);
  EXPECT_NEAR(s.front(), 0.f, 1e-6f);
  EXPECT_NEAR(s.back(), 0.f, 1e-3f);
  // Looks at the first 32 samples, under 1 ms, where a fade that is missing or too steep would
  // show as a jump.
  EXPECT_LT(largestStep(slice(s, 0, 32)), 0.1f);
  EXPECT_LT(largestStep(slice(s, s.size() - 32, 32)), 0.1f);
}

TEST(Synth, LayersStartAtTheirOffsetAndMix) {
  SoundRecipe r = single(Waveform::Sine, 300.f, 0.1f);
  Layer late = r.layers[0];
  late.osc.frequency = 1200.f;
  late.start = 0.2f;
  r.layers.push_back(late);
  auto s = renderSamples(r);
  EXPECT_EQ(s.size(), static_cast<std::size_t>(0.3f * kRate));
  // The window from 0.11 to 0.19 s lies between the end of the first layer at 0.1 s and the start
  // of the second at 0.2 s, so it must be silent.
  EXPECT_LT(peak(slice(s, static_cast<std::size_t>(0.11f * kRate), static_cast<std::size_t>(0.08f * kRate))), 1e-6f);
  EXPECT_NEAR(dominantFrequency(slice(s, static_cast<std::size_t>(0.22f * kRate), 2048), kRate), 1200.f, 15.f);
}

TEST(Synth, SameRecipeRendersTheSameSamples) {
  SoundRecipe r = single(Waveform::Noise, 0.f, 0.2f);
  r.layers[0].osc.seed = 42;
  // Exact equality: the noise has to come from the seed alone, with no state carried from one
  // render to the next.
  EXPECT_EQ(renderSamples(r), renderSamples(r));
  SoundRecipe other = r;
  other.layers[0].osc.seed = 43;
  EXPECT_NE(renderSamples(r), renderSamples(other));
}

TEST(Synth, DistortionAddsHarmonicsWithoutExceedingThePeak) {
  Layer l;
  l.osc.frequency = 200.f;
  l.duration = 0.3f;
  l.env = {0.f, 0.f, 1.f, 0.f};
  auto clean = slice(renderLayerAlone(l), 2000, 8192);
  l.drive = 0.8f;
  auto driven = slice(renderLayerAlone(l), 2000, 8192);
  // 600 Hz is the third harmonic of 200 Hz. It must be nearly absent before the drive is applied,
  // so that the level found afterwards is the drive's doing.
  EXPECT_LT(toneLevel(clean, kRate, 600.f), 0.01f);
  EXPECT_GT(toneLevel(driven, kRate, 600.f), 0.1f);  // odd harmonics of the clipping
  EXPECT_LE(peak(driven), 1.0001f);
}

TEST(Synth, EmptyRecipeRendersNothing) {
  SoundRecipe r;
  r.name = "empty";
  EXPECT_TRUE(renderSamples(r).empty());
  auto clip = renderClip(r);
  // An empty recipe still yields a clip object, one with no samples. ASSERT, because the next line
  // dereferences it.
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->sampleCount(), 0u);
}

// A loop whose tail does not continue into its head clicks on every repeat.
TEST(SynthLoop, NoiseLoopJoinsWithoutAStep) {
  SoundRecipe r;
  r.name = "loop";
  r.loop = true;
  r.loopLength = 1.f;
  Layer l;
  l.osc.wave = Waveform::Noise;
  l.osc.frequency = 0.f;
  // Zero duration in a loop must still produce sound through the whole second. The last check is
  // strict, so a silent render fails it: 0 is not greater than 0.
  l.duration = 0.f;
  l.env = {0.f, 0.f, 1.f, 0.f};
  l.filter = {FilterType::LowPass, 300.f, 0.f, 0.707f};
  r.layers = {l};
  auto s = renderSamples(r);
  ASSERT_EQ(s.size(), static_cast<std::size_t>(kRate));
  // Noise has sizeable steps everywhere, so the join is judged against the loop's own: it may be
  // no larger than the 99th percentile of them.
  EXPECT_LE(std::abs(s.front() - s.back()), stepQuantile(s, 0.99f));
  EXPECT_GT(rms(slice(s, 0, 2205)), 0.3f * rms(s));  // the head is not faded out
}

TEST(MusicLoop, HasTheLengthOfItsBarsAndJoinsSeamlessly) {
  MusicRecipe m;
  m.name = "music";
  m.bpm = 120.f;
  m.bars = 4;
  auto s = renderMusic(m);
  // 4 bars of 4 beats at 120 bpm: 16 * 0.5 s = 8 s.
  EXPECT_FLOAT_EQ(musicLoopLength(m), 8.f);
  ASSERT_EQ(s.size(), static_cast<std::size_t>(8 * kRate));
  EXPECT_LE(peak(s), dbToGain(m.peakDb) + 1e-4f);
  EXPECT_GT(rms(s), 0.05f);
  EXPECT_LE(std::abs(s.front() - s.back()), stepQuantile(s, 0.999f));
}

TEST(MusicLoop, ABarWithoutAChordStillPlaysItsBass) {
  MusicRecipe m;
  m.bars = 2;
  m.chords = {{0, 4, 7}, {}};
  m.kick = m.snare = m.hat = "";
  // Eight melody steps per bar, all rests for both bars, so the lead cannot hide a missing bass.
  m.melody.assign(16, MusicRecipe::kRest);
  auto s = renderMusic(m);
  // Rounded rather than cut, because the loop length at the default tempo need not be a whole
  // number of samples.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(std::lround(musicLoopLength(m) * kRate)));
  // Only the bass sounds in the chordless bar, on the tonic.
  std::vector<float> bar2(s.begin() + static_cast<std::ptrdiff_t>(s.size() * 5 / 8), s.end());
  // bar2 starts at 5/8 of the loop, a quarter into the second bar, which gives the first bar's
  // chord time to fade.
  EXPECT_GT(rms(bar2), 0.05f);
}

TEST(MusicLoop, GeneratedMelodyFillsEveryBarAndEndsOnTheTonic) {
  MusicRecipe m;
  m.bars = 8;
  const auto melody = musicMelody(m);
  ASSERT_EQ(melody.size(), 64u);
  // Melody values are scale degrees that run on through the octaves, so the tonic is each multiple
  // of the scale's size: 0, 7 and 14 in a seven-note scale.
  const int n = static_cast<int>(m.scale.size());
  // The last struck note is the tonic in some octave.
  int last = MusicRecipe::kRest;
  for (int v : melody)
    if (v >= 0) last = v;
  EXPECT_EQ(last % n, 0);
  // Every bar strikes at least one note, and the notes vary.
  int distinct = 0;
  std::vector<bool> seen(32, false);
  for (int bar = 0; bar < 8; ++bar) {
    bool struck = false;
    for (int i = 0; i < 8; ++i) {
      const int v = melody[static_cast<std::size_t>(bar * 8 + i)];
      if (v >= 0) {
        struck = true;
        // Counts a degree the first time it appears. `seen` has 32 slots, so degrees must stay
        // below 32.
        if (!seen[static_cast<std::size_t>(v)]) seen[static_cast<std::size_t>(v)] = true, ++distinct;
      }
    }
    EXPECT_TRUE(struck) << bar;
  }
  EXPECT_GE(distinct, 4);
}

TEST(MusicLoop, AuthoredMelodyPlaysAsWritten) {
  MusicRecipe m;
  m.bars = 1;
  m.kick = m.snare = m.hat = m.bass = "";
  m.pad.gain = 0.f;
  m.root = 57;  // A3: degree 0 an octave up is A4
  m.melodyOctave = 1;
  // One note struck and held over the first four of eight steps, then rests for the second half of
  // the bar.
  m.melody = {0, MusicRecipe::kHold, MusicRecipe::kHold, MusicRecipe::kHold,
              MusicRecipe::kRest, MusicRecipe::kRest, MusicRecipe::kRest, MusicRecipe::kRest};
  auto s = renderMusic(m);
  // The lead's square is a pulse, so its fundamental is the strongest partial below 500 Hz.
  EXPECT_NEAR(dominantFrequency(slice(s, 2000, 8192), kRate, 300.f, 500.f), 440.f, 6.f);
  // The rests begin at half the bar, but only the last quarter is measured, which leaves the
  // note's release time to die away.
  EXPECT_LT(rms(slice(s, s.size() * 3 / 4, s.size() / 4 - 1)), 1e-3f);  // the rests are silent
}
