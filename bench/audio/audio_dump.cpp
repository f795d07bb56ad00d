// audio_dump DIR: renders every game sound and the music into DIR/<name>.wav.
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/audio/GameMusic.h"
#include "content/audio/SoundRecipes.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Wav.h"

// Renders each sound recipe and then the music to memory and writes them as WAV files into the
// given directory, created if needed. A failed write is counted and the rest still go out; the
// exit code is 1 if one failed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: audio_dump DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  auto fileOf = [&](const std::string& name) {
    // Drops the part up to the first slash; without one, npos + 1 wraps to 0 and the whole name
    // stays.
    std::string base = name.substr(name.find('/') + 1);
    return (dir / (base + ".wav")).string();
  };
  int failures = 0;
  for (const auto& r : content::gameSoundRecipes())
    failures += engine::writeWav(fileOf(r.name), content::renderGameSoundSamples(r), r.sampleRate) ? 0 : 1;
  failures += engine::writeWav(fileOf(content::sounds::kMusic), content::renderGameMusic(), content::kMusicSampleRate) ? 0 : 1;
  return failures == 0 ? 0 : 1;
}
