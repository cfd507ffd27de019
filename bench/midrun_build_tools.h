// The build-time mesh tools replayed on a mid-run state (components_bench and
// mesh_edits_bench with "--dump"). The dumped keyword store keeps the tools'
// commands and the node and element records the build generated from them:
// those records are taken out again (the replay is for decks whose meshes
// are all generated: the bent strip of examples/bent_strip.py), and the
// tools run once more through the build's own steps in its order, each
// timed, the fastest of three rounds on the dump read afresh.
//
// The keyword store lies low in the pools, so every growth or shrink of it
// moves what lies above: in the dumped state that is the whole model, more
// than at the build, where only the arrays made before the tools lie above.
// The bytes above the keyword store are printed with the times.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "midrun_main.h"
#include "model/build/build_internal.h"

struct BuildToolSeconds {
  double components = 1e300, early_merge = 1e300, subdivision = 1e300, holes = 1e300,
         last_merge = 1e300;
  int64_t generated_nodes = 0;     // after the components
  int64_t generated_elements = 0;  // after the components
  int64_t nodes = 0;            // after every tool
  int64_t elements = 0;
  int32_t commands[4] = {};  // components, merges, subdivisions, holes
  double bytes_above = 0.0;  // of the integer and real pools, above the node records
  double move_i = 1e300, move_r = 1e300;  // one move of each pool above the node records
};

namespace midrun_tools {

inline void empty_keyword_records(int32_t kw, bool reals) {
  const slot::I ikey = db_sub(slot::ip_ikey, kw);
  if (const int64_t n = db_capacity(kPoolI, ikey); n > 0) db_expand(ikey, -n);
  if (reals) {
    const slot::R rkey = db_sub(slot::ip_rkey, kw);
    if (const int64_t n = db_capacity(kPoolR, rkey); n > 0) db_expand(rkey, -n);
  }
  keyword_command_count(kw) = 0;
}

// The dumped model with the generated records taken out, as the keyword
// store stood before the tools ran.
inline void before_the_tools(const std::string& dump) {
  midrun_read_dump(dump);
  midrun_hold_output();
  const DbGrowthBatch batch;
  empty_keyword_records(kKeywordNode, true);
  empty_keyword_records(kKeywordElementSolid, false);
  empty_keyword_records(kKeywordElementLprism, false);
  ig(kNodeCount) = 0;
  ig(kLargestNodeId) = 0;
  ig(kLargestElementId) = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) ig(kSolidCountFirst + c - 1) = 0;
}

inline int64_t solid_records() {
  return int64_t{keyword_command_count(kKeywordElementSolid)} +
         keyword_command_count(kKeywordElementLprism);
}

}  // namespace midrun_tools

inline BuildToolSeconds midrun_build_tools(const std::string& dump, int rounds = 3) {
  using namespace midrun_tools;
  BuildToolSeconds s;
  for (int round = 0; round < rounds; ++round) {
    before_the_tools(dump);
    if (round == 0) {
      s.commands[0] = keyword_command_count(kKeywordComponent);
      s.commands[1] = keyword_command_count(kKeywordMergeDuplicatedNodes);
      s.commands[2] = keyword_command_count(kKeywordSubdividePartThickness);
      s.commands[3] = keyword_command_count(kKeywordTrimHole);
      const auto above = [](DbPool p, int64_t first, double bytes) {
        return bytes * static_cast<double>(db_used_size(p) - first + 1);
      };
      s.bytes_above =
          above(kPoolI, db_pair(kPoolI, db_sub(slot::ip_ikey, kKeywordNode) + 1).first, 4.0) +
          above(kPoolR, db_pair(kPoolR, db_sub(slot::ip_rkey, kKeywordNode) + 1).first, 8.0);
    }
    BuildState state;
    s.components = std::min(s.components, midrun_seconds([] { build_components(); }));
    s.generated_nodes = keyword_command_count(kKeywordNode);
    s.generated_elements = solid_records();
    s.early_merge = std::min(s.early_merge, midrun_seconds([&] { build_merge_first_call(state); }));
    s.subdivision = std::min(s.subdivision, midrun_seconds([&] { build_part_thickness(state); }));
    s.holes = std::min(s.holes, midrun_seconds([] { build_trim_holes(); }));
    s.last_merge = std::min(s.last_merge, midrun_seconds([&] { build_merge_last_call(state); }));
    s.nodes = keyword_command_count(kKeywordNode);
    s.elements = solid_records();
    // One growth and one shrink of the node records: two moves of what lies
    // above them in each pool.
    const slot::I ikey = db_sub(slot::ip_ikey, kKeywordNode);
    const slot::R rkey = db_sub(slot::ip_rkey, kKeywordNode);
    s.move_i = std::min(s.move_i, 0.5 * midrun_seconds([&] {
                                    db_expand(ikey, 1000);
                                    db_expand(ikey, -1000);
                                  }));
    s.move_r = std::min(s.move_r, 0.5 * midrun_seconds([&] {
                                    db_expand(rkey, 1000);
                                    db_expand(rkey, -1000);
                                  }));
  }
  return s;
}

// One row per tool in ms per 10^5 nodes of the finished model, and their sum.
inline void midrun_print_build_tools(const BuildToolSeconds& s, bool generation, bool edits) {
  const double per = 1e3 * 1e5 / static_cast<double>(std::max<int64_t>(1, s.nodes));
  std::printf(
      "  build-time tools on the dumped state: %d components, %d merges, %d subdivisions, "
      "%d holes; %lld nodes generated, %lld nodes and %lld solid elements after them; "
      "%.1f MB of the pools above the node records\n",
      s.commands[0], s.commands[1], s.commands[2], s.commands[3],
      static_cast<long long>(s.generated_nodes), static_cast<long long>(s.nodes),
      static_cast<long long>(s.elements), 1e-6 * s.bytes_above);
  std::printf("  %-40s %12s %16s\n", "tool", "ms", "ms per 1e5 nodes");
  const auto row = [&](const char* name, double seconds) {
    std::printf("  %-40s %12.3f %16.3f\n", name, 1e3 * seconds, seconds * per);
  };
  if (generation) row("components (both passes, growth)", s.components);
  if (edits) {
    row("early merge", s.early_merge);
    row("subdivision (merge before it, both passes)", s.subdivision);
    row("holes (both passes)", s.holes);
    row("last merge", s.last_merge);
  }
  if (generation && edits)
    row("build-time tools together",
        s.components + s.early_merge + s.subdivision + s.holes + s.last_merge);
  std::printf("  one move of the pools above the node records (each growth or shrink of them): "
              "integers %.3f ms, reals %.3f ms\n",
              1e3 * s.move_i, 1e3 * s.move_r);
}
