#pragma once
// The game's vector icons, drawn procedurally from signed-distance shapes into one anti-aliased RGBA
// atlas (so icons and panels batch together). Icons are white, to be tinted by Image.color, except
// the coin and the star, which come in gold. Also the white rounded rectangle (nine-sliced) and disc
// that panels and round buttons are made of.
#include <memory>
#include <string_view>

#include "engine/ui/UiTexture.h"

namespace engine {

enum class IconKind {
  Coin, Lock, Hand, Star, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Gear, Speaker, SpeakerOff,
  Vibration, VibrationOff, Map, Car, Boost, Magnet, Check, Close,
  Count
};

class Icons {
 public:
  static constexpr int kCell = 128;  // atlas pixels per icon

  static Sprite get(IconKind kind);
  static Sprite roundedRect();  // white, corner radius 30 px, nine-slice borders 33 px
  static Sprite circle();       // white disc
  static std::shared_ptr<UiTexture> atlas();

  static const char* name(IconKind kind);
  static bool parse(std::string_view name, IconKind& out);  // case-insensitive
};

}  // namespace engine
