// Rebar nodes in their host solids: a uniform grid over the nodes of the
// parts with a material lists the candidate elements of every cell; each
// rebar node is located in the first element of its cell that contains it.
// The same grid, without the material condition, places the coupling
// springs along the flagged bars.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "connectors/rebar/rebar_records.h"
#include "connectors/rebar/rebar_run.h"
#include "connectors/springs/springs.h"
#include "connectors_entry.h"
#include "element_classes.h"
#include "file_names.h"
#include "fortio.h"
#include "logs.h"
#include "mesh_access.h"
#include "model_sets.h"
#include "shape_functions.h"
#include "units.h"

namespace rebar {

namespace {

// Builds a bucket grid over the solid elements and answers "which element holds this point, and at
// which natural coordinates" from it. build_solid_grid fills the grid, which is read-only
// afterwards; locate_in_grid picks a cell with cell_of, tests its candidates with parloc_ and
// accepted, and polishes the first hit with refine. init_rebar_3_ stores the result as the host
// and anchor of the rebar nodes. init_rebar_4_ reads those hosts to size its spring spacing, so it
// depends on init_rebar_3_ having run before it.
constexpr int kUnitContact = 101;
constexpr double kHostTolerance = 1e-10, kPointTolerance = 1e-8;

struct Box {
  double lo[3], hi[3];
};

// Lays the cells over the box of the marked nodes: about one per model node.
void lay_cells(const Box& box, int64_t node_count, int32_t n[3]) {
  double d[3];
  for (int a = 0; a < 3; ++a) d[a] = box.hi[a] - box.lo[a];
  // Edge of a cube holding one node's share of the volume. For a 10 x 10 x 10 box with 1000 nodes
  // the edge is 1, each direction gets 10 + 1 = 11 cells, and the loop below cuts 1331 cells to 10
  // x 10 x 10.
  double a_edge = std::cbrt(d[0] * d[1] * d[2] / static_cast<double>(node_count));
  // A flat box has no volume: the largest extent over the cube root of the
  // node count keeps the cells finite.
  if (!(a_edge > 0.0)) a_edge = std::max({d[0], d[1], d[2]}) / std::cbrt(double(node_count));
  for (int a = 0; a < 3; ++a) {
    // When all extents are zero the edge is zero too; the box then gets a single cell instead of a
    // division by zero.
    const double cells = a_edge > 0.0 ? d[a] / a_edge : 0.0;
    n[a] = cells < 1e9 ? static_cast<int32_t>(cells) + 1 : 1000000000;
  }
  while (int64_t{n[0]} * n[1] * n[2] > node_count) {
    const int32_t largest = std::max({n[0], n[1], n[2]});
    // Directions tied for the largest count shrink together, so equal extents keep equal counts.
    for (int a = 0; a < 3; ++a)
      if (n[a] == largest) n[a] -= 1;
  }
  for (int a = 0; a < 3; ++a) n[a] = std::max(n[a], 1);
}

// The box spans the corner nodes only; it decides which cells list the element, not whether a
// point is inside.
struct Candidate {
  int32_t element, cls;
  double lo[3], hi[3];
};

// The natural coordinates refined to round-off: steps of the element's
// linear correction from the located point (halved where a full step does
// not lower the residual), kept while the residual falls.
void refine(int32_t element, int32_t cls, const double* x, double* xi) {
  int32_t nodes[kMaxElementNodes];
  element_nodes_(element, cls, nodes);
  const std::span<const double> coords = db_view(slot::ip_node_coord).span();
  SolidCorrectionMap map;
  // The map is built once and reused for every step, so one step is exact only for a linear
  // element; others need the repetition below.
  solid_correction_map_(cls, nodes, coords, map);
  // xi keeps the coordinates found by the caller.
  if (map.degenerate) return;
  // Leaves the vector from the interpolated point to x in r and returns its squared length, which
  // is enough for comparisons.
  auto residual = [&](const double* at, double* r) {
    double y[3];
    interpolate_element_point_(cls, nodes, coords, at, y);
    for (int a = 0; a < 3; ++a) r[a] = x[a] - y[a];
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  };
  double r[3];
  double best = residual(xi, r);
  for (int k = 0; k < 60 && best > 0.0; ++k) {
    double d[4], trial[4], rt[3];
    solid_correction_(map, r, d);
    bool improved = false;
    // Tries steps of 1, 0.5, 0.25 and 0.125; if none lowers the residual, the refinement ends.
    for (double step = 1.0; step >= 0.125 && !improved; step *= 0.5) {
      for (int a = 0; a < 4; ++a) trial[a] = xi[a] + step * d[a];
      const double next = residual(trial, rt);
      // The strict comparison means the result is never worse than the starting point and that
      // stagnation at round-off ends the loop.
      if (next < best) {
        improved = true;
        best = next;
        std::copy_n(trial, 4, xi);
        // r must move together with xi, because the next correction is computed from it.
        std::copy_n(rt, 3, r);
      }
    }
    if (!improved) break;
  }
}

}  // namespace

// Tests natural coordinates against the element's range, widened by 1e-5 so that a point on a
// shared face is not lost between neighbours. A hexahedron coordinate of 1.000005 passes and
// 1.00002 fails. Classes outside the three families are refused.
bool accepted(int32_t cls, const double* xi) {
  if (is_hexahedron(cls))
    return std::max({std::abs(xi[0]), std::abs(xi[1]), std::abs(xi[2])}) <= 1.00001;
  if (is_tetrahedron(cls)) return std::min({xi[0], xi[1], xi[2], xi[3]}) >= -1e-5;
  if (is_prism(cls)) return std::min({xi[0], xi[1], xi[2]}) >= -1e-5 && std::abs(xi[3]) <= 1.00001;
  return false;
}

// Returns a cell number from 1, or 0 for a point a full cell or more outside the box. With n = 4
// in one direction, u = -0.5 gives index 1 and u = 4.7 gives 4.
int64_t SolidGrid::cell_of(const double* x) const {
  int64_t index[3];
  for (int a = 0; a < 3; ++a) {
    const double u = (x[a] - x0[a]) / h[a];
    // Written as a negation so that a NaN coordinate also ends here, before the conversion to an
    // integer.
    if (!(u > -1.0 && u < n[a] + 1.0)) return 0;
    // Truncation toward zero: just below the box is the first cell; on the
    // box maximum (and just beyond it) the last.
    index[a] = std::min<int64_t>(static_cast<int64_t>(u) + 1, n[a]);
  }
  // The first direction runs fastest: n = (4, 3, 2) and index (2, 3, 1) give 2 + 4 * 2 = 10. The
  // numbering in build_solid_grid must stay identical to this one.
  return index[0] + int64_t{n[0]} * ((index[1] - 1) + int64_t{n[1]} * (index[2] - 1));
}

// Collects the candidates, chooses a cell size that bounds the entries, then packs the per-cell
// lists into flat arrays by counting first and placing second. Without nodes or candidates the
// grid is returned unfilled, which callers detect with empty().
SolidGrid build_solid_grid(bool with_material) {
  SolidGrid grid;
  const int32_t node_count = ig(kNodeCount);
  if (node_count <= 0) return grid;
  std::vector<int32_t> mask(static_cast<size_t>(node_count), 0);
  int32_t type = 7, id = -100;
  mark_nodes_in_entity_(mask, type, id, 0);
  std::vector<Candidate> candidates;
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
      if (with_material && element_mat_id_(e, cls) == 0) continue;
      element_nodes_(e, cls, nodes);
      Candidate c{e, cls, {1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
      bool all = true;
      for (int32_t k = 0; k < kClassCorners[cls] && all; ++k) {
        const int32_t node = nodes[static_cast<size_t>(k)];
        // One invalid or unmarked corner drops the element. The grid box covers the marked nodes,
        // so the kept candidates lie entirely within it.
        if (node < 1 || node > node_count || mask[static_cast<size_t>(node - 1)] == 0) {
          all = false;
          break;
        }
        const double* x = coord(node);
        for (int a = 0; a < 3; ++a)
          c.lo[a] = std::min(c.lo[a], x[a]), c.hi[a] = std::max(c.hi[a], x[a]);
      }
      if (all) candidates.push_back(c);
    }
  }
  if (candidates.empty()) return grid;
  Box box{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
  for (int32_t node = 1; node <= node_count; ++node) {
    if (mask[static_cast<size_t>(node - 1)] == 0) continue;
    const double* x = coord(node);
    for (int a = 0; a < 3; ++a)
      box.lo[a] = std::min(box.lo[a], x[a]), box.hi[a] = std::max(box.hi[a], x[a]);
  }
  int32_t cells[3];
  lay_cells(box, node_count, cells);
  // The entries are bounded by five per model node; when the candidates
  // alone exceed that, the storage grows with them instead.
  const int64_t total_candidates = static_cast<int64_t>(candidates.size());
  // The cap is never below the candidate count, so a single cell, where each candidate has one
  // entry, always fits. With 1000 nodes, 900 candidates give 5000 and 6000 give 30000.
  const int64_t cap = total_candidates > 5LL * node_count ? 5 * total_candidates : 5LL * node_count;
  double f = 1.0;
  std::vector<int64_t> range;  // per candidate: first and last index per direction
  int64_t entries = 0;
  for (;;) {
    for (int a = 0; a < 3; ++a) {
      // Scaled from the original counts on each attempt: 10 cells become 9, 8, then 7 as f
      // shrinks, and never fewer than one.
      grid.n[a] = std::max(1, static_cast<int32_t>(cells[a] * f));
      grid.x0[a] = box.lo[a];
      const double d = box.hi[a] - box.lo[a];
      // A direction without extent gets width 1, which keeps the divisions by h finite.
      grid.h[a] = d > 0.0 ? d / grid.n[a] : 1.0;
    }
    range.assign(6 * candidates.size(), 0);
    entries = 0;
    for (size_t q = 0; q < candidates.size(); ++q) {
      int64_t span = 1;
      for (int a = 0; a < 3; ++a) {
        // With x0 = 0 and five cells of width 2, an element from 3 to 6 covers cells 2 to 4. An
        // upper end on the box maximum computes n + 1 and is clamped to n.
        const int64_t first = std::max<int64_t>(
            1, static_cast<int64_t>((candidates[q].lo[a] - grid.x0[a]) / grid.h[a]) + 1);
        const int64_t last = std::min<int64_t>(
            grid.n[a], static_cast<int64_t>((candidates[q].hi[a] - grid.x0[a]) / grid.h[a]) + 1);
        range[6 * q + a] = first;
        range[6 * q + 3 + a] = last;
        span *= std::max<int64_t>(0, last - first + 1);
      }
      entries += span;
    }
    if (entries <= cap || (grid.n[0] == 1 && grid.n[1] == 1 && grid.n[2] == 1)) break;
    f *= 0.9;
  }
  const int64_t cell_count = int64_t{grid.n[0]} * grid.n[1] * grid.n[2];
  // The extra slot 0 stays zero, so that cell 1 also finds its beginning at start[c - 1].
  grid.start.assign(static_cast<size_t>(cell_count) + 1, 0);
  auto for_cells = [&](size_t q, auto visit) {
    for (int64_t k = range[6 * q + 2]; k <= range[6 * q + 5]; ++k)
      for (int64_t j = range[6 * q + 1]; j <= range[6 * q + 4]; ++j)
        for (int64_t i = range[6 * q]; i <= range[6 * q + 3]; ++i)
          visit(i + int64_t{grid.n[0]} * ((j - 1) + int64_t{grid.n[1]} * (k - 1)));
  };
  for (size_t q = 0; q < candidates.size(); ++q)
    for_cells(q, [&](int64_t c) { ++grid.start[static_cast<size_t>(c)]; });
  // start[c] becomes the end of cell c; the entries are placed from the end
  // backwards, so a cell lists its candidates in reverse insertion order.
  for (int64_t c = 1; c <= cell_count; ++c) grid.start[c] += grid.start[c - 1];
  // Placement counts down in a copy because start must survive as the lookup table. Counts of 2, 0
  // and 3 give start = 0, 2, 2, 5, and cell 3 fills entries 4, 3, 2.
  std::vector<int64_t> fill(grid.start.begin(), grid.start.end());
  grid.element.assign(static_cast<size_t>(entries), 0);
  grid.cls.assign(static_cast<size_t>(entries), 0);
  for (size_t q = 0; q < candidates.size(); ++q)
    for_cells(q, [&](int64_t c) {
      const int64_t at = --fill[static_cast<size_t>(c)];
      grid.element[static_cast<size_t>(at)] = candidates[q].element;
      grid.cls[static_cast<size_t>(at)] = candidates[q].cls;
    });
  // start[c - 1] .. start[c] - 1 (0-based) are the entries of cell c.
  return grid;
}

// On failure element and cls are 0 and xi is untouched; on success xi receives four values. Where
// several elements accept the point, the list order decides, so the candidate collected last wins.
bool locate_in_grid(const SolidGrid& grid, const double* x, double tol, int32_t& element,
                    int32_t& cls, double* xi) {
  element = cls = 0;
  if (grid.empty()) return false;
  const int64_t c = grid.cell_of(x);
  if (c == 0) return false;
  for (int64_t q = grid.start[static_cast<size_t>(c - 1)]; q < grid.start[static_cast<size_t>(c)];
       ++q) {
    const int32_t e = grid.element[static_cast<size_t>(q)], k = grid.cls[static_cast<size_t>(q)];
    double trial[4] = {0, 0, 0, 0};
    parloc_(e, k, x, trial, tol);
    // Acceptance is judged on the coordinates from parloc_, before the refinement.
    if (!accepted(k, trial)) continue;
    refine(e, k, x, trial);
    element = e;
    cls = k;
    std::copy_n(trial, 4, xi);
    return true;
  }
  return false;
}

}  // namespace rebar

using namespace rebar;

namespace {

void write_contact_row() {
  if (ig(kLogFilesFlag) != 1 || ig(kRebarContact) != 1) return;
  // The header goes out only when this call opens the unit; with the unit already open just the
  // row is added.
  if (!unit_is_open(kUnitContact)) {
    if (!unit_open(kUnitContact, file_name_slot(kSlotContact), UnitMode::kWrite)) return;
    write_unit_system_out_(kUnitContact);
    for (const char* line : {"#------------------------------------------|--------|",
                             "#                  title                   |   id   |",
                             "#------------------------------------------|--------|"})
      fwrite_unit(kUnitContact, "(a53)", {line});
  }
  fwrite_unit(kUnitContact, "(a42,i10)", {"#%Rebar -> FE                             ", 0});
  fwrite_unit(kUnitContact, "(a1)", {"#"});
}

}  // namespace

void init_rebar_3_() {
  const SolidGrid grid = build_solid_grid(true);
  // Leaving here also skips the transfer preparation and the contact row.
  if (grid.empty()) return;
  const int32_t count = nodes();
#pragma omp parallel for schedule(dynamic, 256)
  // Iterations share the grid for reading and write only the rows of their own node r. A node that
  // is not located keeps its earlier host fields.
  for (int32_t r = 1; r <= count; ++r) {
    int32_t element = 0, cls = 0;
    double xi[4] = {0, 0, 0, 0};
    if (!locate_in_grid(grid, coord(inode(r, kNodeIndex)), kHostTolerance, element, cls, xi))
      continue;
    // Host and anchor start out identical, here and in the class and coordinates below.
    inode(r, kNodeHost) = inode(r, kNodeAnchor) = element;
    inode(r, kNodeHostClass) = inode(r, kNodeAnchorClass) = cls;
    inode(r, kNodeHostPart) = element_pid_(element, cls);
    for (int a = 0; a < 4; ++a) rnode(r, kNodeXi + a) = rnode(r, kNodeAnchorXi + a) = xi[a];
  }
  rebar_transfer_prepare_();
  write_contact_row();
}

void init_rebar_4_() {
  bool solids = false;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    solids = solids || solid_element_count(cls) > 0;
  if (!solids) return;
  const SolidGrid grid = build_solid_grid(false);
  if (grid.empty()) return;
  const double dt = rg(kRebarTimeStep);
  // Cube root of the host volume divided by the class order: volume 8 and order 2 give 1. It needs
  // a located host, hence the zero check before its calls.
  auto host_size = [](int32_t r) {
    const int32_t e = inode(r, kNodeHost), c = inode(r, kNodeHostClass);
    return std::cbrt(element_volume_(e, c)) / kClassOrder[c];
  };
  for (int32_t t = 1; t <= trusses(); ++t) {
    if (itruss(t, kTrussSpringFlag) == 0) continue;
    const int32_t r1 = itruss(t, kTrussEnd1), r2 = itruss(t, kTrussEnd2);
    if (inode(r1, kNodeHost) == 0 || inode(r2, kNodeHost) == 0) continue;
    const double h = std::min(host_size(r1), host_size(r2));
    // Copies: the springs grow the real pool, which may move.
    double x1[3], x2[3];
    std::copy_n(coord(itruss(t, kTrussNode1)), 3, x1);
    std::copy_n(coord(itruss(t, kTrussNode2)), 3, x2);
    const double length = distance(x1, x2);
    const double ratio = length / h;
    // From 0.5 upwards llround gives at least 1, so the divisions by n below are valid; a NaN
    // ratio is skipped as well.
    if (!(ratio >= 0.5)) continue;
    const int64_t n = std::llround(ratio);
    const double mb = rtruss(t, kTrussMass);
    for (int64_t j = 1; j <= n; ++j) {
      // Spaces the points evenly and leaves out the bar ends: n = 3 gives s = 0.25, 0.5 and 0.75.
      const double s = static_cast<double>(j) / static_cast<double>(n + 1);
      double p[3];
      for (int a = 0; a < 3; ++a) p[a] = (1.0 - s) * x1[a] + s * x2[a];
      int32_t element = 0, cls = 0;
      double xi[4] = {0, 0, 0, 0};
      // A point outside the solids gets no spring, and the others keep their share of 1 / n.
      if (!locate_in_grid(grid, p, kPointTolerance, element, cls, xi)) continue;
      const double mass = std::max(element_mass_(element, cls), mb);
      const double ms = 0.1 * mass / static_cast<double>(n);
      // Chosen so that sqrt(ms / k) equals dt: ms = 0.2 and dt = 1e-6 give k = 2e11. The step cap
      // below therefore comes to half of dt, or stays at a smaller earlier value.
      const double k = ms / (dt * dt);
      const std::array<double, 4> at{s, 0.0, 0.0, 0.0};
      const std::array<double, 4> in{xi[0], xi[1], xi[2], xi[3]};
      init_spring_3d_(t, element, kTrussClass, cls, at, in, k, ms, 0);
      rtruss(t, kTrussStepCap) = std::min(rtruss(t, kTrussStepCap), 0.5 * std::sqrt(ms / k));
    }
  }
}
