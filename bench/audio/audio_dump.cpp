// audio_dump DIR: renders every game sound and the music into DIR/<name>.wav.
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/audio/SoundRecipes.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Wav.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: audio_dump DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  auto fileOf = [&](const std::string& name) {
    std::string base = name.substr(name.find('/') + 1);
    return (dir / (base + ".wav")).string();
  };
  int failures = 0;
  for (const auto& r : content::gameSoundRecipes())
    failures += engine::writeWav(fileOf(r.name), engine::renderSamples(r), r.sampleRate) ? 0 : 1;
  const auto music = content::gameMusicRecipe();
  failures += engine::writeWav(fileOf(music.name), engine::renderMusic(music), music.sampleRate) ? 0 : 1;
  return failures == 0 ? 0 : 1;
}
