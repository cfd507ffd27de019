// The per-element size factors of the solid classes: the real array of each
// class code (entry 0 stands in for class 1) and its entries per element.
#pragma once

#include <cstdint>

#include "database/slots.h"
#include "element_classes.h"

inline constexpr slot::R kSizeFactorSlots[10] = {
    slot::ip_tetl_size_sf, slot::ip_tetl_size_sf, slot::ip_hexl_size_sf, slot::ip_tetq_size_sf,
    slot::ip_hexq_size_sf, slot::ip_tetc_size_sf, slot::ip_hexc_size_sf, slot::ip_pril_size_sf,
    slot::ip_priq_size_sf, slot::ip_pric_size_sf};

// Entries per element: 2 for tetrahedra, 4 for hexahedra, 3 for prisms.
inline constexpr int32_t size_factor_entries(int32_t c) {
  return is_tetrahedron(c) ? 2 : (is_hexahedron(c) ? 4 : 3);
}
