#pragma once
// The game's music: one song of four eight-bar sections (verse, chorus, breakdown, second chorus)
// over a steady four-chord progression, arranged here from the engine's instruments. Each part
// (a drum groove, a bass line, a melody) is rendered once and placed wherever it plays; tails that
// run past the end wrap to the start, so the loop joins seamlessly.
#include <memory>
#include <vector>

namespace engine {
class AudioClip;
}

namespace content {

inline constexpr int kMusicSampleRate = 22050;  // Hz: a soft mix needs no more, and it halves the memory
inline constexpr float kMusicBpm = 120.f;
inline constexpr int kMusicBars = 32;

float gameMusicLength();  // s
std::vector<float> renderGameMusic();
std::shared_ptr<engine::AudioClip> renderGameMusicClip();

}  // namespace content
