// Real output through OpenAL Soft: the wave driver writes what the device mixes to a file, which
// is read back and measured. OpenAL reads its configuration once per process, so this file holds
// the only device test of its executable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio_test_util.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/core/Core.h"

using namespace engine;
using namespace audiotest;

namespace {

struct Segment {
  std::size_t begin, end;  // samples
};

// Stretches of sound separated by at least `gap` samples of silence.
std::vector<Segment> soundingSegments(const std::vector<float>& s, std::size_t gap) {
  std::vector<Segment> out;
  std::size_t quiet = gap;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > 0.02f) {
      if (quiet >= gap) out.push_back({i, i});
      out.back().end = i + 1;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return out;
}

}  // namespace

TEST(WaveDevice, PlaysAudibleSamplesAndPitchTwoDoublesTheFrequency) {
  const auto dir = std::filesystem::temp_directory_path() / ("sling-audio-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto wav = dir / "out.wav";
  const auto conf = dir / "alsoft.conf";
  {
    std::ofstream f(conf);
    f << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n[wave]\nfile=" << wav.string()
      << "\n";
  }
  // CTest's environment says null; this test wants the wave writer.
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);

  SoundRecipe tone;
  tone.name = "tone";
  tone.peakDb = -6.f;
  Layer l;
  l.osc.frequency = 440.f;
  l.duration = 0.3f;
  l.env = {0.005f, 0.f, 1.f, 0.005f};
  tone.layers = {l};

  {
    Engine engine;
    AudioSystem audio(false);
    ASSERT_FALSE(audio.silent()) << "the wave driver should open";
    auto* src = GameObject::create("speaker")->addComponent<AudioSource>();
    src->playOnAwake = false;
    src->clip = renderClip(tone);

    // The wave driver mixes in real time, so the frames do too.
    auto runFor = [&](float seconds) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
      auto last = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = std::chrono::steady_clock::now();
        engine.frame(std::chrono::duration<float>(now - last).count());
        last = now;
      }
    };
    runFor(0.1f);
    for (float pitch : {1.f, 2.f}) {
      src->pitch = pitch;
      src->play();
      ASSERT_TRUE(src->isPlaying());
      runFor(0.3f / pitch + 0.1f);
      EXPECT_FALSE(src->isPlaying());
      runFor(0.15f);
    }

    // A 3D source on the right of a turned listener sounds from the right.
    GameObject* ears = GameObject::create("ears");
    ears->addComponent<AudioListener>();
    ears->transform().setPosition({3, 1, -2});
    ears->transform().setEulerAngles({0, 90, 0});
    src->transform().setPosition(ears->transform().position() + ears->transform().right() * 4.f);
    src->spatialBlend = 1.f;
    src->pitch = 1.f;
    src->play();
    runFor(0.45f);
    EXPECT_FALSE(src->isPlaying());
  }  // closing the device finishes the file

  WavData out;
  ASSERT_TRUE(readWav(wav.string(), out));
  ASSERT_GT(out.frames(), 0u);
  ASSERT_EQ(out.channels, 2);
  const std::vector<float> left = out.channel(0), right = out.channel(1);
  std::vector<float> loudest(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) loudest[i] = std::abs(left[i]) > std::abs(right[i]) ? left[i] : right[i];
  EXPECT_GT(peak(loudest), 0.1f) << "the device wrote silence";

  const auto segments = soundingSegments(loudest, static_cast<std::size_t>(out.sampleRate) / 20);
  ASSERT_EQ(segments.size(), 3u);
  const std::vector<float>& mono = left;
  const float rate = static_cast<float>(out.sampleRate);
  auto frequencyOf = [&](const Segment& s) {
    const std::size_t margin = static_cast<std::size_t>(0.02f * rate);  // skip the fades
    return dominantFrequency(slice(mono, s.begin + margin, s.end - s.begin - 2 * margin), out.sampleRate, 100.f, 2000.f);
  };
  const float f1 = frequencyOf(segments[0]);
  const float f2 = frequencyOf(segments[1]);
  EXPECT_NEAR(f1, 440.f, 8.f);
  EXPECT_NEAR(f2 / f1, 2.f, 0.03f);
  // And the doubled pitch plays in half the time.
  const float len1 = static_cast<float>(segments[0].end - segments[0].begin) / rate;
  const float len2 = static_cast<float>(segments[1].end - segments[1].begin) / rate;
  EXPECT_NEAR(len1, 0.3f, 0.02f);
  EXPECT_NEAR(len2, 0.15f, 0.02f);

  auto level = [&](const std::vector<float>& channel, const Segment& seg) {
    return rms(slice(channel, seg.begin, seg.end - seg.begin));
  };
  EXPECT_NEAR(level(left, segments[0]), level(right, segments[0]), 0.1f * level(left, segments[0])) << "2D is centred";
  EXPECT_GT(level(right, segments[2]), 2.f * level(left, segments[2])) << "the source is on the listener's right";

  std::filesystem::remove_all(dir);
}
