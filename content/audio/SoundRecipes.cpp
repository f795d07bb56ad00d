#include "content/audio/SoundRecipes.h"

#include <future>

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

SoundRecipe uiClick() {
  return recipe(sounds::kUiClick, -6.f,
                {sweep(tone(Waveform::Sine, 1900.f, 0.f, 0.045f, {0.001f, 0.03f, 0.f, 0.01f}), 1100.f, 0.03f),
                 tone(Waveform::Triangle, 3800.f, 0.f, 0.02f, {0.0005f, 0.012f, 0.f, 0.005f}, 0.25f),
                 noise(0.f, 0.008f, {0.0005f, 0.006f, 0.f, 0.001f}, highPass(4000.f), 0.2f)});
}

SoundRecipe success() {
  std::vector<Layer> l;
  // E6 then B6, a rising fifth.
  bell(l, 1318.5f, 0.f, 0.35f, 0.8f);
  bell(l, 1975.5f, 0.09f, 0.6f, 0.9f);
  l.push_back(tone(Waveform::Triangle, 659.25f, 0.f, 0.5f, {0.002f, 0.3f, 0.1f, 0.15f}, 0.3f));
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

SoundRecipe coin() {
  Layer blip = filtered(tone(Waveform::Square, 987.8f, 0.f, 0.3f, {0.001f, 0.12f, 0.45f, 0.14f}, 0.8f),
                        lowPass(7000.f, 0.f, 0.7f));
  blip.osc.arpeggio = {0.f, 5.f};  // B5 -> E6
  blip.osc.arpeggioStep = 0.065f;
  Layer shine = tone(Waveform::Sine, 1975.5f, 0.f, 0.3f, {0.001f, 0.1f, 0.3f, 0.14f}, 0.3f);
  shine.osc.arpeggio = {0.f, 5.f};
  shine.osc.arpeggioStep = 0.065f;
  return recipe(sounds::kCoin, -5.f, {blip, shine});
}

SoundRecipe boost() {
  return recipe(
      sounds::kBoost, -3.f,
      {noise(0.f, 0.75f, {0.12f, 0.2f, 0.65f, 0.35f}, bandPass(400.f, 3200.f, 1.4f)),
       filtered(sweep(tone(Waveform::Saw, 70.f, 0.f, 0.7f, {0.08f, 0.2f, 0.6f, 0.3f}, 0.35f), 190.f),
                lowPass(700.f, 0.f, 1.f)),
       noise(0.05f, 0.6f, {0.1f, 0.2f, 0.4f, 0.25f}, highPass(5000.f), 0.15f, 9)});
}

SoundRecipe magnet() {
  Layer hum = sweep(tone(Waveform::Sine, 220.f, 0.f, 0.65f, {0.03f, 0.1f, 0.9f, 0.2f}), 440.f);
  hum.tremoloRate = 14.f;
  hum.tremoloDepth = 0.5f;
  Layer fifth = sweep(tone(Waveform::Triangle, 330.f, 0.f, 0.65f, {0.05f, 0.1f, 0.8f, 0.2f}, 0.4f), 660.f);
  fifth.tremoloRate = 14.f;
  fifth.tremoloDepth = 0.5f;
  fifth.osc.vibratoRate = 7.f;
  fifth.osc.vibratoDepth = 20.f;
  return recipe(sounds::kMagnet, -5.f, {hum, fifth});
}

SoundRecipe launch() {
  return recipe(sounds::kLaunch, -2.f,
                {sweep(tone(Waveform::Sine, 130.f, 0.f, 0.22f, {0.001f, 0.18f, 0.f, 0.04f}, 0.8f), 48.f, 0.12f),
                 noise(0.f, 0.65f, {0.02f, 0.12f, 0.7f, 0.4f}, bandPass(300.f, 2600.f, 1.f), 0.9f, 3),
                 sweep(tone(Waveform::Triangle, 90.f, 0.02f, 0.5f, {0.03f, 0.1f, 0.6f, 0.3f}, 0.25f), 320.f)});
}

SoundRecipe crash() {
  Layer crunch = noise(0.f, 0.4f, {0.001f, 0.25f, 0.1f, 0.12f}, lowPass(1600.f, 200.f, 0.8f), 0.8f, 5);
  crunch.drive = 0.3f;
  return recipe(sounds::kCrash, -1.f,
                {sweep(tone(Waveform::Sine, 115.f, 0.f, 0.45f, {0.001f, 0.35f, 0.f, 0.08f}), 38.f, 0.2f), crunch,
                 noise(0.f, 0.12f, {0.001f, 0.08f, 0.f, 0.03f}, bandPass(850.f, 0.f, 0.8f), 0.45f, 6)});
}

SoundRecipe breakGlass() {
  std::vector<Layer> l;
  // Shards: inharmonic partials struck at slightly different moments.
  static constexpr float kShards[][3] = {
      {2350.f, 0.00f, 0.35f}, {3170.f, 0.02f, 0.28f}, {4420.f, 0.05f, 0.22f}, {5830.f, 0.09f, 0.18f},
      {2910.f, 0.13f, 0.20f}, {3760.f, 0.17f, 0.15f}};
  for (auto& s : kShards) l.push_back(tone(Waveform::Sine, s[0], s[1], s[2] + 0.04f, {0.0005f, s[2], 0.f, 0.04f}, 0.35f));
  l.push_back(noise(0.f, 0.3f, {0.0005f, 0.15f, 0.05f, 0.1f}, highPass(3000.f), 0.7f, 11));
  l.push_back(noise(0.1f, 0.12f, {0.0005f, 0.08f, 0.f, 0.03f}, highPass(4500.f), 0.35f, 12));
  // A metal panel ringing under it.
  l.push_back(filtered(tone(Waveform::Square, 470.f, 0.f, 0.45f, {0.001f, 0.4f, 0.f, 0.05f}, 0.2f),
                       bandPass(1400.f, 0.f, 3.f)));
  return recipe(sounds::kBreak, -2.f, std::move(l));
}

SoundRecipe splash() {
  return recipe(
      sounds::kSplash, -3.f,
      {noise(0.f, 0.75f, {0.005f, 0.3f, 0.3f, 0.35f}, lowPass(3500.f, 450.f, 0.9f), 1.f, 21),
       noise(0.f, 0.12f, {0.002f, 0.09f, 0.f, 0.03f}, bandPass(1300.f, 0.f, 0.7f), 0.6f, 22),
       sweep(tone(Waveform::Sine, 220.f, 0.f, 0.25f, {0.003f, 0.2f, 0.f, 0.05f}, 0.35f), 80.f),
       sweep(tone(Waveform::Sine, 620.f, 0.26f, 0.07f, {0.002f, 0.05f, 0.f, 0.02f}, 0.18f), 1250.f),
       sweep(tone(Waveform::Sine, 780.f, 0.37f, 0.06f, {0.002f, 0.04f, 0.f, 0.02f}, 0.14f), 1500.f)});
}

SoundRecipe slingStretch() {
  Layer creak = filtered(sweep(tone(Waveform::Saw, 58.f, 0.f, 0.85f, {0.05f, 0.1f, 0.9f, 0.12f}), 150.f),
                         bandPass(600.f, 1600.f, 4.f));
  creak.tremoloRate = 24.f;
  creak.tremoloDepth = 0.7f;
  Layer strain = sweep(tone(Waveform::Triangle, 180.f, 0.f, 0.85f, {0.2f, 0.1f, 0.8f, 0.12f}, 0.25f), 420.f);
  return recipe(sounds::kSlingStretch, -6.f, {creak, strain});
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

SoundRecipe engineLoop() {
  // 0.8 s holds whole cycles of every component (55 Hz, 27.5 Hz, 12.5 Hz), so the crossfade only
  // has to hide the noise.
  Layer saw = filtered(tone(Waveform::Saw, 55.f, 0.f, 0.f, {0.f, 0.f, 1.f, 0.f}), lowPass(750.f, 0.f, 1.2f));
  saw.osc.voices = 2;
  saw.osc.detune = 6.f;
  Layer sub = filtered(tone(Waveform::Square, 27.5f, 0.f, 0.f, {0.f, 0.f, 1.f, 0.f}, 0.6f),
                       lowPass(320.f, 0.f, 0.8f));
  sub.osc.pulseWidth = 0.3f;
  sub.tremoloRate = 12.5f;
  sub.tremoloDepth = 0.3f;
  Layer grit = noise(0.f, 0.f, {0.f, 0.f, 1.f, 0.f}, lowPass(450.f, 0.f, 0.7f), 0.25f, 41);
  SoundRecipe r = recipe(sounds::kEngineLoop, -4.f, {saw, sub, grit});
  r.loop = true;
  r.loopLength = 0.8f;
  return r;
}

SoundRecipe stuntDing() {
  std::vector<Layer> l;
  bell(l, 1760.f, 0.f, 0.7f, 1.f);
  bell(l, 2637.f, 0.06f, 0.5f, 0.45f);
  return recipe(sounds::kStuntDing, -3.f, std::move(l));
}

SoundRecipe levelComplete() {
  std::vector<Layer> l;
  const Filter bright = lowPass(3800.f, 2000.f, 0.8f);
  // C5 E5 G5 then C6 held over a C major chord.
  const float notes[] = {523.25f, 659.25f, 783.99f};
  for (int i = 0; i < 3; ++i) {
    Layer n = filtered(tone(Waveform::Square, notes[i], 0.12f * static_cast<float>(i), 0.14f, {0.003f, 0.06f, 0.6f, 0.04f}, 0.55f), bright);
    n.osc.pulseWidth = 0.25f;
    l.push_back(n);
  }
  Layer top = filtered(tone(Waveform::Square, 1046.5f, 0.36f, 1.1f, {0.004f, 0.2f, 0.6f, 0.5f}, 0.6f), bright);
  top.osc.pulseWidth = 0.25f;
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

SoundRecipe rewardOpen() {
  Layer sparkle = tone(Waveform::Triangle, 1046.5f, 0.08f, 0.7f, {0.002f, 0.2f, 0.5f, 0.3f}, 0.6f);
  sparkle.osc.arpeggio = {0.f, 2.f, 4.f, 7.f, 9.f, 12.f, 14.f, 16.f, 19.f};
  sparkle.osc.arpeggioStep = 0.045f;
  Layer shimmer = sparkle;
  shimmer.osc.wave = Waveform::Sine;
  shimmer.osc.frequency = 2093.f;
  shimmer.start = 0.1f;
  shimmer.gain = 0.25f;
  return recipe(sounds::kRewardOpen, -3.f,
                {sweep(tone(Waveform::Sine, 260.f, 0.f, 0.1f, {0.001f, 0.07f, 0.f, 0.03f}, 0.7f), 620.f),
                 noise(0.f, 0.4f, {0.05f, 0.1f, 0.5f, 0.2f}, bandPass(1500.f, 7000.f, 1.2f), 0.35f, 61),
                 sparkle, shimmer});
}

SoundRecipe cashRegister() {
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
  return recipe(sounds::kCashRegister, -2.f, std::move(l));
}

SoundRecipe windLoop() {
  // Gusts come from tremolos with whole cycles in the 3 s loop.
  Layer body = noise(0.f, 0.f, {0.f, 0.f, 1.f, 0.f}, bandPass(520.f, 0.f, 0.6f), 1.f, 91);
  body.tremoloRate = 1.f / 3.f;
  body.tremoloDepth = 0.45f;
  Layer whistle = noise(0.f, 0.f, {0.f, 0.f, 1.f, 0.f}, bandPass(1250.f, 0.f, 2.5f), 0.5f, 92);
  whistle.tremoloRate = 2.f / 3.f;
  whistle.tremoloDepth = 0.7f;
  Layer rumble = noise(0.f, 0.f, {0.f, 0.f, 1.f, 0.f}, lowPass(220.f, 0.f, 0.7f), 0.6f, 93);
  SoundRecipe r = recipe(sounds::kWindLoop, -6.f, {body, whistle, rumble});
  r.loop = true;
  r.loopLength = 3.f;
  r.loopCrossfade = 0.25f;
  return r;
}

}  // namespace

std::vector<SoundRecipe> gameSoundRecipes() {
  return {uiClick(),    success(),      failure(),     coin(),       boost(),      magnet(),     launch(),
          crash(),      breakGlass(),   splash(),      slingStretch(), slingRelease(), engineLoop(), stuntDing(),
          levelComplete(), rewardOpen(), cashRegister(), windLoop()};
}

engine::MusicRecipe gameMusicRecipe() {
  engine::MusicRecipe m;
  m.name = sounds::kMusic;
  m.bpm = 128.f;
  m.bars = 8;
  m.root = 62;  // D major: bright
  m.seed = 11;
  return m;
}

std::shared_ptr<engine::AudioClip> renderGameSound(std::string_view name) {
  if (name == sounds::kMusic) return engine::renderMusicClip(gameMusicRecipe());
  if (name == sounds::kPurchase) name = sounds::kSuccess;
  for (const SoundRecipe& r : gameSoundRecipes())
    if (r.name == name) return engine::renderClip(r);
  engine::log::error("sounds: no sound named '{}'", name);
  return nullptr;
}

int registerGameSounds() {
  // The music is the longest job: it renders on a second thread while the effects render here.
  auto music = std::async(std::launch::async, [] { return engine::renderMusicClip(gameMusicRecipe()); });
  int count = 0;
  for (const SoundRecipe& r : gameSoundRecipes()) {
    auto clip = engine::renderClip(r);
    if (clip->sampleCount() == 0) {
      engine::log::error("sounds: '{}' rendered empty", r.name);
      continue;
    }
    if (r.name == sounds::kSuccess) engine::Resources::registerAsset<engine::AudioClip>(sounds::kPurchase, clip);
    engine::Resources::registerAsset<engine::AudioClip>(r.name, std::move(clip));
    ++count;
  }
  engine::Resources::registerAsset<engine::AudioClip>(sounds::kMusic, music.get());
  return count + 1;
}

}  // namespace content
