#pragma once
// A set of vector icons, drawn procedurally from signed-distance shapes into one anti-aliased RGBA
// atlas (so icons and panels batch together). Icons are white, to be tinted by Image.color, except
// the coin and the star, which come in gold. Also the white rounded rectangle (nine-sliced) and disc
// that panels and round buttons are made of. Each sprite carries its name ("Coin", "RoundedRect",
// "Circle"), which is how data names it.
#include <memory>
#include <string_view>

#include "engine/core/Enums.h"
#include "engine/ui/UiTexture.h"

namespace engine {

enum class IconKind {
  Coin, Lock, Hand, Star, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Gear, Speaker, SpeakerOff,
  Vibration, VibrationOff, Map, Car, Boost, Magnet, Check, Close, Music, MusicOff,
  Count
};

class Icons {
 public:
  static constexpr int kCell = 128;  // atlas pixels per icon

  static Sprite get(IconKind kind);
  static Sprite roundedRect();  // white, corner radius 30 px, nine-slice borders 33 px
  static Sprite circle();       // white disc
  static std::shared_ptr<UiTexture> atlas();
  // Starts drawing the atlas on a worker thread (it takes tens of milliseconds), so that the first
  // screen showing an icon does not wait for it; a use meanwhile waits for that build. Once only.
  static void prepareInBackground();
  // Waits for that build, if one was started (before teardown: it reads the shapes' tables).
  static void waitForBackground();

  static std::string_view name(IconKind kind);
  static bool parse(std::string_view name, IconKind& out);  // case-insensitive
  // An icon, the rounded rectangle or the disc by name (case-insensitive); false when none.
  static bool find(std::string_view name, Sprite& out);
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::IconKind, {engine::IconKind::Coin, "Coin"}, {engine::IconKind::Lock, "Lock"},
                  {engine::IconKind::Hand, "Hand"}, {engine::IconKind::Star, "Star"},
                  {engine::IconKind::ArrowLeft, "ArrowLeft"}, {engine::IconKind::ArrowRight, "ArrowRight"},
                  {engine::IconKind::ArrowUp, "ArrowUp"}, {engine::IconKind::ArrowDown, "ArrowDown"},
                  {engine::IconKind::Gear, "Gear"}, {engine::IconKind::Speaker, "Speaker"},
                  {engine::IconKind::SpeakerOff, "SpeakerOff"}, {engine::IconKind::Vibration, "Vibration"},
                  {engine::IconKind::VibrationOff, "VibrationOff"}, {engine::IconKind::Map, "Map"},
                  {engine::IconKind::Car, "Car"}, {engine::IconKind::Boost, "Boost"},
                  {engine::IconKind::Magnet, "Magnet"}, {engine::IconKind::Check, "Check"},
                  {engine::IconKind::Close, "Close"}, {engine::IconKind::Music, "Music"},
                  {engine::IconKind::MusicOff, "MusicOff"})
