// The material codes (part record entry 30) of the Solid SPH material
// kernel: which codes have a strength model, and which write no pressure of
// their own and so need an equation of state of type 0 to 6. The model
// build refuses a formulation-1000 part that the kernel could not update.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"

namespace sph_solid {

KESTROM_HD constexpr bool has_strength_model(int32_t code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 20:
    case 21:
    case 27:
    case 34:
    case 41:
    case 57:
    case 200:
      return true;
    default:
      return false;
  }
}

KESTROM_HD constexpr bool needs_equation_of_state(int32_t code) {
  return code == 1 || code == 2 || code == 3 || code == 8 || code == 41 || code == 57;
}

KESTROM_HD constexpr bool has_equation_of_state(int32_t type) {
  return type >= 0 && type <= 6;
}

}  // namespace sph_solid
