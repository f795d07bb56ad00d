#pragma once
// Process-wide (static) fields of component classes, readable by the automation protocol by class
// name, e.g. a registry's attempt counter.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Inspect {
 public:
  using StaticsWriter = std::function<void(nlohmann::json& out)>;
  static void registerStatics(std::string className, StaticsWriter writer);
  static const StaticsWriter* statics(std::string_view className);
};

}  // namespace engine
