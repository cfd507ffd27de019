// "COMPONENT_CYLINDER": a solid cylinder or truncated cone between two
// points, full, half or quarter, as an O-grid of twelve structured blocks (a
// core of four blocks with convex sides and a ring of eight) built in a
// normalised cross-section, extruded along the axis and mapped to the model.
// Without element counts the command is an element-free rigid shape.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "components.h"
#include "include_transform.h"
#include "logs.h"
#include "mesh_entry.h"
#include "messages.h"
#include "numerics.h"

namespace components {
namespace {

// The single-precision value 0.01 widened to double, which differs slightly from the double
// literal. It sets the size of the flat square that a block occupies before its sides are
// projected.
constexpr double kHundredth = static_cast<double>(0.01f);
constexpr int32_t kMaxAxial = 1000, kMaxAcross = 350;

// A block starts at us, vs and spans du, dv, all in units of kHundredth. Ring blocks have du or dv
// equal to 0 and begin as a line; they gain width only when their two opposite sides are projected
// onto different circles.
struct BlockTable {
  int us, du, vs, dv;
  // Circle centre per side (u-min, u-max, v-min, v-max); none when absent.
  std::array<std::array<double, 2>, 4> centre;
  // This flag, not the centre, decides whether a side is projected: a centre of {0, 0} stands both
  // for the outer circle and for an unused entry.
  std::array<bool, 4> projected;
  // The half flag marks the six blocks with u >= 0, and quarter the three that also have v >= 0.
  bool half, quarter;
};

// Offset of the circle centres for the sides between core and ring. A circle of radius 1 around
// (-0.5, 0) crosses the u axis at 0.5, halfway to the outer circle. Neighbouring core and ring
// blocks must name the same centre, or their shared side would not coincide and could not be
// merged.
constexpr double h = 0.5;
// clang-format off
constexpr BlockTable kBlocks[12] = {
  { 0, 1,  0, 1, {{{0, 0}, {-h, 0}, {0, 0}, {0, -h}}}, {false, true, false, true}, true, true},
  {-1, 1,  0, 1, {{{h, 0}, {0, 0}, {0, 0}, {0, -h}}}, {true, false, false, true}, false, false},
  {-1, 1, -1, 1, {{{h, 0}, {0, 0}, {0, h}, {0, 0}}}, {true, false, true, false}, false, false},
  { 0, 1, -1, 1, {{{0, 0}, {-h, 0}, {0, h}, {0, 0}}}, {false, true, true, false}, true, false},
  { 1, 0,  0, 1, {{{-h, 0}, {0, 0}, {0, 0}, {0, 0}}}, {true, true, false, false}, true, true},
  { 0, 1,  1, 0, {{{0, 0}, {0, 0}, {0, -h}, {0, 0}}}, {false, false, true, true}, true, true},
  {-1, 1,  1, 0, {{{0, 0}, {0, 0}, {0, -h}, {0, 0}}}, {false, false, true, true}, false, false},
  {-1, 0,  0, 1, {{{0, 0}, {h, 0}, {0, 0}, {0, 0}}}, {true, true, false, false}, false, false},
  {-1, 0, -1, 1, {{{0, 0}, {h, 0}, {0, 0}, {0, 0}}}, {true, true, false, false}, false, false},
  {-1, 1, -1, 0, {{{0, 0}, {0, 0}, {0, 0}, {0, h}}}, {false, false, true, true}, false, false},
  { 0, 1, -1, 0, {{{0, 0}, {0, 0}, {0, 0}, {0, h}}}, {false, false, true, true}, true, false},
  { 1, 0, -1, 1, {{{-h, 0}, {0, 0}, {0, 0}, {0, 0}}}, {true, true, false, false}, true, false},
};
// clang-format on

struct Cylinder {
  int32_t part = 0, system = 0, symmetry = 0;
  int64_t n1 = 0, n2 = 0;
  double p0[3]{}, p1[3]{};
  double r1 = 0, r2 = 0, length = 0;
};

Cylinder read_cylinder(const Command& c) {
  Cylinder d;
  d.part = nearest(c.field(1, 2));
  d.n1 = nearest64(c.field(1, 3));
  d.n2 = nearest64(c.field(1, 4));
  // An odd count is rounded up, 5 becoming 6, because each block takes half of it. The comparison
  // with INT64_MAX keeps the increment from overflowing.
  if (d.n2 % 2 != 0 && d.n2 < INT64_MAX) ++d.n2;
  d.system = nearest(c.field(1, 5));
  d.symmetry = nearest(c.field(1, 6));
  if (d.symmetry < 0 || d.symmetry > 2) d.symmetry = 0;
  double axis[3];
  for (int a = 0; a < 3; ++a) {
    d.p0[a] = c.field(2, 1 + a);
    d.p1[a] = c.field(2, 4 + a);
    axis[a] = d.p1[a] - d.p0[a];
  }
  d.r1 = c.field(2, 7);
  // A zero second radius means a straight cylinder with the first radius, so 0 cannot be used to
  // ask for a pointed end.
  d.r2 = c.field(2, 8) == 0.0 ? d.r1 : c.field(2, 8);
  d.length = std::sqrt(dot_(axis, axis));

  if (part_index(d.part) == 0) c.fail(1, 2, kMsgInvalidPartId, d.part);
  // Both counts must be zero, for the shape without elements, or both positive. One without the
  // other is refused here or in the next check.
  if (d.n1 > kMaxAxial || (d.n1 < 1 && d.n2 != 0) || d.n1 < 0)
    c.fail(1, 3, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 3)));
  if (d.n2 > kMaxAcross || (d.n2 < 1 && d.n1 != 0) || d.n2 < 0)
    c.fail(1, 4, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 4)));
  if (d.r1 == 0.0) c.fail(2, 7, kMsgZeroVolumeComponent);
  // A negative radius turns the elements inside out.
  if (!(d.r1 > 0.0)) c.fail(2, 7, kMsgInvalidValue);
  if (!(d.r2 > 0.0)) c.fail(2, 8, kMsgInvalidValue);
  if (!(d.length > 0.0)) c.fail(2, 0, kMsgZeroVolumeComponent);
  // This matches twelve blocks of (n2 / 2)^2 * n1 elements: n2 = 4 and n1 = 10 give 3 * 16 * 10 =
  // 480. The full section is assumed even for a half or quarter. For counts within the limits
  // above, the product is at most 367,500,000.
  if (3 * d.n2 * d.n2 * d.n1 > kMaxElementsPerCommand) c.fail(1, 3, kMsgTooManyElements);
  return d;
}

void echo(const Command& c, const Cylinder& d) {
  echo_title(c);
  echo_int("  Component ID", nearest(c.field(1, 1)));
  echo_text("  Component type", "cylinder", 10);
  echo_int("  Part ID", d.part);
  echo_int("  N1", static_cast<int32_t>(d.n1));
  echo_int("  N2", static_cast<int32_t>(d.n2));
  static constexpr std::string_view kLabels[6] = {"  x0", "  y0", "  z0", "  x1", "  y1", "  z1"};
  for (int a = 0; a < 3; ++a) echo_real(kLabels[a], d.p0[a]);
  for (int a = 0; a < 3; ++a) echo_real(kLabels[3 + a], d.p1[a]);
  echo_real("  Radius 1", d.r1);
  echo_real("  Radius 2", d.r2);
  echo_real("  Length", d.length);
  echo_int("  Coordinate system ID", d.system);
  write_blank_();
}

bool generated(int b, int32_t symmetry) {
  return symmetry == 0 || (symmetry == 1 ? kBlocks[b].half : kBlocks[b].quarter);
}

// The cross-section of block b projected onto its circles, then extruded
// along w = k / N1 with layers of the same (u, v).
Block block_grid(int b, int32_t m, int32_t n1, std::vector<double>& scratch) {
  const BlockTable& t = kBlocks[b];
  // A single layer of (m + 1) * (m + 1) points is enough for the projection, since the section is
  // the same at every station in normalised coordinates.
  Block layer(m, m, 0);
  for (int32_t i = 0; i <= m; ++i)
    for (int32_t n = 0; n <= m; ++n) {
      double* x = &layer.x[3 * layer.at(n, i, 0)];
      x[0] = kHundredth * t.us + kHundredth * t.du * static_cast<double>(n) / m;
      x[1] = kHundredth * t.vs + kHundredth * t.dv * static_cast<double>(i) / m;
      x[2] = 0.0;
    }
  const double q[3] = {0, 0, 0};
  // The projections work in place on the layer, one side after the other, so each starts from the
  // result of the previous one. Nothing else here positions the interior points.
  for (int side = 0; side < 4; ++side) {
    if (!t.projected[static_cast<size_t>(side)]) continue;
    Surface s;
    s.type = kSurfaceCylinder;
    const auto& c = t.centre[static_cast<size_t>(side)];
    // Two points on the cylinder's axis, at heights 0 and 1 above the centre, followed by the
    // radius 1.
    s.p = {c[0], c[1], 0.0, c[0], c[1], 1.0, 1.0};
    component_project_(layer, scratch, {m, m, 0}, side + 1, 1, q, s, std::max(m, n1));
  }
  Block block(m, m, n1);
  for (int32_t k = 0; k <= n1; ++k)
    for (int32_t i = 0; i <= m; ++i)
      for (int32_t n = 0; n <= m; ++n) {
        const double* from = &layer.x[3 * layer.at(n, i, 0)];
        double* x = &block.x[3 * block.at(n, i, k)];
        x[0] = from[0];
        x[1] = from[1];
        x[2] = static_cast<double>(k) / n1;
      }
  return block;
}

// Half the smallest distance of neighbouring points of a block, so that a
// merge joins coinciding points only, however fine the grid.
double smallest_spacing(const Block& b) {
  // Starts above any spacing that can occur in the normalised grid, so the first neighbour pair
  // replaces it.
  double d2 = 1e300;
  for (int32_t k = 0; k <= b.e[2]; ++k)
    for (int32_t j = 0; j <= b.e[1]; ++j)
      for (int32_t i = 0; i <= b.e[0]; ++i) {
        const double* x = &b.x[3 * b.at(i, j, k)];
        const int32_t step[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const auto& s : step) {
          // Only the forward neighbour in each direction is compared, which visits every pair
          // once; the last point of a row has none.
          if (i + s[0] > b.e[0] || j + s[1] > b.e[1] || k + s[2] > b.e[2]) continue;
          const double* y = &b.x[3 * b.at(i + s[0], j + s[1], k + s[2])];
          const double d[3] = {y[0] - x[0], y[1] - x[1], y[2] - x[2]};
          d2 = std::min(d2, dot_(d, d));
        }
      }
  // The full distance is returned; the caller applies the factor of one half.
  return std::sqrt(d2);
}

}  // namespace

void component_cylinder_(const Command& c, Pass& p) {
  const Cylinder d = read_cylinder(c);
  if (p.pass == 1) echo(c, d);
  double a[3], e1[3], e2[3];
  for (int k = 0; k < 3; ++k) a[k] = (d.p1[k] - d.p0[k]) / d.length;
  const double ax = std::abs(a[0]), ay = std::abs(a[1]), az = std::abs(a[2]);
  // e1 is built from the largest axis component, so it cannot come out as a zero vector. An axis
  // of (0, 0, 1) gives e1 = (1, 0, 0) and e2 = (0, 1, 0), so that e1, e2 and the axis are
  // right-handed.
  if (ax >= ay && ax >= az) {
    e1[0] = -a[1], e1[1] = a[0], e1[2] = 0;
  } else if (ay >= az) {
    e1[0] = 0, e1[1] = -a[2], e1[2] = a[1];
  } else {
    e1[0] = a[2], e1[1] = 0, e1[2] = -a[0];
  }
  double length = 0;
  normalize_(e1, length);
  cross_(a, e1, e2);
  const Frame frame = command_frame(c, d.system, 1, 5);

  // Such a command adds no nodes or elements to the totals, and its shape is registered once, in
  // the first pass.
  if (d.n1 == 0 && d.n2 == 0) {
    if (p.pass == 1) define_element_free_component_(c, frame, 5, part_index(d.part));
    return;
  }
  const int32_t m = static_cast<int32_t>(d.n2 / 2), n1 = static_cast<int32_t>(d.n1);
  std::vector<int> blocks;
  for (int b = 0; b < 12; ++b)
    if (generated(b, d.symmetry)) blocks.push_back(b);
  std::vector<Block> grids;
  std::vector<double> scratch;
  int64_t local = 0;
  // The blocks are built and merged in every pass, because the node count is known only once
  // shared points have been joined. Local numbers start at 1 and run on across blocks, so that a
  // sign can carry meaning after the merge.
  for (int b : blocks) {
    grids.push_back(block_grid(b, m, n1, scratch));
    for (int64_t& number : grids.back().number) number = ++local;
  }
  std::vector<double> spacing;
  for (const Block& g : grids) spacing.push_back(smallest_spacing(g));
  const std::array<int32_t, 3> r{m, m, n1};
  for (size_t q = 0; q < grids.size(); ++q)
    for (size_t s = q + 1; s < grids.size(); ++s) {
      // The tolerance is 0.4 times the smaller spacing, capped at 0.001: a spacing of 0.002 gives
      // 0.0008, and one of 0.01 gives the cap. It applies to normalised coordinates, so the size
      // of the model does not matter.
      const double below = 0.5 * std::min(spacing[q], spacing[s]);
      const float tolerance = std::min(0.001f, static_cast<float>(0.8 * below));
      component_merge_(grids[q], grids[s], r, r, tolerance);
    }

  // Closes the gaps left by merged points. Numbers 1, 2, -1, 4 give compact[1] = 1, compact[2] = 2
  // and compact[4] = 3, and the third point resolves to node 1 through its absolute value. A
  // negative number must name a point that was kept, or it would resolve to 0.
  std::vector<int64_t> compact(static_cast<size_t>(local) + 1, 0);
  int64_t nodes = 0;
  for (const Block& g : grids)
    for (size_t at = 0; at < g.number.size(); ++at)
      if (g.number[at] > 0) compact[static_cast<size_t>(g.number[at])] = ++nodes;
  if (p.generating()) {
    const int64_t base = p.node_offset;
    auto id = [&](const Block& g, int32_t n, int32_t i, int32_t k) {
      const int64_t number = g.number[g.at(n, i, k)];
      return base + compact[static_cast<size_t>(number < 0 ? -number : number)];
    };
    for (const Block& g : grids) {
      // Kept points have to be visited in the same order as when compact was filled, since the
      // elements refer to those positions counted from base.
      for (size_t at = 0; at < g.number.size(); ++at) {
        if (g.number[at] <= 0) continue;
        const double* u = &g.x[3 * at];
        // The radius varies linearly with w: with r1 = 2 and r2 = 1 it is 1.5 halfway along. The
        // mapping comes after the merge, so the tolerance never meets model units.
        const double w = u[2], radius = (1 - w) * d.r1 + w * d.r2;
        double local_x[3], x[3];
        for (int k = 0; k < 3; ++k)
          local_x[k] = d.p0[k] + w * d.length * a[k] + radius * u[0] * e1[k] + radius * u[1] * e2[k];
        frame.place(local_x, x);
        if (frame.global) include_transform_coordinate_(x, c.transform);
        p.node(x);
      }
      for (int32_t k = 1; k <= n1; ++k)
        for (int32_t i = 0; i < m; ++i)
          for (int32_t n = 1; n <= m; ++n)
            p.hexahedron(d.part, {id(g, n - 1, i, k - 1), id(g, n, i, k - 1), id(g, n, i + 1, k - 1),
                                  id(g, n - 1, i + 1, k - 1), id(g, n - 1, i, k), id(g, n, i, k),
                                  id(g, n, i + 1, k), id(g, n - 1, i + 1, k)});
    }
  }
  p.nodes += nodes;
  // Advanced here only in passes that do not call p.node for the points.
  if (!p.generating()) p.node_counter += nodes;
  p.node_offset += nodes;
  p.hexahedron_total += static_cast<int64_t>(grids.size()) * m * m * n1;
}

}  // namespace components
