#pragma once
// The game's sounds and music as synthesis recipes. registerGameSounds() renders them all at
// start-up and registers each clip with engine::Resources under the names below.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/MusicSynth.h"
#include "engine/audio/Synth.h"

namespace content {

namespace sounds {
inline constexpr const char* kUiClick = "Audio/UiClick";
inline constexpr const char* kSuccess = "Audio/Success";    // also under kPurchase
inline constexpr const char* kPurchase = "Audio/Purchase";
inline constexpr const char* kFailure = "Audio/Failure";
inline constexpr const char* kCoin = "Audio/Coin";
inline constexpr const char* kBoost = "Audio/Boost";
inline constexpr const char* kMagnet = "Audio/Magnet";
inline constexpr const char* kLaunch = "Audio/Launch";
inline constexpr const char* kCrash = "Audio/Crash";
inline constexpr const char* kBreak = "Audio/Break";
inline constexpr const char* kSplash = "Audio/Splash";
inline constexpr const char* kSlingStretch = "Audio/SlingStretch";
inline constexpr const char* kSlingRelease = "Audio/SlingRelease";
inline constexpr const char* kEngineLoop = "Audio/EngineLoop";  // loop; its pitch follows the car
inline constexpr const char* kStuntDing = "Audio/StuntDing";
inline constexpr const char* kLevelComplete = "Audio/LevelComplete";
inline constexpr const char* kRewardOpen = "Audio/RewardOpen";
inline constexpr const char* kCashRegister = "Audio/CashRegister";
inline constexpr const char* kWindLoop = "Audio/WindLoop";  // loop
inline constexpr const char* kMusic = "Audio/Music";        // loop
}  // namespace sounds

// Recipes of every sound effect (the recipe's name is its resource name).
std::vector<engine::SoundRecipe> gameSoundRecipes();
engine::MusicRecipe gameMusicRecipe();

// Renders one sound (or the music) by resource name; nullptr (logged) for an unknown name.
std::shared_ptr<engine::AudioClip> renderGameSound(std::string_view name);

// Renders every sound and the music and registers them with engine::Resources. Returns the
// number of clips registered.
int registerGameSounds();

}  // namespace content
