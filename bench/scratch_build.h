// Fresh in-memory model database for benchmarks that run the model build on
// keyword data they store themselves: global defaults, no logs, empty pools
// and the parameter store with its "seed" entry.
#pragma once

#include "clocks.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "model/build_internal.h"
#include "parameters.h"

// The parameter store with room for 16 parameters and its "seed" entry.
inline void seed_parameter_store() {
  for (slot::I k : {slot::ip_parm_size, slot::ip_parm_nrow, slot::ip_parm_file, slot::ip_parm_line,
                    slot::ip_parm_used, slot::ip_parm_type})
    db_expand(k, 16);
  db_expand(slot::ip_parm_unit, 32);
  db_expand(slot::ip_parm_scope, 32);
  db_expand(slot::ip_parm_name, kParameterNameWidth * 16);
  db_expand(slot::ip_parm_value, kParameterValueSlots * 16);
  db_expand(slot::ip_parm_unit_sf, 16);
  db_expand(slot::ip_parm_cname, 80 * 16);
  db_expand(slot::ip_file_tree, 200);
  define_variable2_b_("seed", 1.0);
}

inline void fresh_run() {
  set_global_defaults_();
  ig(kLogFilesFlag) = 0;
  toggle_progress_(0);
  clear_keyword_counts_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  seed_parameter_store();
  db_at(slot::ip_parm_size, 1) = 1;
  db_at(slot::ip_parm_nrow, 1) = 1;
  ig(kModelBuildPhase) = 1;
}

// The build phases up to and including the mesh topology, in the driver's order.
inline void build_through_topology(BuildState& build) {
  build_prologue(build);
  set_history_layout_();
  build_model_tables_1(build);
  build_time_command();
  build_output_command();
  build_model_tables_2(build);
  build_topology(build);
}
