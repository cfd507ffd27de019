// Build phase after the node topology: the geometry store with its face lists
// and echo, the geometry sets, and at the end of the phase the node- and
// element-set reports. The springs, merges, constraint factors, the
// duplicated-element check and the face sets (which need the face tables) of
// this phase run between the geometry sets and the reports as they land.
#include "build_internal.h"
#include "globals.h"
#include "keyword_ids.h"
#include "model_sets.h"

namespace {

// Step 1: geometry store, cell lists of the part-surface geometries and the
// "[ GEOMETRIES ]" echo.
void geometries() {
  const int64_t g = ig(kGeometryCount);
  if (g == 0) return;
  create_array(slot::ip_geo_buk0, g + 1);
  create_array(slot::ip_geo_list_nbuk, 3 * g);
  create_array(slot::ip_geo_list_bbuk, 6 * g);
  create_array(slot::ip_geo_idata, 10 * g);
  create_array(slot::ip_geo_rdata, 10 * g);
  int32_t length = 0;
  init_primitive_(length, 1);
  create_array(slot::ip_geo_list, 50LL * length + 1);
  create_array(slot::ip_geo_list_ptr, int64_t{length} + g);
  create_array(slot::ip_geo_list_outside, int64_t{length} + g);
  init_primitive_(length, 2);
}

}  // namespace

void build_geometries_and_sets(BuildState&) {
  geometries();
  if (command_count(kKeywordSetGeometry) > 0) init_geo_set_();
  write_node_set_info_();
  write_element_set_info_();
}
