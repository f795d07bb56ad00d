#pragma once
// The automation `ads` command over whatever ad service the app runs: configure the local ad
// network's fill and how a showing ad is watched, and read its state.
//
//   {"cmd":"ads","fill":"never"}     no ad loads from now on
//   {"cmd":"ads","watch":true}       every ad plays to its end and closes (false: closed early)
//   {"cmd":"ads"}                    {"ok":true,"state":{...}}
#include <nlohmann/json.hpp>

#include "engine/platform/AdNetwork.h"

namespace engine::automation {

class AdsHost {
 public:
  virtual ~AdsHost() = default;
  virtual void setAdFill(AdFill fill) = 0;
  virtual void setAdWatch(AdWatch watch) = 0;
  // Loaded, showing and paid, as the service sees them.
  virtual nlohmann::json adState() const = 0;
};

// Serves `ads` through `host` (nullptr: "not available" again).
void registerAdsCommand(AdsHost* host);

}  // namespace engine::automation
