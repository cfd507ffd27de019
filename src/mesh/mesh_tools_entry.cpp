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
// placeholder: duplicate nodes are not merged.
void init_merge_nodes_(int32_t mode, std::span<int32_t> work, std::vector<int32_t>& refine_faces,
                       int32_t& refine_face_count) {}
// placeholder: part thickness is not subdivided.
void subdivide_part_thickness_(int32_t pass, int32_t& new_nodes, int32_t& new_hexahedra,
                               int32_t& new_prisms) {
  new_nodes = new_hexahedra = new_prisms = 0;
}
// placeholder: no hole is trimmed.
void init_trim_hole_(int32_t pass, int32_t& new_prisms, int32_t& holes) {
  new_prisms = holes = 0;
}
// placeholder: the mesh is not transformed.
void init_transform_mesh_() {}
// placeholder: the mesh is not redistributed.
void redistribute_mesh_cartesian_() {}
