// Rebar history rows at the ASCII output times: "rebar.out" (mass and
// energies of every rebar part) and "sensor_rebar.out" (the bar point that
// each rebar sensor watches).
#include <algorithm>
#include <cmath>

#include "connectors/rebar/rebar_records.h"
#include "connectors_entry.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "mesh_access.h"
#include "shape_functions.h"
#include "units.h"

namespace {

constexpr int kUnitSensorRebar = 123, kUnitRebar = 124;
// Fields count from 1, so field f of sensor s is word 20 * (s - 1) + f: field 4 of sensor 3 is
// word 44.
constexpr int64_t kSensorWords = 20;
constexpr int kSensorId = 1, kSensorNode = 2, kSensorRebarNode = 3, kSensorTruss = 4,
              kSensorKind = 20;
constexpr int32_t kRebarSensorKind = 3;

int32_t sensor_word(int32_t s, int f) {
  return db_at(slot::ip_sensor_idata, kSensorWords * (s - 1) + f);
}

// Distance of the node from the anchor point of rebar node r; 0 while the
// node sits at its anchor coordinates.
double slip_of(int32_t r, const double* x) {
  using namespace rebar;
  const double* xi = &rnode(r, kNodeXi);
  const double* xa = &rnode(r, kNodeAnchorXi);
  // The comparison is exact, so any difference in a natural coordinate leads to the full
  // evaluation below.
  if (xi[0] == xa[0] && xi[1] == xa[1] && xi[2] == xa[2]) return 0.0;
  const int32_t element = inode(r, kNodeAnchor), cls = inode(r, kNodeAnchorClass);
  // Both arrays hold 64 entries, the most nodes an anchor element may have here.
  int32_t nodes[64];
  double w[64] = {};
  const int32_t count = element_nodes_(element, cls, nodes);
  element_sfun_(xa, cls, w);
  // The anchor is fixed in natural coordinates of its element, so its place in space is the sum of
  // the element's node coordinates weighted by the shape functions there, and it follows the
  // element as that deforms.
  double p[3] = {0, 0, 0};
  for (int32_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) p[c] += w[i] * coord(nodes[i])[c];
  return distance(p, x);
}

}  // namespace

void rebar_sensor_() {
  using namespace rebar;
  if (ig(kRebarSensorCount) < 1 || !unit_is_open(kUnitSensorRebar)) return;
  const int32_t sensors = ig(kSensorCount);
  for (int32_t s = 1; s <= sensors; ++s) {
    if (sensor_word(s, kSensorKind) != kRebarSensorKind) continue;
    // g indexes the mesh nodes and r the rebar node records; both must mean the same point, since
    // the slip is taken from r's anchor to g's coordinates.
    const int32_t g = sensor_word(s, kSensorNode), r = sensor_word(s, kSensorRebarNode),
                  e = sensor_word(s, kSensorTruss);
    const double* x = coord(g);
    // Three words per node, counted from 1: node 5 starts at word 13.
    const double* v = &db_at(slot::ip_node_velo, 3LL * g - 2);
    // The 14 reals after the ID must match the format's repeat count.
    fwrite_unit(kUnitSensorRebar, "(e13.6,i10,14e13.5)",
                {rg(kCurrentTime), sensor_word(s, kSensorId), x[0], x[1], x[2], v[0], v[1], v[2],
                 rtruss(e, 11), rnode(r, 16), rtruss(e, 12), rnode(r, 8) * rnode(r, 16),
                 rtruss(e, 9), rtruss(e, 16), rtruss(e, 8), slip_of(r, x)});
  }
}

void rebar_ascii_output_() {
  using namespace rebar;
  if (parts() < 1 || !unit_is_open(kUnitRebar)) return;
  for (int32_t p = 1; p <= parts(); ++p)
    fwrite_unit(kUnitRebar, "(e13.6,i10,5e13.5)",
                {rg(kCurrentTime), iglob(p, 1), rglob(p, 1), rglob(p, 2), rglob(p, 3), rglob(p, 4),
                 rglob(p, 5)});
}
