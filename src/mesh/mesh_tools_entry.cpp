// Trimming and springback stages called by the time loop.
#include "globals.h"
#include "mesh_entry.h"
#include "model/build/build_placeholders.h"

// placeholder: trim lines are not built yet (the model build refuses *TRIM).
void trimming_() {}
// placeholder: trimmed holes are not built yet (the model build refuses *TRIM_HOLE).
void init_trim_hole_smooth_(std::span<int32_t> face_trim_flag) {}
// placeholder: slab trimming is not built yet.
void trim_slab_() {}
// placeholder: springback is not built yet (the model build refuses *SPRINGBACK).
void springback_() {}
// placeholder: no hole is trimmed.
void init_trim_hole_(int32_t pass, int32_t& new_prisms, int32_t& holes) {
  new_prisms = holes = 0;
}
