#pragma once
// Fixed texts that stored keys are built from.

namespace Skyvane::Scripts::Utility {

struct Constants {
  static constexpr const char* VEHICLE_PAINT_PREF = "Paint,";
  static constexpr const char* VEHICLE_TYRE_PREF = "Tyre,";
  static constexpr const char* VEHICLE_WINGS_PREF = "Wings,";
  static constexpr const char* TUTORIAL_SHOP_PREF = "ShopTutorial";
  static constexpr const char* boosterTutorialPref = "BoosterTutorial";
};

}  // namespace Skyvane::Scripts::Utility
