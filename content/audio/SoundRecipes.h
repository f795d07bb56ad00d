#pragma once
// The game's sounds and music as synthesis recipes. registerGameSounds() renders them all at
// start-up and registers each clip with engine::Resources under the names below; scene data sets
// the sound manager's clip fields by these names (kSoundManagerClips).
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/Synth.h"

namespace content {

namespace sounds {
// The sound manager's clips, one per field (the field name with its first letter raised).
inline constexpr const char* kRopeStretch = "Audio/RopeStretch";      // band creaks while dragged
inline constexpr const char* kCarFly = "Audio/CarFly";                // whoosh of the flight
inline constexpr const char* kCarLaunch = "Audio/CarLaunch";          // engine rev at take-off
inline constexpr const char* kCarCrash = "Audio/CarCrash";            // thud, crunch and rattle
inline constexpr const char* kFlag = "Audio/Flag";                    // the flag planted: thunk, flap
inline constexpr const char* kCash = "Audio/Cash";                    // cash register
inline constexpr const char* kUiClick = "Audio/UiClick";              // every menu button
inline constexpr const char* kRewardUpgrade = "Audio/RewardUpgrade";  // coin-reward track
inline constexpr const char* kCarUpgrade = "Audio/CarUpgrade";        // car track: ratchet and rev
inline constexpr const char* kStringUpgrade = "Audio/StringUpgrade";  // slingshot track: rising twang
inline constexpr const char* kTick = "Audio/Tick";                    // payout meter legs
inline constexpr const char* kUpgrade = "Audio/Upgrade";              // level-up sparkle
inline constexpr const char* kLevelComplete = "Audio/LevelComplete";  // fanfare
inline constexpr const char* kNextLevel = "Audio/NextLevel";          // finish zone reached
inline constexpr const char* kScream = "Audio/Scream";                // cartoon "aaah"
inline constexpr const char* kGear = "Audio/Gear";                    // loop: winch ratchet
inline constexpr const char* kCarRelease = "Audio/CarRelease";        // latch lets go
inline constexpr const char* kFlagPopUp = "Audio/FlagPopUp";          // flag springs upright
inline constexpr const char* kWaterSplash = "Audio/WaterSplash";
inline constexpr const char* kBooster = "Audio/Booster";              // loop: rocket roar
inline constexpr const char* kSuccess = "Audio/Success";              // rewards and purchases
inline constexpr const char* kCoinCollect = "Audio/CoinCollect";      // a run of coins into the counter
inline constexpr const char* kSlider = "Audio/Slider";                // level strip slides in
inline constexpr const char* kSkid = "Audio/Skid";                    // tyre screech
inline constexpr const char* kPartsBreaking = "Audio/PartsBreaking";
inline constexpr const char* kUpgradeButton = "Audio/UpgradeButton";
inline constexpr const char* kSlingRelease = "Audio/SlingRelease";    // band twang
inline constexpr const char* kCoinSingle = "Audio/CoinSingle";        // one coin picked up
inline constexpr const char* kHoopCollect = "Audio/HoopCollect";
inline constexpr const char* kBoostCollect = "Audio/BoostCollect";    // boost and magnet pickups

// Clips of the sources and of the template settings.
inline constexpr const char* kEngineHum = "Audio/EngineHum";  // loop on the engine source; pitch follows the pull
inline constexpr const char* kPurchase = "Audio/Purchase";    // button press of purchase buttons
inline constexpr const char* kFailure = "Audio/Failure";      // refusal buzz
inline constexpr const char* kStuntLabel = "Audio/StuntLabel";  // a stunt label appears
inline constexpr const char* kCountingPoints = "Audio/CountingPoints";
inline constexpr const char* kLabelSlide = "Audio/LabelSlide";
inline constexpr const char* kMusic = "Audio/Music";  // loop on the music source
}  // namespace sounds

struct ClipField {
  const char* field;     // SoundManager field
  const char* resource;  // registered clip
};
// Every clip field of the sound manager and the clip scene data gives it.
inline constexpr ClipField kSoundManagerClips[] = {
    {"ropeStretch", sounds::kRopeStretch},     {"carFly", sounds::kCarFly},
    {"carLaunch", sounds::kCarLaunch},         {"carCrash", sounds::kCarCrash},
    {"flag", sounds::kFlag},                   {"cash", sounds::kCash},
    {"uiClick", sounds::kUiClick},             {"rewardUpgrade", sounds::kRewardUpgrade},
    {"carUpgrade", sounds::kCarUpgrade},       {"stringUpgrade", sounds::kStringUpgrade},
    {"tickSound", sounds::kTick},              {"Upgrade", sounds::kUpgrade},
    {"levelComplete", sounds::kLevelComplete}, {"nextLevel", sounds::kNextLevel},
    {"scream", sounds::kScream},               {"gear", sounds::kGear},
    {"carRelease", sounds::kCarRelease},       {"flagPopUp", sounds::kFlagPopUp},
    {"waterSplash", sounds::kWaterSplash},     {"booster", sounds::kBooster},
    {"success", sounds::kSuccess},             {"coinCollect", sounds::kCoinCollect},
    {"slider", sounds::kSlider},               {"skid", sounds::kSkid},
    {"partsBreaking", sounds::kPartsBreaking}, {"upgradeButton", sounds::kUpgradeButton},
    {"slingRelease", sounds::kSlingRelease},   {"coinSingle", sounds::kCoinSingle},
    {"hoopCollect", sounds::kHoopCollect},     {"boostCollect", sounds::kBoostCollect},
};

// Recipes of every sound effect (the recipe's name is its resource name).
std::vector<engine::SoundRecipe> gameSoundRecipes();
// Renders one effect recipe: loops whose body is noise get an equal-power join.
std::vector<float> renderGameSoundSamples(const engine::SoundRecipe& recipe);

// Renders one sound (or the music) by resource name; nullptr (logged) for an unknown name.
std::shared_ptr<engine::AudioClip> renderGameSound(std::string_view name);

// Renders every sound and the music and registers them with engine::Resources. Returns the
// number of clips registered.
int registerGameSounds();

}  // namespace content
