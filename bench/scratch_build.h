// Fresh in-memory model database for benchmarks that run the model build on
// keyword data they store themselves: global defaults, no logs, empty pools
// and the parameter store with its "seed" entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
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

// NODE of the unit lattice of (n + 1)^3 nodes from the origin, as the card
// reader stores it.
inline void store_lattice_nodes(int32_t n) {
  const int32_t m = n + 1;
  const int64_t nodes = int64_t{m} * m * m;
  std::vector<int32_t> ids(static_cast<size_t>(nodes));
  std::vector<double> reals(static_cast<size_t>(5 * nodes), 0.0);
  for (int64_t k = 0; k < nodes; ++k) {
    ids[static_cast<size_t>(k)] = static_cast<int32_t>(k + 1);
    reals[static_cast<size_t>(5 * k)] = static_cast<double>(k % m);
    reals[static_cast<size_t>(5 * k + 1)] = static_cast<double>((k / m) % m);
    reals[static_cast<size_t>(5 * k + 2)] = static_cast<double>(k / (int64_t{m} * m));
  }
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), reals);
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(nodes);
  keyword_record_length(0, kKeywordNode) = 1;
  keyword_record_length(1, kKeywordNode) = 5;
}

// PART of ID 1 (material 1) and NODE of the unit lattice of (n + 1)^3 nodes
// from the origin, as the card reader stores them.
inline void store_part_and_lattice_nodes(int32_t n) {
  db_append(db_sub(slot::ip_ikey, kKeywordPart), std::vector<int32_t>{1, 1, 0, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordPart), std::vector<double>(8, 0.0));
  db_append(db_sub(slot::ip_ckey, kKeywordPart), std::string(160, ' '));
  keyword_command_count(kKeywordPart) = 1;
  store_lattice_nodes(n);
}

// ELEMENT_SOLID in the part of ID 1: the n x n x n unit hexahedra on the
// lattice of store_lattice_nodes, IDs from 1, as the card reader stores them.
inline void store_unit_hexahedra(int32_t n) {
  const int32_t m = n + 1;
  auto id = [m](int32_t i, int32_t j, int32_t k) { return 1 + i + m * (j + m * k); };
  std::vector<int32_t> hexes;
  hexes.reserve(static_cast<size_t>(10 * int64_t{n} * n * n));
  int32_t e = 1;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        for (int32_t v :
             {e++, 1, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
              id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)})
          hexes.push_back(v);
  db_append(db_sub(slot::ip_ikey, kKeywordElementSolid), hexes);
  keyword_command_count(kKeywordElementSolid) = e - 1;
  keyword_record_length(0, kKeywordElementSolid) = 10;
}

// PART of ID 1 (material 1), NODE and ELEMENT_SOLID of an n x n x n block of
// unit hexahedra from the origin, as the card reader stores them.
inline void store_unit_block(int32_t n) {
  store_part_and_lattice_nodes(n);
  store_unit_hexahedra(n);
}
