#pragma once
// Declares a field codec (engine/core/Fields.h) next to its type without including the field tables.
// Declaring it in the type's own header means every field of that type uses it. At global scope:
//   ENGINE_DECLARE_FIELD_CODEC(engine::FloatRange)
// then define write and read in a .cpp that includes Fields.h.
#include <nlohmann/json_fwd.hpp>

namespace engine {
struct FieldReadContext;
template <typename T, typename Enable>
struct FieldCodec;
}  // namespace engine

#define ENGINE_DECLARE_FIELD_CODEC(Type)                                                  \
  template <>                                                                             \
  struct engine::FieldCodec<Type, void> {                                                 \
    static nlohmann::json write(const Type& v);                                           \
    static bool read(const nlohmann::json& v, Type& out, ::engine::FieldReadContext& ctx); \
  };
