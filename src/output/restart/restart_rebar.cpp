// The rebar block of the keyword-deck restart.
#include "output/restart/restart_rebar.h"

#include <vector>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "mesh_access.h"
#include "output/restart/restart_lines.h"

namespace {

// Record length shared by the integer truss, rebar node and real truss arrays.
constexpr int64_t kWords = 100;
// Field positions are 1-based within a record.
constexpr int kNodeIndex = 2, kTrussEnd1 = 1, kTrussEnd2 = 2, kTrussFailed = 9, kTrussPartId = 10,
              kTrussId = 12;
// Truss reals that *INITIAL_STATE_REBAR restores: diameter, initial length,
// damage, plastic strain and axial stress.
constexpr int kStateWords[5] = {4, 5, 8, 9, 11};

// Both numbers are 1-based: field 9 of truss 2 is word 100 * 1 + 9 = 109.
int32_t itruss(int32_t t, int f) {
  return db_at(slot::ip_rebar_itruss, kWords * (t - 1) + f);
}
int32_t rebar_node_index(int32_t r) {
  return db_at(slot::ip_rebar_inode, kWords * (r - 1) + kNodeIndex);
}

}  // namespace

namespace {

// 1 for every rebar node (1-based) that ends a live truss.
std::vector<char> live_ends() {
  const int32_t nodes = ig(kRebarNodeCount), trusses = ig(kRebarTrussCount);
  // One extra entry lets the 1-based rebar node number index the vector directly; entry 0 stays
  // unused.
  std::vector<char> live_end(static_cast<size_t>(nodes) + 1, 0);
  for (int32_t t = 1; t <= trusses; ++t) {
    if (itruss(t, kTrussFailed) != 0) continue;
    for (int f : {kTrussEnd1, kTrussEnd2}) {
      const int32_t r = itruss(t, f);
      if (r >= 1 && r <= nodes) live_end[r] = 1;
    }
  }
  return live_end;
}

}  // namespace

// Only sets marks and clears none, so marks already made by the caller survive. It uses the same
// live-end test as the *NODE block, which keeps the two sets of nodes in step.
void mark_restart_rebar_nodes(std::span<char> marks) {
  const int32_t nodes = ig(kRebarNodeCount);
  if (nodes < 1) return;
  const std::vector<char> live_end = live_ends();
  for (int32_t r = 1; r <= nodes; ++r) {
    const int32_t g = rebar_node_index(r);
    if (live_end[r] && g >= 1 && g <= static_cast<int32_t>(marks.size())) marks[g - 1] = 1;
  }
}

// The formats put in their own commas, so the cards need no compression. The longest, the state
// card, has 10 + 5 * 11 = 65 characters and fits the short writer, which also moves the leading
// blanks of the first number to the end.
void write_restart_rebar_(int32_t unit) {
  const int32_t nodes = ig(kRebarNodeCount), trusses = ig(kRebarTrussCount);
  const std::vector<char> live_end = live_ends();
  write_restart_line_("*NODE", unit);
  for (int32_t r = 1; r <= nodes; ++r) {
    if (!live_end[r]) continue;
    const int32_t g = rebar_node_index(r);
    // Three coordinates per node, 1-based: node 5 starts at word 13.
    const double* x = &db_at(slot::ip_node_coord, 3LL * g - 2);
    write_restart_line_(fortran_format("(i10,3(\",\",e16.9))", {node_i2u_(g), x[0], x[1], x[2]}),
                        unit);
  }
  write_restart_line_("*ELEMENT_REBAR", unit);
  for (int32_t t = 1; t <= trusses; ++t) {
    // The same test as in live_ends(), so that each truss written here has had its end nodes
    // considered for the *NODE block.
    if (itruss(t, kTrussFailed) != 0) continue;
    write_restart_line_(
        fortran_format("(i10,3(\",\",i10))", {itruss(t, kTrussId), itruss(t, kTrussPartId),
                                              node_i2u_(rebar_node_index(itruss(t, kTrussEnd1))),
                                              node_i2u_(rebar_node_index(itruss(t, kTrussEnd2)))}),
        unit);
  }
  write_restart_line_("*INITIAL_STATE_REBAR", unit);
  for (int32_t t = 1; t <= trusses; ++t) {
    if (itruss(t, kTrussFailed) != 0) continue;
    // The pointer is 0-based while kStateWords counts from 1, hence the minus one below: the
    // diameter, word 4, is r[3].
    const double* r = &db_at(slot::ip_rebar_rtruss, kWords * (t - 1) + 1);
    write_restart_line_(
        fortran_format("(i10,5(\",\",e10.3))",
                       {itruss(t, kTrussId), r[kStateWords[0] - 1], r[kStateWords[1] - 1],
                        r[kStateWords[2] - 1], r[kStateWords[3] - 1], r[kStateWords[4] - 1]}),
        unit);
  }
  write_restart_line_("*END", unit);
}
