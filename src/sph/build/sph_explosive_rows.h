// The equations of state and detonation points that the SPH fill rows take:
// what the build accepts for them in check and normal runs.
#pragma once

#include <cstdint>

namespace sph {

// True when part `part_id` is the part of an *SPH fill row.
bool sph_row_part_(int32_t part_id);

// True when the SPH fill-row part `part_id` may name the equation of state
// with ID `eos_id`: any in a check run (the property record takes it), a JWL
// record in a normal run whose fluid step burns it.
bool sph_row_takes_eos_(int32_t part_id, int32_t eos_id);

// True when some SPH fill-row part names a JWL equation of state that the run
// takes: its detonation points light the charge.
bool sph_explosive_rows_();

}  // namespace sph
