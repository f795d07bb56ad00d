/*
 * Gives the game a shared vocabulary of enumerations and a way to turn a value into text. Each
 * enumeration is paired with a name table at the bottom of the header, and nameOf reads the
 * matching table through engine::enumName. Template lookups and log lines are then built from that
 * text, as UiManager::LoadPannel does with a panel value. A new value therefore needs two edits,
 * the enumerator and its table row. Without the row nameOf yields an empty string, which
 * LoadPannel treats as a missing panel.
 */
#pragma once
// Enumerations shared across the game. The store and resource names use the value names, never the
// numbers: renaming a value orphans what was saved under the old name.
#include <string>
#include <string_view>

#include "engine/core/Enums.h"

namespace game {

// The ten play vehicles; each name is also the vehicle template's resource name.
enum class CarType {
  // The numbers run from 0 to 9 without gaps, but cars, trucks, a bus and a ship are mixed, so the
  // kind of vehicle cannot be told from a numeric range. A new vehicle needs an enumerator, a row
  // in the name table and a template of exactly that name.
  CarRed = 0,
  TruckYellow = 1,
  MonsterTruck = 2,
  TruckGreen = 3,
  TruckWhite = 4,
  BusWhite = 5,
  TruckBlue = 6,
  CarGreen = 7,
  CarBlue = 8,
  ShipGreen = 9,
};

// The car-progress slot of a level scene; per-slot keys end in its name.
enum class CarName { level1 = 0, level2 = 1, level3 = 2, level4 = 3, level5 = 4, level6 = 5, level7 = 6 };

// Visual stage of the vehicle on the car upgrade track.
enum class CarState { State1 = 0, State2, State3, State4, State5, State6, State7, State8 };

// Sound requests of SoundManager::PlayAudio.
enum class Audios {
  // Values are contiguous from 0 to 28. Several names also occur in other enumerations, for
  // example CarUpgrade in RewardsType, LevelComplete in UiPannels and Success in HapticTypes, so
  // text from nameOf identifies a sound only together with the enumeration it came from.
  RopeStretch = 0,
  CarFly = 1,
  CarLaunch = 2,
  CarCrash = 3,
  Flag = 4,
  Cash = 5,
  UiClick = 6,
  RewardUpgrade = 7,
  CarUpgrade = 8,
  StringUpgrade = 9,
  UpgradeSound = 10,
  LevelComplete = 11,
  Scream = 12,
  Gear = 13,
  CarRelease = 14,
  FlagPopUp = 15,
  WaterSplash = 16,
  Booster = 17,
  Success = 18,
  NextLevel = 19,
  Tick = 20,
  CoinCollect = 21,
  Slider = 22,
  Skid = 23,
  PartsBreaking = 24,
  UpgradeBtn = 25,
  SingleCoin = 26,
  Hoop = 27,
  BoostCollect = 28,
};

// UiManager requests LightImpact for its start, back and settings buttons.
enum class HapticTypes { Selection = 0, Success = 1, Warning = 2, Failure = 3, LightImpact = 4, MediumImpact = 5, HeavyImpact = 6 };

// None is -1 so that the real stunts start at 0 and can serve as an index; test for None before
// indexing with a value.
enum class StuntTypes { None = -1, BackFlip = 0, FrontFlip = 1, BarrelRoll = 2 };
enum class StuntDirection { X = 0, Y = 1, Z = 2 };

// What a rewarded video pays for; a requester reacts only to its own value.
enum class RewardsType {
  // The real rewards run from 0 to 9, so a zero-initialised variable reads as CarUpgrade and not
  // as None. Code that means "no reward" has to set None explicitly.
  None = -1,
  CarUpgrade = 0,
  RewardUpgrade = 1,
  SlingUpgrade = 2,
  BoosterUpgrade = 3,
  LevelCompleteCash = 4,
  CarSelection = 5,
  CoinBonus = 6,
  BonusCar = 7,
  BoostOffer = 8,
  BoostCollect = 9,
};

// Panels by the resource name of their template. 10 is kept free and opens nothing.
enum class UiPannels {
  // LoadPannel looks for a template with exactly the spelling used here: UI_CoinsPanel asks for
  // "UI_CoinsPanel", prefix included, while Settings asks for plain "Settings". The prefix is on
  // some values only, so it cannot be added or stripped by rule.
  FlightComplete = 0,
  LevelComplete = 1,
  Settings = 2,
  Pause = 3,
  RateUsPanel = 4,
  UI_CoinsPanel = 5,
  UI_CarBonus = 6,
  UI_BoostBonus = 7,
  UI_MapSelection = 8,
  UI_Customization = 9,
  // Unlike a value with no table row, this one does have a name, "Reserved". It passes
  // LoadPannel's empty-name test and is refused by the template lookup, which relies on no
  // template being called that.
  Reserved = 10,
  UI_DailyRewards = 11,
};

// Customization items; the store holds their names.
enum class VehiclePaintColors {
  // Cars use 0 to 6 and trucks 10 to 15, each block starting with its default, and 7 to 9 are
  // unassigned. Offsets work inside a block, for example 10 + 3 is TruckColor3, but a loop from 0
  // to 15 would also meet 7, 8 and 9, which have neither enumerator nor name.
  Default = 0,
  CarColor1 = 1,
  CarColor2 = 2,
  CarColor3 = 3,
  CarColor4 = 4,
  CarColor5 = 5,
  CarColor6 = 6,
  // Spelled differently from the car block's "Default", so the two defaults stay distinct when
  // held as text.
  TruckDefault = 10,
  TruckColor1 = 11,
  TruckColor2 = 12,
  TruckColor3 = 13,
  TruckColor4 = 14,
  TruckColor5 = 15,
};
// Values after None count up by one, so Type3 is 3. Zero is None here but Default in
// VehicleWingTypes, so the text for the zero choice differs between the two.
enum class VehicleTyreTypes { None = 0, Type1, Type2, Type3, Type4, Type5 };
// Type1 to Type5 are spelled as in VehicleTyreTypes, so a stored "Type2" does not say whether it
// means a tyre or a wing; the place it is stored has to tell.
enum class VehicleWingTypes { Default = 0, Type1, Type2, Type3, Type4, Type5 };

// The value's name as the store and resources spell it ("" for a value without one).
template <typename E>
std::string nameOf(E value) {
  // Builds a string of its own, so callers can keep it or join it to other text. The lookup is
  // resolved when nameOf is instantiated for an enumeration, so that enumeration's table must be
  // visible by then. Files that include this header meet the condition, although the tables follow
  // the template.
  return std::string(engine::enumName(value));
}

}  // namespace game

// The tables stand outside namespace game, hence the game:: qualifiers. In every row the text
// equals the enumerator's spelling, but it is the text that reaches the store and resources:
// changing the quoted name orphans saved data, while changing the enumerator alone does not.
ENGINE_ENUM_NAMES(game::CarType, {game::CarType::CarRed, "CarRed"}, {game::CarType::TruckYellow, "TruckYellow"},
                  {game::CarType::MonsterTruck, "MonsterTruck"}, {game::CarType::TruckGreen, "TruckGreen"},
                  {game::CarType::TruckWhite, "TruckWhite"}, {game::CarType::BusWhite, "BusWhite"},
                  {game::CarType::TruckBlue, "TruckBlue"}, {game::CarType::CarGreen, "CarGreen"},
                  {game::CarType::CarBlue, "CarBlue"}, {game::CarType::ShipGreen, "ShipGreen"})
ENGINE_ENUM_NAMES(game::CarName, {game::CarName::level1, "level1"}, {game::CarName::level2, "level2"},
                  {game::CarName::level3, "level3"}, {game::CarName::level4, "level4"},
                  {game::CarName::level5, "level5"}, {game::CarName::level6, "level6"},
                  {game::CarName::level7, "level7"})
ENGINE_ENUM_NAMES(game::CarState, {game::CarState::State1, "State1"}, {game::CarState::State2, "State2"},
                  {game::CarState::State3, "State3"}, {game::CarState::State4, "State4"},
                  {game::CarState::State5, "State5"}, {game::CarState::State6, "State6"},
                  {game::CarState::State7, "State7"}, {game::CarState::State8, "State8"})
ENGINE_ENUM_NAMES(game::Audios, {game::Audios::RopeStretch, "RopeStretch"}, {game::Audios::CarFly, "CarFly"},
                  {game::Audios::CarLaunch, "CarLaunch"}, {game::Audios::CarCrash, "CarCrash"},
                  {game::Audios::Flag, "Flag"}, {game::Audios::Cash, "Cash"}, {game::Audios::UiClick, "UiClick"},
                  {game::Audios::RewardUpgrade, "RewardUpgrade"}, {game::Audios::CarUpgrade, "CarUpgrade"},
                  {game::Audios::StringUpgrade, "StringUpgrade"}, {game::Audios::UpgradeSound, "UpgradeSound"},
                  {game::Audios::LevelComplete, "LevelComplete"}, {game::Audios::Scream, "Scream"},
                  {game::Audios::Gear, "Gear"}, {game::Audios::CarRelease, "CarRelease"},
                  {game::Audios::FlagPopUp, "FlagPopUp"}, {game::Audios::WaterSplash, "WaterSplash"},
                  {game::Audios::Booster, "Booster"}, {game::Audios::Success, "Success"},
                  {game::Audios::NextLevel, "NextLevel"}, {game::Audios::Tick, "Tick"},
                  {game::Audios::CoinCollect, "CoinCollect"}, {game::Audios::Slider, "Slider"},
                  {game::Audios::Skid, "Skid"}, {game::Audios::PartsBreaking, "PartsBreaking"},
                  {game::Audios::UpgradeBtn, "UpgradeBtn"}, {game::Audios::SingleCoin, "SingleCoin"},
                  {game::Audios::Hoop, "Hoop"}, {game::Audios::BoostCollect, "BoostCollect"})
ENGINE_ENUM_NAMES(game::HapticTypes, {game::HapticTypes::Selection, "Selection"},
                  {game::HapticTypes::Success, "Success"}, {game::HapticTypes::Warning, "Warning"},
                  {game::HapticTypes::Failure, "Failure"}, {game::HapticTypes::LightImpact, "LightImpact"},
                  {game::HapticTypes::MediumImpact, "MediumImpact"}, {game::HapticTypes::HeavyImpact, "HeavyImpact"})
ENGINE_ENUM_NAMES(game::StuntTypes, {game::StuntTypes::None, "None"}, {game::StuntTypes::BackFlip, "BackFlip"},
                  {game::StuntTypes::FrontFlip, "FrontFlip"}, {game::StuntTypes::BarrelRoll, "BarrelRoll"})
ENGINE_ENUM_NAMES(game::StuntDirection, {game::StuntDirection::X, "X"}, {game::StuntDirection::Y, "Y"},
                  {game::StuntDirection::Z, "Z"})
ENGINE_ENUM_NAMES(game::RewardsType, {game::RewardsType::None, "None"}, {game::RewardsType::CarUpgrade, "CarUpgrade"},
                  {game::RewardsType::RewardUpgrade, "RewardUpgrade"}, {game::RewardsType::SlingUpgrade, "SlingUpgrade"},
                  {game::RewardsType::BoosterUpgrade, "BoosterUpgrade"},
                  {game::RewardsType::LevelCompleteCash, "LevelCompleteCash"},
                  {game::RewardsType::CarSelection, "CarSelection"}, {game::RewardsType::CoinBonus, "CoinBonus"},
                  {game::RewardsType::BonusCar, "BonusCar"}, {game::RewardsType::BoostOffer, "BoostOffer"},
                  {game::RewardsType::BoostCollect, "BoostCollect"})
ENGINE_ENUM_NAMES(game::UiPannels, {game::UiPannels::FlightComplete, "FlightComplete"},
                  {game::UiPannels::LevelComplete, "LevelComplete"}, {game::UiPannels::Settings, "Settings"},
                  {game::UiPannels::Pause, "Pause"}, {game::UiPannels::RateUsPanel, "RateUsPanel"},
                  {game::UiPannels::UI_CoinsPanel, "UI_CoinsPanel"}, {game::UiPannels::UI_CarBonus, "UI_CarBonus"},
                  {game::UiPannels::UI_BoostBonus, "UI_BoostBonus"},
                  {game::UiPannels::UI_MapSelection, "UI_MapSelection"},
                  {game::UiPannels::UI_Customization, "UI_Customization"}, {game::UiPannels::Reserved, "Reserved"},
                  {game::UiPannels::UI_DailyRewards, "UI_DailyRewards"})
ENGINE_ENUM_NAMES(game::VehiclePaintColors, {game::VehiclePaintColors::Default, "Default"},
                  {game::VehiclePaintColors::CarColor1, "CarColor1"}, {game::VehiclePaintColors::CarColor2, "CarColor2"},
                  {game::VehiclePaintColors::CarColor3, "CarColor3"}, {game::VehiclePaintColors::CarColor4, "CarColor4"},
                  {game::VehiclePaintColors::CarColor5, "CarColor5"}, {game::VehiclePaintColors::CarColor6, "CarColor6"},
                  {game::VehiclePaintColors::TruckDefault, "TruckDefault"},
                  {game::VehiclePaintColors::TruckColor1, "TruckColor1"},
                  {game::VehiclePaintColors::TruckColor2, "TruckColor2"},
                  {game::VehiclePaintColors::TruckColor3, "TruckColor3"},
                  {game::VehiclePaintColors::TruckColor4, "TruckColor4"},
                  {game::VehiclePaintColors::TruckColor5, "TruckColor5"})
ENGINE_ENUM_NAMES(game::VehicleTyreTypes, {game::VehicleTyreTypes::None, "None"},
                  {game::VehicleTyreTypes::Type1, "Type1"}, {game::VehicleTyreTypes::Type2, "Type2"},
                  {game::VehicleTyreTypes::Type3, "Type3"}, {game::VehicleTyreTypes::Type4, "Type4"},
                  {game::VehicleTyreTypes::Type5, "Type5"})
ENGINE_ENUM_NAMES(game::VehicleWingTypes, {game::VehicleWingTypes::Default, "Default"},
                  {game::VehicleWingTypes::Type1, "Type1"}, {game::VehicleWingTypes::Type2, "Type2"},
                  {game::VehicleWingTypes::Type3, "Type3"}, {game::VehicleWingTypes::Type4, "Type4"},
                  {game::VehicleWingTypes::Type5, "Type5"})
