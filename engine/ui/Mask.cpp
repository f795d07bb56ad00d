/*
 * Adds the mask's own data field to those of its clipper base.
 */
#include "engine/ui/Mask.h"

#include "engine/ui/UiFields.h"

namespace engine {

void Mask::describe(Fields& f) {
  UiClipper::describe(f);
  f.field("showMaskGraphic", &Mask::showMaskGraphic);
}

}  // namespace engine
