// "COMPONENT_PIPE": a pipe or solid bar between two points, a full circle or
// a sector, with radii that change linearly along the axis. Hollow pipes are
// hexahedra; a solid bar has one axis node per station, prisms in its inner
// ring and hexahedra outside.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "components.h"
#include "include_transform.h"
#include "logs.h"
#include "messages.h"
#include "numerics.h"

namespace components {
namespace {

// r1 and r2 are the inner and outer radius at p0, r3 and r4 those at p1. open is 1 for a sector
// short of the full circle, and columns counts the node columns around it, which is one more than
// the elements when the sector is open.
struct Pipe {
  int32_t part = 0;
  int64_t n1 = 0, n2 = 0, n3 = 0;
  double sector = 0, start = 0;
  double p0[3]{}, p1[3]{};
  double r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  double length = 0, fraction = 0;
  int64_t open = 0, columns = 0;
  bool solid = false;
};

Pipe read_pipe(const Command& c) {
  Pipe d;
  d.part = nearest(c.field(1, 2));
  d.n1 = nearest64(c.field(1, 3));
  d.n2 = nearest64(c.field(1, 4));
  d.n3 = nearest64(c.field(1, 5));
  d.sector = c.field(1, 7);
  d.start = c.field(1, 8);
  for (int a = 0; a < 3; ++a) {
    d.p0[a] = c.field(2, 1 + a);
    d.p1[a] = c.field(2, 4 + a);
  }
  // Sorting lets the two radii of an end be given in either order.
  d.r1 = std::min(c.field(2, 7), c.field(2, 8));
  d.r2 = std::max(c.field(2, 7), c.field(2, 8));
  d.r3 = std::min(c.field(3, 1), c.field(3, 2));
  d.r4 = std::max(c.field(3, 1), c.field(3, 2));
  if (d.r4 == 0.0) {
    d.r3 = d.r1;
    d.r4 = d.r2;
  }
  // Remembered because the default is stricter than an explicit full circle: a sector of 0 needs
  // at least 4 elements around, while 360 is accepted with 3.
  const bool sector_zero = d.sector == 0.0;
  if (sector_zero) d.sector = 360.0;
  double axis[3];
  for (int a = 0; a < 3; ++a) axis[a] = d.p1[a] - d.p0[a];
  d.length = std::sqrt(dot_(axis, axis));
  d.fraction = d.sector / 360.0;
  d.open = d.fraction != 1.0 ? 1 : 0;

  // Checks in their order.
  if (part_index(d.part) == 0) c.fail(1, 2, kMsgInvalidPartId, d.part);
  if (!(d.sector > 0.0 && d.sector <= 360.0)) c.fail(1, 7, kMsgInvalidValue);
  if (d.open == 0 && (sector_zero ? d.n2 < 4 : d.n2 < 3))
    c.fail(1, 4, kMsgTooFewCircumferentialElements);
  auto clamp = [](int64_t v) { return std::clamp<int64_t>(v, -(int64_t{1} << 40), int64_t{1} << 40); };
  // The factors are limited to 2^40 in size, so the product stays within 2^120 and fits in 128
  // bits. The sign of each count is checked only afterwards.
  if (static_cast<__int128>(clamp(d.n1)) * clamp(d.n2) * clamp(d.n3) > kMaxElementsPerCommand)
    c.fail(1, 3, kMsgTooManyElements);
  if (d.n1 < 1) c.fail(1, 3, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 3)));
  if (d.n2 < 1) c.fail(1, 4, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 4)));
  if (d.n3 < 1) c.fail(1, 5, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 5)));
  // Equal radii at the first end leave no wall thickness, and coinciding end points leave no axis
  // direction for nodes() to normalise.
  if (d.r1 == d.r2 || d.length == 0.0) c.fail(2, 0, kMsgZeroVolumeComponent);
  // A negative radius turns the elements inside out.
  for (int f = 7; f <= 8; ++f)
    if (!(c.field(2, f) >= 0.0)) c.fail(2, f, kMsgInvalidValue);
  for (int f = 1; f <= 2; ++f)
    if (!(c.field(3, f) >= 0.0)) c.fail(3, f, kMsgInvalidValue);
  // A bar solid at one end and hollow at the other has no consistent mesh.
  if (d.r1 == 0.0 && d.r3 > 0.0) c.fail(3, 1, kMsgInvalidValue);
  // A single zero at the second end takes the inner radius of the first. With radii 3 and 4 at the
  // first end and 0 and 2 at the second, r3 becomes 3 and fails the test against r4 = 2.
  if (d.r3 == 0.0) d.r3 = d.r1;
  if (d.r4 == 0.0) d.r4 = d.r2;
  // A defaulted inner radius beyond the given outer one turns the wall inside out.
  if (d.r3 > d.r4) c.fail(3, 2, kMsgInvalidValue);
  // By this point r3 is zero only if r1 is, so the inner radius is zero at all stations or at
  // none. The node numbering in elements() depends on that.
  d.solid = d.r1 == 0.0;
  d.columns = d.n2 + d.open;
  return d;
}

void echo(const Command& c, const Pipe& d) {
  echo_title(c);
  echo_int("  Component ID", nearest(c.field(1, 1)));
  echo_text("  Component type", "pipe", 4);
  echo_int("  Part ID", d.part);
  echo_int("  N1", static_cast<int32_t>(d.n1));
  echo_int("  N2", static_cast<int32_t>(d.n2));
  echo_int("  N3", static_cast<int32_t>(d.n3));
  static constexpr std::string_view kEnds[6] = {"  x0", "  y0", "  z0", "  x1", "  y1", "  z1"};
  for (int a = 0; a < 3; ++a) echo_real(kEnds[a], d.p0[a]);
  for (int a = 0; a < 3; ++a) echo_real(kEnds[3 + a], d.p1[a]);
  echo_real("  R1", d.r1);
  echo_real("  R2", d.r2);
  echo_real("  R3", d.r3);
  echo_real("  R4", d.r4);
  echo_int("  Coordinate system ID", nearest(c.field(1, 6)));
  echo_real("  Sector angle", d.sector);
  echo_real("  Start angle", d.start);
  write_blank_();
}

void nodes(const Command& c, Pass& p, const Pipe& d, const Frame& frame) {
  double a[3], e1[3], e2[3], length = 0;
  for (int i = 0; i < 3; ++i) a[i] = d.p1[i] - d.p0[i];
  normalize_(a, length);
  // The branch picks a vector that is perpendicular to the axis and cannot vanish. The start angle
  // is measured from e1 towards e2: for an axis along z that is from (1, 0, 0), and for an axis
  // along x from (0, -1, 0).
  if (std::abs(a[2]) > std::abs(a[0]) && std::abs(a[2]) > std::abs(a[1])) {
    e1[0] = a[2], e1[1] = 0, e1[2] = -a[0];
  } else {
    e1[0] = a[1], e1[1] = -a[0], e1[2] = 0;
  }
  normalize_(e1, length);
  cross_(a, e1, e2);
  const double start = d.start * std::numbers::pi / 180.0;
  for (int64_t i = 0; i <= d.n1; ++i) {
    const double s = static_cast<float>(i) / static_cast<float>(d.n1);
    const double inner = d.r3 * s + d.r1 * (1 - s), outer = d.r4 * s + d.r2 * (1 - s);
    for (int64_t j = 1; j <= d.columns; ++j) {
      // A full circle with n2 = 4 has columns at 0, 90, 180 and 270 degrees and does not repeat
      // the first. A 90 degree sector with n2 = 4 has five, from 0 to 90 in steps of 22.5.
      const double t = static_cast<float>(j - 1) / static_cast<float>(d.n2);
      const double phi = t * 2 * std::numbers::pi * d.fraction + start;
      const double cs = std::cos(phi), sn = std::sin(phi);
      for (int64_t k = 1; k <= d.n3 + 1; ++k) {
        // In a solid bar all columns meet on the axis, so only the first one writes that node. A
        // station then holds columns * n3 + 1 nodes.
        if (inner == 0.0 && k == 1 && j > 1) continue;
        const double q = static_cast<float>(k - 1) / static_cast<float>(d.n3);
        const double r = (1 - q) * inner + q * outer;
        double local[3], x[3];
        for (int m = 0; m < 3; ++m)
          local[m] = d.p0[m] + a[m] * d.length * s + e1[m] * r * cs + e2[m] * r * sn;
        frame.place(local, x);
        if (frame.global) include_transform_coordinate_(x, c.transform);
        p.node(x);
      }
    }
  }
}

void elements(Pass& p, const Pipe& d) {
  const int64_t b = p.node_offset, n3 = d.n3, cols = d.columns;
  // The wrap back to column 0 happens only for a full circle. In an open sector j + 1 is at most
  // n2, which is the last of its n2 + 1 columns.
  auto next = [&](int64_t j) { return j + 1 == cols ? 0 : j + 1; };
  if (!d.solid) {
    // Stations i and columns j count from 0 and radial points k from 1, in the order nodes()
    // writes them. With b = 0, four columns and n3 = 1, id(1, 0, 1) is 9.
    auto id = [&](int64_t i, int64_t j, int64_t k) { return b + i * cols * (n3 + 1) + j * (n3 + 1) + k; };
    for (int64_t i = 1; i <= d.n1; ++i)
      for (int64_t j = 0; j < d.n2; ++j)
        for (int64_t k = 1; k <= n3; ++k) {
          const int64_t j1 = next(j);
          p.hexahedron(d.part, {id(i - 1, j, k), id(i - 1, j, k + 1), id(i - 1, j1, k + 1),
                                id(i - 1, j1, k), id(i, j, k), id(i, j, k + 1), id(i, j1, k + 1),
                                id(i, j1, k)});
        }
    return;
  }
  // The axis node comes first in each station, and k = 1 is the first ring outside it. With b = 0,
  // four columns and n3 = 2, a station has 9 nodes, axis(1) is 10 and id(1, 1, 1) is 13.
  const int64_t station = cols * n3 + 1;
  auto axis = [&](int64_t i) { return b + i * station + 1; };
  auto id = [&](int64_t i, int64_t j, int64_t k) { return b + i * station + 1 + j * n3 + k; };
  for (int64_t i = 1; i <= d.n1; ++i)
    for (int64_t j = 0; j < d.n2; ++j) {
      const int64_t j1 = next(j);
      // The prism is passed as eight nodes, with the axis node of each station repeated to fill
      // the collapsed edge.
      p.prism(d.part, {id(i - 1, j1, 1), id(i - 1, j, 1), id(i, j, 1), id(i, j1, 1), axis(i - 1),
                       axis(i - 1), axis(i), axis(i)});
      // Starts at the second ring, as the prisms fill the first; with n3 = 1 there are no
      // hexahedra, in line with the n3 - 1 in the totals.
      for (int64_t k = 2; k <= n3; ++k)
        p.hexahedron(d.part, {id(i - 1, j, k - 1), id(i - 1, j, k), id(i - 1, j1, k),
                              id(i - 1, j1, k - 1), id(i, j, k - 1), id(i, j, k), id(i, j1, k),
                              id(i, j1, k - 1)});
    }
}

}  // namespace

void component_pipe_(const Command& c, Pass& p) {
  const Pipe d = read_pipe(c);
  if (p.pass == 1) echo(c, d);
  if (d.solid) {
    // A full solid bar with n1 = 2, n2 = 4 and n3 = 2 adds 3 * 9 = 27 nodes, 8 hexahedra and 8
    // prisms.
    p.nodes += (d.n1 + 1) * (d.columns * d.n3 + 1);
    p.hexahedron_total += d.n1 * d.n2 * (d.n3 - 1);
    p.prism_total += d.n1 * d.n2;
  } else {
    p.nodes += (d.n1 + 1) * d.columns * (d.n3 + 1);
    p.hexahedron_total += d.n1 * d.n2 * d.n3;
  }
  const Frame frame = command_frame(c, nearest(c.field(1, 6)), 1, 6);
  if (!p.generating()) return;
  nodes(c, p, d, frame);
  elements(p, d);
  // Moved only after elements(), which numbers from the offset that held before this pipe's nodes
  // were written.
  p.node_offset = p.node_counter;
}

}  // namespace components
