// The bolt block of the keyword-deck restart.
#include "output/restart/restart_bolts.h"

#include <algorithm>
#include <string>

#include "connectors/welds/bolt_groups.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "output/restart/restart_lines.h"

namespace {

// Maps a node through the split table, so that the deck names the node a split one came from. A
// zero entry, or a table too short to reach v, leaves v unchanged.
int32_t seed_node(int32_t v) {
  if (ig(kNodeSplitting) != 0 && db_view(slot::ip_split_n2m).size() >= v) {
    const int32_t m = db_at(slot::ip_split_n2m, v);
    if (m != 0) v = m;
  }
  return v;
}

}  // namespace

int32_t restart_bolt_entries() {
  // Each entry takes ten integers and a trailing partial one does not count: 25 stored integers
  // with a pair count of 3 give 2 entries.
  const int64_t stored = db_view(slot::ip_bolt_idata).size() / 10;
  return static_cast<int32_t>(std::min<int64_t>(ig(bolts::kBoltPairCount), stored));
}

void write_restart_bolt_(std::span<const int32_t> node_mask, int32_t unit) {
  int32_t counter = 10001;
  const int32_t geometries = ig(kGeometryCount);
  // The scan runs only when the table holds ten words for every geometry; otherwise numbering
  // stays at 10001. A largest ID of 12000 starts it at 12001.
  if (db_view(slot::ip_geo_idata).size() >= 10LL * geometries)
    for (int32_t g = 1; g <= geometries; ++g)
      counter = std::max(counter, db_at(slot::ip_geo_idata, 10LL * (g - 1) + 1) + 1);
  const auto in_mask = [&](int32_t v) {
    return v >= 1 && static_cast<size_t>(v) <= node_mask.size() && node_mask[v - 1] == 1;
  };
  const int32_t entries = restart_bolt_entries();
  for (int32_t b = 1; b <= entries; ++b) {
    const int64_t w = 10LL * (b - 1);
    const int32_t a = seed_node(db_at(slot::ip_bolt_idata, w + 4));
    const int32_t c = seed_node(db_at(slot::ip_bolt_idata, w + 5));
    // Skipping before the first line is written avoids a half-written merge and leaves the counter
    // alone, so the IDs stay consecutive.
    if (!in_mask(a) || !in_mask(c)) continue;
    write_restart_line_("*MERGE", unit);
    write_restart_line_("\"bolt (" + std::to_string(db_at(slot::ip_bolt_idata, w + 2)) + "," +
                            std::to_string(db_at(slot::ip_bolt_idata, w + 3)) + ")\"",
                        unit);
    write_restart_line_(
        restart_card("(a,i5,a,i5)", {"G, ", counter, ", G, ", counter + 1}, kRestartShortLine),
        unit);
    write_restart_line_("*GEOMETRY_SEED_NODE", unit);
    write_restart_line_(restart_card("(i5)", {counter}, kRestartShortLine), unit);
    write_restart_line_(restart_card("(i8,a)", {node_i2u_(c), ", 0, 95.0"}, kRestartShortLine),
                        unit);
    write_restart_line_("*GEOMETRY_SEED_NODE", unit);
    // The second ID takes the node of word 4; the first took that of word 5.
    write_restart_line_(restart_card("(i10)", {counter + 1}, kRestartShortLine), unit);
    write_restart_line_(restart_card("(i8,a)", {node_i2u_(a), ", 0, 95.0"}, kRestartShortLine),
                        unit);
    counter += 2;
  }
  write_restart_line_("*END", unit);
}
