#include "content/audio/SoundRecipes.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>

#include "content/audio/GameMusic.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace content {

using engine::Envelope;
using engine::Filter;
using engine::FilterType;
using engine::Layer;
using engine::SoundRecipe;
using engine::Waveform;

namespace {

Layer tone(Waveform wave, float hz, float start, float duration, Envelope env, float gain = 1.f) {
  Layer l;
  l.osc.wave = wave;
  l.osc.frequency = hz;
  l.start = start;
  l.duration = duration;
  l.env = env;
  l.gain = gain;
  return l;
}

Layer sweep(Layer l, float endHz, float seconds = 0.f) {
  l.osc.endFrequency = endHz;
  l.osc.sweepTime = seconds;
  return l;
}

Layer noise(float start, float duration, Envelope env, Filter filter, float gain = 1.f, std::uint32_t seed = 1) {
  Layer l = tone(Waveform::Noise, 0.f, start, duration, env, gain);
  l.filter = filter;
  l.osc.seed = seed;
  return l;
}

Filter makeFilter(FilterType type, float cutoff, float endCutoff, float q) {
  Filter f;
  f.type = type;
  f.cutoff = cutoff;
  f.endCutoff = endCutoff;
  f.q = q;
  return f;
}
Filter lowPass(float cutoff, float endCutoff = 0.f, float q = 0.707f) { return makeFilter(FilterType::LowPass, cutoff, endCutoff, q); }
Filter highPass(float cutoff, float endCutoff = 0.f, float q = 0.707f) { return makeFilter(FilterType::HighPass, cutoff, endCutoff, q); }
Filter bandPass(float cutoff, float endCutoff = 0.f, float q = 0.707f) { return makeFilter(FilterType::BandPass, cutoff, endCutoff, q); }

Layer filtered(Layer l, Filter f) {
  l.filter = f;
  return l;
}

// A struck bell: a few inharmonic partials, the higher ones dying sooner.
void bell(std::vector<Layer>& out, float hz, float start, float length, float gain) {
  static constexpr float kRatios[] = {1.f, 2.f, 2.76f, 5.4f};
  static constexpr float kGains[] = {1.f, 0.35f, 0.3f, 0.12f};
  for (int i = 0; i < 4; ++i) {
    const float decay = length / (1.f + static_cast<float>(i));
    out.push_back(tone(Waveform::Sine, hz * kRatios[i], start, decay + 0.05f, {0.001f, decay, 0.f, 0.05f},
                       gain * kGains[i]));
  }
}

SoundRecipe recipe(const char* name, float peakDb, std::vector<Layer> layers) {
  SoundRecipe r;
  r.name = name;
  r.peakDb = peakDb;
  r.layers = std::move(layers);
  return r;
}

// A metal part knocked: a square through a narrow band well above it, gone at once.
Layer clank(float hz, float start, float length, float gain) {
  return filtered(tone(Waveform::Square, hz, start, length, {0.0005f, length * 0.8f, 0.f, length * 0.2f}, gain),
                  bandPass(hz * 2.3f, 0.f, 5.f));
}

// A tiny dry click (the attack of buttons, ratchets and ticks).
Layer snap(float start, float cutoff, float gain, std::uint32_t seed) {
  return noise(start, 0.008f, {0.0003f, 0.006f, 0.f, 0.0015f}, bandPass(cutoff, 0.f, 1.2f), gain, seed);
}

// A loop layer: held for the whole loop (the renderer extends it over the crossfade).
Layer held(Layer l) {
  l.duration = 0.f;
  l.env = {0.f, 0.f, 1.f, 0.f};
  return l;
}

SoundRecipe loop(SoundRecipe r, float length, float crossfade) {
  r.loop = true;
  r.loopLength = length;
  r.loopCrossfade = crossfade;
  return r;
}

// --- menus --------------------------------------------------------------------------------------

SoundRecipe uiClick() {
  // Short and soft: a falling wooden tap, no ring.
  return recipe(sounds::kUiClick, -6.f,
                {sweep(tone(Waveform::Sine, 1500.f, 0.f, 0.035f, {0.0008f, 0.025f, 0.f, 0.008f}), 800.f, 0.02f),
                 tone(Waveform::Triangle, 3000.f, 0.f, 0.012f, {0.0005f, 0.008f, 0.f, 0.003f}, 0.12f),
                 snap(0.f, 4500.f, 0.15f, 101)});
}

SoundRecipe upgradeButton() {
  // Heavier than the click, with a little lift at the end.
  return recipe(sounds::kUpgradeButton, -4.f,
                {sweep(tone(Waveform::Sine, 700.f, 0.f, 0.07f, {0.001f, 0.05f, 0.f, 0.015f}), 1300.f, 0.05f),
                 sweep(tone(Waveform::Sine, 180.f, 0.f, 0.06f, {0.001f, 0.04f, 0.f, 0.015f}, 0.6f), 90.f),
                 tone(Waveform::Triangle, 1760.f, 0.045f, 0.11f, {0.002f, 0.07f, 0.f, 0.03f}, 0.35f),
                 snap(0.f, 3500.f, 0.3f, 102)});
}

SoundRecipe purchase() {
  // A click and a small two-bell ka-ching.
  std::vector<Layer> l = {sweep(tone(Waveform::Sine, 1200.f, 0.f, 0.03f, {0.0008f, 0.02f, 0.f, 0.008f}, 0.6f), 700.f),
                          snap(0.f, 4000.f, 0.25f, 103)};
  bell(l, 1318.5f, 0.03f, 0.18f, 0.6f);
  bell(l, 1975.5f, 0.09f, 0.3f, 0.7f);
  return recipe(sounds::kPurchase, -4.f, std::move(l));
}

SoundRecipe success() {
  std::vector<Layer> l;
  // A quick G5 C6 E6 climb onto a ringing G6 over a soft C major.
  const float notes[] = {783.99f, 1046.5f, 1318.5f};
  for (int i = 0; i < 3; ++i) bell(l, notes[i], 0.075f * static_cast<float>(i), 0.22f, 0.65f);
  bell(l, 1568.f, 0.225f, 0.55f, 0.9f);
  for (float hz : {523.25f, 659.25f, 783.99f})
    l.push_back(tone(Waveform::Triangle, hz, 0.225f, 0.55f, {0.01f, 0.2f, 0.35f, 0.25f}, 0.15f));
  return recipe(sounds::kSuccess, -3.f, std::move(l));
}

SoundRecipe failure() {
  Layer a = filtered(tone(Waveform::Square, 155.f, 0.f, 0.17f, {0.003f, 0.05f, 0.8f, 0.04f}),
                     lowPass(1400.f, 0.f, 0.9f));
  a.osc.voices = 2;
  a.osc.detune = 30.f;
  Layer b = a;
  b.start = 0.21f;
  b.duration = 0.3f;
  b.osc.frequency = 116.f;
  b.osc.endFrequency = 105.f;
  return recipe(sounds::kFailure, -4.f, {a, b});
}

SoundRecipe tick() {
  // A woodblock tick, a few milliseconds of ring.
  return recipe(sounds::kTick, -6.f,
                {tone(Waveform::Sine, 2200.f, 0.f, 0.03f, {0.0005f, 0.02f, 0.f, 0.006f}),
                 tone(Waveform::Triangle, 4400.f, 0.f, 0.012f, {0.0005f, 0.008f, 0.f, 0.003f}, 0.2f),
                 snap(0.f, 6000.f, 0.2f, 104)});
}

SoundRecipe slider() {
  // The level strip slides in and lands.
  return recipe(sounds::kSlider, -5.f,
                {noise(0.f, 0.32f, {0.08f, 0.1f, 0.5f, 0.12f}, bandPass(600.f, 2600.f, 1.3f), 1.f, 105),
                 sweep(tone(Waveform::Sine, 480.f, 0.f, 0.3f, {0.05f, 0.1f, 0.5f, 0.12f}, 0.3f), 900.f),
                 tone(Waveform::Sine, 1175.f, 0.3f, 0.09f, {0.001f, 0.06f, 0.f, 0.02f}, 0.5f),
                 snap(0.3f, 3000.f, 0.3f, 106)});
}

SoundRecipe labelSlide() {
  return recipe(sounds::kLabelSlide, -6.f,
                {noise(0.f, 0.22f, {0.06f, 0.05f, 0.5f, 0.1f}, bandPass(1200.f, 4000.f, 1.4f), 1.f, 107)});
}

SoundRecipe countingPoints() {
  // Blips climbing a semitone each, like a counter running up.
  std::vector<Layer> l;
  for (int i = 0; i < 8; ++i)
    l.push_back(filtered(tone(Waveform::Square, 1046.5f * std::exp2(static_cast<float>(i) / 12.f), 0.06f * static_cast<float>(i),
                              0.045f, {0.001f, 0.03f, 0.f, 0.01f}, 0.5f),
                         lowPass(4000.f)));
  return recipe(sounds::kCountingPoints, -6.f, std::move(l));
}

// --- money and upgrades -------------------------------------------------------------------------

// One coin: B5 up to E6, bright and gone in a fifth of a second.
void coinDing(std::vector<Layer>& out, float start, float pitch, float gain, float length = 0.2f) {
  Layer blip = filtered(tone(Waveform::Square, 987.8f * pitch, start, length, {0.001f, 0.06f, 0.4f, length * 0.5f}, 0.7f * gain),
                        lowPass(6500.f, 0.f, 0.7f));
  blip.osc.arpeggio = {0.f, 5.f};
  blip.osc.arpeggioStep = 0.055f;
  Layer shine = blip;
  shine.osc.wave = Waveform::Sine;
  shine.osc.frequency *= 2.f;
  shine.filter = {};
  shine.gain = 0.3f * gain;
  out.push_back(blip);
  out.push_back(shine);
}

SoundRecipe coinSingle() {
  std::vector<Layer> l;
  coinDing(l, 0.f, 1.f, 1.f, 0.22f);
  return recipe(sounds::kCoinSingle, -5.f, std::move(l));
}

SoundRecipe coinCollect() {
  // A run of coins into the counter, each a step higher (a major pentatonic climb).
  std::vector<Layer> l;
  const float steps[] = {0.f, 2.f, 4.f, 7.f, 9.f, 12.f};
  for (int i = 0; i < 6; ++i)
    coinDing(l, 0.06f * static_cast<float>(i), std::exp2(steps[i] / 12.f), 1.f - 0.06f * static_cast<float>(i),
             i == 5 ? 0.3f : 0.13f);
  return recipe(sounds::kCoinCollect, -4.f, std::move(l));
}

SoundRecipe cash() {
  std::vector<Layer> l;
  // The drawer mechanism, then the bell, then coins settling.
  l.push_back(noise(0.f, 0.03f, {0.0005f, 0.02f, 0.f, 0.008f}, bandPass(2200.f, 0.f, 1.5f), 0.7f, 71));
  l.push_back(noise(0.055f, 0.03f, {0.0005f, 0.02f, 0.f, 0.008f}, bandPass(1700.f, 0.f, 1.5f), 0.6f, 72));
  bell(l, 2093.f, 0.1f, 0.8f, 0.8f);
  bell(l, 2637.f, 0.1f, 0.7f, 0.6f);
  for (int i = 0; i < 5; ++i)
    l.push_back(noise(0.14f + 0.045f * static_cast<float>(i), 0.025f, {0.0005f, 0.018f, 0.f, 0.006f},
                      bandPass(5200.f + 400.f * static_cast<float>(i % 3), 0.f, 3.f), 0.35f,
                      static_cast<std::uint32_t>(80 + i)));
  return recipe(sounds::kCash, -3.f, std::move(l));
}

SoundRecipe rewardUpgrade() {
  // Coins tumbling upwards into a bright bell: the payout grows.
  std::vector<Layer> l;
  const float notes[] = {1046.5f, 1318.5f, 1568.f, 2093.f};
  for (int i = 0; i < 4; ++i) bell(l, notes[i], 0.055f * static_cast<float>(i), i == 3 ? 0.6f : 0.25f, 0.7f);
  coinDing(l, 0.f, 1.f, 0.35f);
  l.push_back(noise(0.05f, 0.4f, {0.05f, 0.1f, 0.4f, 0.2f}, highPass(6000.f), 0.12f, 108));
  return recipe(sounds::kRewardUpgrade, -3.f, std::move(l));
}

SoundRecipe carUpgrade() {
  // Three ratchet turns of a wrench, a clunk, then the engine revs up.
  std::vector<Layer> l;
  for (int i = 0; i < 3; ++i) {
    const float t = 0.07f * static_cast<float>(i);
    l.push_back(noise(t, 0.02f, {0.0005f, 0.014f, 0.f, 0.005f}, bandPass(2600.f, 0.f, 3.f), 0.8f, 110));
    l.push_back(clank(900.f, t, 0.03f, 0.25f));
  }
  l.push_back(sweep(tone(Waveform::Sine, 150.f, 0.2f, 0.16f, {0.001f, 0.12f, 0.f, 0.03f}, 0.8f), 60.f));
  Layer rev = filtered(sweep(tone(Waveform::Saw, 70.f, 0.2f, 0.55f, {0.03f, 0.1f, 0.7f, 0.2f}, 0.6f), 165.f, 0.35f),
                       lowPass(900.f, 0.f, 1.1f));
  rev.osc.voices = 2;
  rev.osc.detune = 12.f;
  rev.tremoloRate = 18.f;  // cylinders firing
  rev.tremoloDepth = 0.35f;
  l.push_back(rev);
  return recipe(sounds::kCarUpgrade, -3.f, std::move(l));
}

SoundRecipe stringUpgrade() {
  // The band plucked three times, a fourth and an octave higher each time: tighter.
  Layer twang = filtered(tone(Waveform::Saw, 196.f, 0.f, 0.55f, {0.001f, 0.25f, 0.3f, 0.18f}), lowPass(3200.f, 450.f, 2.f));
  twang.osc.arpeggio = {0.f, 5.f, 12.f};
  twang.osc.arpeggioStep = 0.09f;
  twang.osc.vibratoRate = 8.f;
  twang.osc.vibratoDepth = 12.f;
  Layer body = twang;
  body.osc.wave = Waveform::Triangle;
  body.osc.frequency = 98.f;
  body.filter = {};
  body.gain = 0.45f;
  std::vector<Layer> l = {twang, body};
  bell(l, 1568.f, 0.18f, 0.35f, 0.25f);
  return recipe(sounds::kStringUpgrade, -3.f, std::move(l));
}

SoundRecipe upgrade() {
  // Level-up sparkle: a fast climb up C major, a shimmer over it.
  Layer arp = tone(Waveform::Triangle, 1046.5f, 0.f, 0.6f, {0.002f, 0.15f, 0.45f, 0.3f}, 0.7f);
  arp.osc.arpeggio = {0.f, 4.f, 7.f, 12.f, 16.f};
  arp.osc.arpeggioStep = 0.05f;
  Layer sparkle = arp;
  sparkle.osc.wave = Waveform::Sine;
  sparkle.osc.frequency = 2093.f;
  sparkle.start = 0.02f;
  sparkle.gain = 0.25f;
  return recipe(sounds::kUpgrade, -4.f,
                {arp, sparkle, noise(0.f, 0.5f, {0.1f, 0.1f, 0.4f, 0.25f}, bandPass(2000.f, 8000.f, 1.2f), 0.25f, 111)});
}

// --- the run ------------------------------------------------------------------------------------

SoundRecipe ropeStretch() {
  // Rubber creaks in stick-slip pulses that quicken as the band tightens.
  Layer creak = filtered(sweep(tone(Waveform::Saw, 58.f, 0.f, 0.85f, {0.05f, 0.1f, 0.9f, 0.12f}), 150.f),
                         bandPass(600.f, 1600.f, 4.f));
  creak.tremoloRate = 24.f;
  creak.tremoloDepth = 0.7f;
  Layer strain = sweep(tone(Waveform::Triangle, 180.f, 0.f, 0.85f, {0.2f, 0.1f, 0.8f, 0.12f}, 0.25f), 420.f);
  return recipe(sounds::kRopeStretch, -6.f, {creak, strain});
}

SoundRecipe engineHum() {
  // 0.8 s holds whole cycles of every tone (55 Hz, 27.5 Hz, 12.5 Hz), so the join only has to
  // hide the noise. The source's pitch (1 to 2.5) takes it from idle to a roar.
  Layer saw = held(filtered(tone(Waveform::Saw, 55.f, 0.f, 0.f, {}), lowPass(750.f, 0.f, 1.2f)));
  saw.osc.voices = 2;
  saw.osc.detune = 6.f;
  Layer sub = held(filtered(tone(Waveform::Square, 27.5f, 0.f, 0.f, {}, 0.6f), lowPass(320.f, 0.f, 0.8f)));
  sub.osc.pulseWidth = 0.3f;  // its even harmonics back the 55 Hz body; the loop's offset is removed
  sub.tremoloRate = 12.5f;
  sub.tremoloDepth = 0.3f;
  Layer grit = held(noise(0.f, 0.f, {}, lowPass(450.f, 0.f, 0.7f), 0.25f, 41));
  return loop(recipe(sounds::kEngineHum, -4.f, {saw, sub, grit}), 0.8f, 0.05f);
}

SoundRecipe gear() {
  // A winch ratchet: ten clicks a second over a low grind. The click at the loop point is drawn
  // past the end too, so the join crossfades a click into its own copy.
  std::vector<Layer> l;
  for (int i = 0; i <= 8; ++i) {
    const float t = 0.1f * static_cast<float>(i);
    l.push_back(noise(t, 0.025f, {0.0003f, 0.018f, 0.f, 0.006f}, bandPass(2400.f, 0.f, 3.f), 0.8f, 120));
    l.push_back(clank(900.f, t, 0.05f, 0.45f));
  }
  l.push_back(held(noise(0.f, 0.f, {}, lowPass(350.f), 0.3f, 121)));
  return loop(recipe(sounds::kGear, -4.f, std::move(l)), 0.8f, 0.05f);
}

SoundRecipe carRelease() {
  // The latch lets go: a metal clunk, then the air moves.
  return recipe(sounds::kCarRelease, -3.f,
                {filtered(sweep(tone(Waveform::Square, 180.f, 0.f, 0.1f, {0.001f, 0.07f, 0.f, 0.02f}), 80.f),
                          lowPass(900.f)),
                 clank(700.f, 0.f, 0.06f, 0.5f), snap(0.f, 2500.f, 0.5f, 130),
                 noise(0.03f, 0.45f, {0.05f, 0.15f, 0.3f, 0.2f}, bandPass(500.f, 2500.f, 1.2f), 0.6f, 131)});
}

SoundRecipe slingRelease() {
  Layer twang = filtered(sweep(tone(Waveform::Saw, 235.f, 0.f, 0.55f, {0.001f, 0.45f, 0.f, 0.1f}), 196.f, 0.05f),
                         lowPass(4500.f, 300.f, 2.f));
  twang.osc.vibratoRate = 9.f;
  twang.osc.vibratoDepth = 15.f;
  Layer body = sweep(tone(Waveform::Triangle, 98.f, 0.f, 0.4f, {0.001f, 0.3f, 0.f, 0.08f}, 0.5f), 92.f);
  return recipe(sounds::kSlingRelease, -2.f,
                {twang, body,
                 noise(0.f, 0.25f, {0.005f, 0.1f, 0.3f, 0.12f}, bandPass(2500.f, 900.f, 1.f), 0.3f, 31)});
}

SoundRecipe skid() {
  // Tyre screech: a narrow squeal that sags as the tyre grips, over rubber rumble.
  Layer squeal = noise(0.f, 0.6f, {0.03f, 0.1f, 0.8f, 0.25f}, bandPass(2100.f, 1700.f, 9.f), 1.f, 140);
  squeal.tremoloRate = 23.f;
  squeal.tremoloDepth = 0.3f;
  Layer tonal = filtered(sweep(tone(Waveform::Square, 1050.f, 0.f, 0.6f, {0.03f, 0.1f, 0.7f, 0.25f}, 0.2f), 880.f),
                         bandPass(2000.f, 1700.f, 4.f));
  tonal.osc.vibratoRate = 9.f;
  tonal.osc.vibratoDepth = 40.f;
  return recipe(sounds::kSkid, -6.f,
                {squeal, tonal, noise(0.f, 0.6f, {0.02f, 0.1f, 0.7f, 0.25f}, lowPass(600.f), 0.35f, 141)});
}

SoundRecipe carLaunch() {
  // Take-off: a thump, the engine revving hard and the rush of air.
  Layer rev = filtered(sweep(tone(Waveform::Saw, 70.f, 0.f, 0.6f, {0.01f, 0.1f, 0.7f, 0.25f}, 0.5f), 210.f, 0.4f),
                       lowPass(1200.f, 0.f, 1.f));
  rev.osc.voices = 2;
  rev.osc.detune = 10.f;
  return recipe(sounds::kCarLaunch, -2.f,
                {sweep(tone(Waveform::Sine, 130.f, 0.f, 0.22f, {0.001f, 0.18f, 0.f, 0.04f}, 0.8f), 48.f, 0.12f),
                 noise(0.f, 0.65f, {0.02f, 0.12f, 0.7f, 0.4f}, bandPass(300.f, 2600.f, 1.f), 0.9f, 3), rev});
}

SoundRecipe carFly() {
  // Air rushing past: two bands of noise swelling and opening, then falling away.
  return recipe(sounds::kCarFly, -4.f,
                {noise(0.f, 1.f, {0.3f, 0.2f, 0.6f, 0.45f}, bandPass(350.f, 1500.f, 1.5f), 1.f, 150),
                 noise(0.05f, 0.9f, {0.3f, 0.2f, 0.5f, 0.4f}, bandPass(700.f, 2600.f, 2.5f), 0.45f, 151),
                 noise(0.1f, 0.7f, {0.25f, 0.1f, 0.4f, 0.3f}, highPass(4000.f), 0.04f, 152)});
}

SoundRecipe booster() {
  // Rocket roar: broad noise with a throbbing rumble under it. Tremolos run whole cycles in the
  // loop (5 and 7.5 Hz in 1.2 s).
  Layer roar = held(noise(0.f, 0.f, {}, lowPass(1800.f, 0.f, 0.8f), 1.f, 160));
  Layer hiss = held(noise(0.f, 0.f, {}, bandPass(3500.f, 0.f, 0.7f), 0.35f, 161));
  hiss.tremoloRate = 7.5f;
  hiss.tremoloDepth = 0.25f;
  Layer rumble = held(filtered(tone(Waveform::Saw, 50.f, 0.f, 0.f, {}, 0.5f), lowPass(250.f)));
  rumble.tremoloRate = 5.f;
  rumble.tremoloDepth = 0.3f;
  return loop(recipe(sounds::kBooster, -3.f, {roar, hiss, rumble}), 1.2f, 0.2f);
}

SoundRecipe scream() {
  // A cartoon "aaah": a wobbling falling voice through the formants of an open vowel.
  Layer voice = tone(Waveform::Saw, 520.f, 0.f, 0.95f, {0.06f, 0.1f, 0.85f, 0.3f});
  voice.osc.endFrequency = 360.f;
  voice.osc.voices = 2;
  voice.osc.detune = 15.f;
  voice.osc.vibratoRate = 6.f;
  voice.osc.vibratoDepth = 35.f;
  std::vector<Layer> l;
  const float formants[][3] = {{800.f, 4.f, 1.f}, {1150.f, 5.f, 0.7f}, {2600.f, 6.f, 0.25f}};  // Hz, q, gain
  for (const auto& f : formants) {
    Layer band = filtered(voice, bandPass(f[0], 0.f, f[1]));
    band.gain = f[2];
    l.push_back(band);
  }
  return recipe(sounds::kScream, -4.f, std::move(l));
}

SoundRecipe carCrash() {
  // A noise burst, a low thud, the body crunching, then loose metal rattling down.
  Layer crunch = noise(0.f, 0.45f, {0.001f, 0.28f, 0.1f, 0.14f}, lowPass(2200.f, 250.f, 0.8f), 0.8f, 5);
  crunch.drive = 0.3f;
  std::vector<Layer> l = {
      sweep(tone(Waveform::Sine, 110.f, 0.f, 0.45f, {0.001f, 0.35f, 0.f, 0.08f}), 38.f, 0.2f), crunch,
      noise(0.f, 0.12f, {0.001f, 0.08f, 0.f, 0.03f}, bandPass(1000.f, 0.f, 0.8f), 0.5f, 6)};
  const float rattle[][2] = {{0.02f, 620.f}, {0.09f, 910.f}, {0.15f, 1340.f}, {0.24f, 760.f},
                             {0.31f, 1120.f}, {0.42f, 540.f}, {0.5f, 980.f}};
  for (int i = 0; i < 7; ++i)
    l.push_back(clank(rattle[i][1], rattle[i][0], 0.07f, 0.7f * (1.f - 0.1f * static_cast<float>(i))));
  for (float hz : {1870.f, 2630.f})
    l.push_back(tone(Waveform::Sine, hz, 0.f, 0.6f, {0.001f, 0.55f, 0.f, 0.05f}, 0.12f));
  return recipe(sounds::kCarCrash, -1.f, std::move(l));
}

SoundRecipe partsBreaking() {
  std::vector<Layer> l;
  // Pieces snapping off: a crack, inharmonic partials struck one after another, debris.
  static constexpr float kPieces[][3] = {
      {1420.f, 0.00f, 0.3f}, {1910.f, 0.02f, 0.24f}, {2650.f, 0.05f, 0.2f}, {3400.f, 0.09f, 0.15f},
      {1750.f, 0.13f, 0.18f}, {2260.f, 0.17f, 0.14f}};
  for (auto& p : kPieces) l.push_back(tone(Waveform::Sine, p[0], p[1], p[2] + 0.04f, {0.0005f, p[2], 0.f, 0.04f}, 0.35f));
  l.push_back(noise(0.f, 0.3f, {0.0005f, 0.15f, 0.05f, 0.1f}, bandPass(2200.f, 900.f, 0.8f), 0.9f, 11));
  l.push_back(noise(0.1f, 0.12f, {0.0005f, 0.08f, 0.f, 0.03f}, bandPass(3000.f, 0.f, 1.f), 0.35f, 12));
  l.push_back(sweep(tone(Waveform::Sine, 180.f, 0.f, 0.12f, {0.001f, 0.09f, 0.f, 0.02f}, 0.6f), 80.f));
  // A metal panel ringing under it.
  l.push_back(filtered(tone(Waveform::Square, 470.f, 0.f, 0.45f, {0.001f, 0.4f, 0.f, 0.05f}, 0.2f),
                       bandPass(1400.f, 0.f, 3.f)));
  return recipe(sounds::kPartsBreaking, -2.f, std::move(l));
}

SoundRecipe waterSplash() {
  return recipe(
      sounds::kWaterSplash, -3.f,
      {noise(0.f, 0.75f, {0.005f, 0.3f, 0.3f, 0.35f}, lowPass(3500.f, 450.f, 0.9f), 1.f, 21),
       noise(0.f, 0.12f, {0.002f, 0.09f, 0.f, 0.03f}, bandPass(1300.f, 0.f, 0.7f), 0.6f, 22),
       sweep(tone(Waveform::Sine, 220.f, 0.f, 0.25f, {0.003f, 0.2f, 0.f, 0.05f}, 0.35f), 80.f),
       // Droplets falling back: short rising blips.
       sweep(tone(Waveform::Sine, 620.f, 0.26f, 0.07f, {0.002f, 0.05f, 0.f, 0.02f}, 0.18f), 1250.f),
       sweep(tone(Waveform::Sine, 780.f, 0.37f, 0.06f, {0.002f, 0.04f, 0.f, 0.02f}, 0.14f), 1500.f),
       sweep(tone(Waveform::Sine, 540.f, 0.46f, 0.06f, {0.002f, 0.04f, 0.f, 0.02f}, 0.1f), 1100.f)});
}

SoundRecipe flag() {
  // The pole thunks into the ground and the cloth flaps.
  Layer flap = noise(0.03f, 0.55f, {0.01f, 0.2f, 0.5f, 0.25f}, bandPass(900.f, 0.f, 0.9f), 0.9f, 170);
  flap.tremoloRate = 12.f;
  flap.tremoloDepth = 0.85f;
  Layer body = noise(0.03f, 0.55f, {0.01f, 0.2f, 0.5f, 0.25f}, lowPass(400.f), 0.4f, 171);
  body.tremoloRate = 12.f;
  body.tremoloDepth = 0.85f;
  return recipe(sounds::kFlag, -4.f,
                {sweep(tone(Waveform::Sine, 160.f, 0.f, 0.15f, {0.001f, 0.11f, 0.f, 0.03f}, 0.8f), 70.f), flap, body,
                 snap(0.f, 1800.f, 0.3f, 172)});
}

SoundRecipe flagPopUp() {
  // A pop, a springy boing and a quick flutter as the flag stands up.
  Layer flutter = noise(0.04f, 0.3f, {0.005f, 0.1f, 0.4f, 0.15f}, bandPass(1400.f, 0.f, 1.f), 0.6f, 175);
  flutter.tremoloRate = 18.f;
  flutter.tremoloDepth = 0.8f;
  Layer boing = sweep(tone(Waveform::Triangle, 300.f, 0.02f, 0.25f, {0.002f, 0.15f, 0.2f, 0.08f}, 0.35f), 600.f, 0.08f);
  boing.osc.vibratoRate = 12.f;
  boing.osc.vibratoDepth = 60.f;
  return recipe(sounds::kFlagPopUp, -4.f,
                {sweep(tone(Waveform::Sine, 350.f, 0.f, 0.08f, {0.001f, 0.05f, 0.f, 0.02f}, 0.8f), 1100.f, 0.05f),
                 boing, flutter});
}

SoundRecipe nextLevel() {
  // "Ta-da": a short A major stab resolving onto D major, a bell on top.
  std::vector<Layer> l;
  auto stab = [&](std::initializer_list<float> notes, float start, float length, float gain) {
    for (float hz : notes) {
      Layer n = filtered(tone(Waveform::Square, hz, start, length, {0.003f, 0.08f, 0.6f, length * 0.5f}, gain),
                         lowPass(3200.f, 1500.f, 0.8f));
      l.push_back(n);  // a plain square: narrow pulses carry an offset the filter keeps
    }
  };
  stab({440.f, 554.37f, 659.25f}, 0.f, 0.13f, 0.35f);
  stab({587.33f, 739.99f, 880.f, 1174.66f}, 0.16f, 0.65f, 0.32f);
  bell(l, 2349.3f, 0.16f, 0.6f, 0.35f);
  l.push_back(sweep(tone(Waveform::Sine, 150.f, 0.16f, 0.25f, {0.001f, 0.2f, 0.f, 0.05f}, 0.7f), 50.f, 0.1f));
  return recipe(sounds::kNextLevel, -2.f, std::move(l));
}

SoundRecipe levelComplete() {
  std::vector<Layer> l;
  const Filter bright = lowPass(3800.f, 2000.f, 0.8f);
  // C5 E5 G5 then C6 held over a C major chord.
  const float notes[] = {523.25f, 659.25f, 783.99f};
  for (int i = 0; i < 3; ++i) {
    l.push_back(filtered(tone(Waveform::Square, notes[i], 0.12f * static_cast<float>(i), 0.14f, {0.003f, 0.06f, 0.6f, 0.04f}, 0.55f), bright));
  }
  Layer top = filtered(tone(Waveform::Square, 1046.5f, 0.36f, 1.1f, {0.004f, 0.2f, 0.6f, 0.5f}, 0.6f), bright);
  top.osc.vibratoRate = 6.f;
  top.osc.vibratoDepth = 14.f;
  l.push_back(top);
  for (float hz : {261.63f, 329.63f, 392.f, 523.25f}) {
    Layer pad = filtered(tone(Waveform::Saw, hz, 0.36f, 1.2f, {0.02f, 0.3f, 0.6f, 0.55f}, 0.22f),
                         lowPass(2200.f, 900.f, 0.8f));
    pad.osc.voices = 2;
    pad.osc.detune = 12.f;
    l.push_back(pad);
  }
  l.push_back(sweep(tone(Waveform::Sine, 150.f, 0.36f, 0.3f, {0.001f, 0.25f, 0.f, 0.05f}, 0.8f), 45.f, 0.1f));
  l.push_back(noise(0.36f, 0.9f, {0.001f, 0.5f, 0.1f, 0.35f}, highPass(5000.f), 0.25f, 51));
  bell(l, 2093.f, 0.36f, 0.8f, 0.25f);
  return recipe(sounds::kLevelComplete, -1.f, std::move(l));
}

// --- pickups ------------------------------------------------------------------------------------

SoundRecipe hoopCollect() {
  // Through the ring: a whoosh and a D major chime climbing.
  std::vector<Layer> l = {noise(0.f, 0.3f, {0.04f, 0.1f, 0.4f, 0.12f}, bandPass(800.f, 3000.f, 1.5f), 0.7f, 180)};
  const float notes[] = {1174.66f, 1760.f, 2349.3f};
  for (int i = 0; i < 3; ++i) bell(l, notes[i], 0.05f + 0.05f * static_cast<float>(i), 0.45f, 0.7f);
  return recipe(sounds::kHoopCollect, -3.f, std::move(l));
}

SoundRecipe boostCollect() {
  // Power-up: a filtered saw shooting up two octaves, a sparkle at the top.
  Layer rise = filtered(sweep(tone(Waveform::Saw, 220.f, 0.f, 0.4f, {0.005f, 0.1f, 0.7f, 0.12f}, 0.6f), 880.f, 0.35f),
                        lowPass(800.f, 5000.f, 2.f));
  rise.osc.voices = 2;
  rise.osc.detune = 14.f;
  Layer chirp = sweep(tone(Waveform::Triangle, 440.f, 0.f, 0.35f, {0.005f, 0.1f, 0.5f, 0.1f}, 0.3f), 1760.f, 0.3f);
  std::vector<Layer> l = {rise, chirp};
  bell(l, 1760.f, 0.3f, 0.3f, 0.5f);
  return recipe(sounds::kBoostCollect, -3.f, std::move(l));
}

SoundRecipe stuntLabel() {
  std::vector<Layer> l;
  bell(l, 1760.f, 0.f, 0.7f, 1.f);
  bell(l, 2637.f, 0.06f, 0.5f, 0.45f);
  return recipe(sounds::kStuntLabel, -3.f, std::move(l));
}

// The constant-power join of a crossfade where the head and the tail correlate by `rho`: plain
// linear weights for a tone that repeats exactly, an equal-power curve for noise.
float joinGain(float w, float rho) {
  return 1.f / std::sqrt(std::max(w * w + (1.f - w) * (1.f - w) + 2.f * rho * w * (1.f - w), 1e-6f));
}

}  // namespace

std::vector<SoundRecipe> gameSoundRecipes() {
  return {ropeStretch(), carFly(),     carLaunch(),     carCrash(),     flag(),          cash(),
          uiClick(),     rewardUpgrade(), carUpgrade(), stringUpgrade(), tick(),         upgrade(),
          levelComplete(), nextLevel(), scream(),       gear(),          carRelease(),   flagPopUp(),
          waterSplash(), booster(),    success(),       coinCollect(),  slider(),        skid(),
          partsBreaking(), upgradeButton(), slingRelease(), coinSingle(), hoopCollect(), boostCollect(),
          engineHum(),   purchase(),   failure(),       stuntLabel(),   countingPoints(), labelSlide()};
}

std::vector<float> renderGameSoundSamples(const SoundRecipe& recipe) {
  if (!recipe.loop || recipe.loopLength <= 0.f) return engine::renderSamples(recipe);
  // Render past the loop point as a one-shot, then fold the tail over the head with weights that
  // keep the level steady whatever the mix of tone and noise.
  const float sr = static_cast<float>(recipe.sampleRate);
  const float fade = std::clamp(recipe.loopCrossfade, 0.f, recipe.loopLength * 0.5f);
  SoundRecipe open = recipe;
  open.loop = false;
  for (Layer& l : open.layers)
    if (l.duration <= 0.f) l.duration = recipe.loopLength + fade - l.start;
  std::vector<float> buf = engine::renderSamples(open);
  const auto loopN = static_cast<std::size_t>(std::lround(recipe.loopLength * sr));
  const auto fadeN = std::min(static_cast<std::size_t>(std::lround(fade * sr)), buf.size() - std::min(buf.size(), loopN));
  buf.resize(std::max(buf.size(), loopN), 0.f);
  double ht = 0, hh = 0, tt = 0;
  for (std::size_t i = 0; i < fadeN; ++i) {
    ht += static_cast<double>(buf[i]) * buf[loopN + i];
    hh += static_cast<double>(buf[i]) * buf[i];
    tt += static_cast<double>(buf[loopN + i]) * buf[loopN + i];
  }
  const float rho = hh > 0 && tt > 0 ? static_cast<float>(ht / std::sqrt(hh * tt)) : 1.f;
  for (std::size_t i = 0; i < fadeN; ++i) {
    const float w = (static_cast<float>(i) + 0.5f) / static_cast<float>(fadeN);
    buf[i] = (buf[i] * w + buf[loopN + i] * (1.f - w)) * joinGain(w, rho);
  }
  buf.resize(loopN);
  // A loop's offset is its exact mean: removing it keeps the join and frees headroom.
  double mean = 0;
  for (float v : buf) mean += v;
  mean /= static_cast<double>(std::max<std::size_t>(buf.size(), 1));
  for (float& v : buf) v -= static_cast<float>(mean);
  engine::normalizePeak(buf, recipe.peakDb);
  return buf;
}

std::shared_ptr<engine::AudioClip> renderGameSound(std::string_view name) {
  if (name == sounds::kMusic) return renderGameMusicClip();
  for (const SoundRecipe& r : gameSoundRecipes())
    if (r.name == name) return std::make_shared<engine::AudioClip>(r.name, renderGameSoundSamples(r), r.sampleRate);
  engine::log::error("sounds: no sound named '{}'", name);
  return nullptr;
}

int registerGameSounds() {
  // The clips are registered at once and render on a few threads while the window opens; a clip's
  // first use waits for its samples (the music, the longest, is needed last: when the level starts).
  struct Work {
    std::vector<SoundRecipe> recipes = gameSoundRecipes();
    std::vector<std::promise<std::vector<float>>> samples{recipes.size()};
  };
  auto work = std::make_shared<Work>();
  static std::vector<std::future<void>> workers;  // joined at exit if start-up ends first
  workers.clear();
  std::promise<std::vector<float>> musicSamples;
  engine::Resources::registerAsset<engine::AudioClip>(
      sounds::kMusic,
      std::make_shared<engine::AudioClip>(sounds::kMusic, musicSamples.get_future().share(), kMusicSampleRate));
  workers.push_back(std::async(std::launch::async, [p = std::move(musicSamples)]() mutable {
    try {
      p.set_value(renderGameMusic());
    } catch (...) {
      p.set_exception(std::current_exception());
    }
  }));
  for (std::size_t i = 0; i < work->recipes.size(); ++i) {
    const SoundRecipe& r = work->recipes[i];
    engine::Resources::registerAsset<engine::AudioClip>(
        r.name, std::make_shared<engine::AudioClip>(r.name, work->samples[i].get_future().share(), r.sampleRate));
  }
  constexpr std::size_t kThreads = 3;
  for (std::size_t t = 0; t < kThreads; ++t)
    workers.push_back(std::async(std::launch::async, [work, t] {
      for (std::size_t i = t; i < work->recipes.size(); i += kThreads) {
        try {
          std::vector<float> samples = renderGameSoundSamples(work->recipes[i]);
          if (samples.empty()) throw std::runtime_error("rendered empty");
          work->samples[i].set_value(std::move(samples));
        } catch (...) {
          work->samples[i].set_exception(std::current_exception());
        }
      }
    }));
  return static_cast<int>(work->recipes.size()) + 1;
}

}  // namespace content
