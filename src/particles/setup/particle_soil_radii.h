// Soil particle radii shrunk until overlapping neighbours just touch.
#pragma once

#include <cstdint>

namespace pdomain {

// Soil particles n_air + n_he + 1 .. + n_soil of coord (kCoordWords per
// particle, word 4 the radius): every overlapping pair (slots with leak 1
// take no part) shrinks by d / (r_i + r_j), pairs taken in particle order;
// the radius is written to coord word 4 and to rad.
void soil_radius_adjust(int64_t n_air, int64_t n_he, int64_t n_soil, float* coord, float* rad,
                        const int32_t* leak);

}  // namespace pdomain
