// "COMPONENT_BOX" and "COMPONENT_BOX_IRREGULAR": a structured block of linear
// hexahedra mapped from the unit cube, trilinearly from eight corners or with
// the 20-node serendipity functions when mid-edge points are given.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "components.h"
#include "globals.h"
#include "include_transform.h"
#include "logs.h"
#include "mesh_entry.h"
#include "messages.h"
#include "numerics.h"

namespace components {
namespace {

using Point = std::array<double, 3>;

// Corners of each edge 9..20 of the parametric cube.
constexpr int kEdgeCorners[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                     {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};

// Points are indexed by their node number, so slot 0 stays unused. The given flags mark only
// mid-edge points read from a card; irregular_corners fills the others with straight-edge
// midpoints. One given point is enough to set serendipity, after which nodes() weighs all twenty
// points.
struct Shape {
  std::array<Point, 21> point{};  // 1..8 corners, 9..20 mid-edge points
  std::array<bool, 21> given{};
  bool serendipity = false;
};

// The twenty shape functions at (xi, eta, zeta); 8 when trilinear.
void shape_functions(double r, double s, double t, bool serendipity, double* n) {
  const double r1 = 1 - r, s1 = 1 - s, t1 = 1 - t;
  // The trilinear branch leaves n[9] to n[20] unwritten, so a caller may read only the first eight
  // weights in this case.
  if (!serendipity) {
    n[1] = r1 * s1 * t1;
    n[2] = r * s1 * t1;
    n[3] = r * s * t1;
    n[4] = r1 * s * t1;
    n[5] = r1 * s1 * t;
    n[6] = r * s1 * t;
    n[7] = r * s * t;
    n[8] = r1 * s * t;
    return;
  }
  // With r, s and t running from 0 to 1, each function is 1 at its own point and 0 at the other
  // nineteen. Halfway along edge 9, at (0.5, 0, 0), n[9] is 4 * 0.5 * 0.5 = 1 while n[1] is 0.5 *
  // (1 - 1) = 0.
  n[1] = r1 * s1 * t1 * (1 - 2 * r - 2 * s - 2 * t);
  n[2] = r * s1 * t1 * (2 * r - 2 * s - 2 * t - 1);
  n[3] = r * s * t1 * (2 * r + 2 * s - 2 * t - 3);
  n[4] = r1 * s * t1 * (2 * s - 2 * r - 2 * t - 1);
  n[5] = r1 * s1 * t * (2 * t - 2 * r - 2 * s - 1);
  n[6] = r * s1 * t * (2 * r + 2 * t - 2 * s - 3);
  n[7] = r * s * t * (2 * r + 2 * s + 2 * t - 5);
  n[8] = r1 * s * t * (2 * s + 2 * t - 2 * r - 3);
  // Mid-edge functions are grouped by edge direction: 9, 11, 13 and 15 run along r, the even ones
  // from 10 to 16 along s, and 17 to 20 along t. The numbering has to agree with kEdgeCorners,
  // which supplies the midpoints for the same indices.
  n[9] = 4 * r * r1 * s1 * t1;
  n[11] = 4 * r * r1 * s * t1;
  n[13] = 4 * r * r1 * s1 * t;
  n[15] = 4 * r * r1 * s * t;
  n[10] = 4 * s * s1 * r * t1;
  n[12] = 4 * s * s1 * r1 * t1;
  n[14] = 4 * s * s1 * r * t;
  n[16] = 4 * s * s1 * r1 * t;
  n[17] = 4 * t * t1 * r1 * s1;
  n[18] = 4 * t * t1 * r * s1;
  n[19] = 4 * t * t1 * r * s;
  n[20] = 4 * t * t1 * r1 * s;
}

struct Counts {
  int32_t nx, ny, nz;
};

// Checks of card 1 in their order: 308, 94, 1.
Counts read_counts(const Command& c, int32_t& part) {
  int64_t n[3];
  for (int a = 0; a < 3; ++a) {
    n[a] = nearest64(c.field(1, 3 + a));
    // A zero count stands for one element in that direction: 0, 4, 5 is read as 1, 4, 5. Only
    // negative counts are left for the range check below.
    if (n[a] == 0) n[a] = 1;
  }
  // Formed in 128 bits from clamped factors: never overflows.
  auto clamp = [](int64_t v) { return std::clamp<int64_t>(v, -(int64_t{1} << 40), int64_t{1} << 40); };
  // Negative counts enter this product as well, since their own check comes later. Two large
  // negative counts give a large positive product and are reported as too many elements first.
  const __int128 elements = static_cast<__int128>(clamp(n[0])) * clamp(n[1]) * clamp(n[2]);
  if (elements > kMaxElementsPerCommand) c.fail(1, 3, kMsgTooManyElements);
  for (int a = 0; a < 3; ++a)
    if (n[a] < 1) c.fail(1, 3 + a, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 3 + a)));
  part = nearest(c.field(1, 2));
  if (part_index(part) == 0) c.fail(1, 2, kMsgInvalidPartId, part);
  // Every accepted count is at least 1, so none of them can exceed the product checked above. The
  // narrowing therefore keeps the values as long as that limit itself fits in 32 bits.
  return {static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2])};
}

// The sorted box of card 2 (a NaN first value takes the other).
void box_corners(const Command& c, Shape& shape, Point& lower, Point& extent) {
  double volume = 1.0;
  for (int a = 0; a < 3; ++a) {
    const double v0 = c.field(2, 1 + a), v1 = c.field(2, 4 + a);
    lower[static_cast<size_t>(a)] = std::isnan(v0) ? v1 : std::min(v0, v1);
    // The extent does not depend on the order of the two values: 5 and 2 give a lower bound of 2
    // and an extent of 3. A NaN in either value makes the extent NaN, which carries into the
    // volume.
    extent[static_cast<size_t>(a)] = std::abs(v1 - v0);
    volume *= extent[static_cast<size_t>(a)];
  }
  // The negated comparison catches a NaN volume as well as a zero one; volume <= 0.0 would let NaN
  // through.
  if (!(volume > 0.0)) c.fail(2, 0, kMsgZeroVolumeComponent);
  for (int corner = 1; corner <= 8; ++corner) {
    // Corner offsets in x, y, z of the parametric cube's corner order.
    static constexpr int kHigh[9][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // For a box from (0, 0, 0) to (2, 3, 4), corner 3 has offsets 1, 1, 0 and lands at (2, 3, 0).
    for (int a = 0; a < 3; ++a)
      shape.point[static_cast<size_t>(corner)][static_cast<size_t>(a)] =
          lower[static_cast<size_t>(a)] + (kHigh[corner][a] ? extent[static_cast<size_t>(a)] : 0.0);
  }
}

// Returns the plain sum and not the average. The caller uses only the sign of a product of
// differences, so the common factor of four has no effect.
Point sum(const Shape& s, std::initializer_list<int> corners) {
  Point p{0, 0, 0};
  for (int k : corners)
    for (int a = 0; a < 3; ++a) p[static_cast<size_t>(a)] += s.point[static_cast<size_t>(k)][static_cast<size_t>(a)];
  return p;
}

// Corners of cards 2-5; a left-handed order exchanges the bottom and top
// faces together with their mid-edge points.
void irregular_corners(const Command& c, Shape& shape) {
  // Each card holds two corners. For k = 5, which is corner 6, this reads card 4, fields 4 to 6.
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a)
      shape.point[static_cast<size_t>(k + 1)][static_cast<size_t>(a)] = c.field(2 + k / 2, 1 + 3 * (k % 2) + a);
  // Mid-edge records (k, x, y, z) from card 6 on, up to the first k = 0.
  for (int record = 0; record < 12; ++record) {
    // Two records of four fields share a card, so record 3 starts at card 7, field 5. Twelve
    // records reach card 11 at most.
    const int card = 6 + record / 2, first = 1 + 4 * (record % 2);
    const int32_t k = nearest(c.field(card, first));
    if (k == 0) break;
    if (k < 9 || k > 20) c.fail(card, first, kMsgInvalidDiscretizationComponent, k);
    // If the same edge number appears twice, the later record overwrites the earlier one.
    for (int a = 0; a < 3; ++a)
      shape.point[static_cast<size_t>(k)][static_cast<size_t>(a)] = c.field(card, first + 1 + a);
    shape.given[static_cast<size_t>(k)] = true;
    shape.serendipity = true;
  }
  // Opposite faces are summed so that a, b and cc are the mean directions of r, s and t, scaled by
  // four. Using all eight corners judges the orientation of the whole block and not that of a
  // single corner.
  const Point p2367 = sum(shape, {2, 3, 6, 7}), p1458 = sum(shape, {1, 4, 5, 8});
  const Point p3478 = sum(shape, {3, 4, 7, 8}), p1256 = sum(shape, {1, 2, 5, 6});
  const Point p5678 = sum(shape, {5, 6, 7, 8}), p1234 = sum(shape, {1, 2, 3, 4});
  double a[3], b[3], cc[3], axb[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = p2367[static_cast<size_t>(i)] - p1458[static_cast<size_t>(i)];
    b[i] = p3478[static_cast<size_t>(i)] - p1256[static_cast<size_t>(i)];
    cc[i] = p5678[static_cast<size_t>(i)] - p1234[static_cast<size_t>(i)];
  }
  cross_(a, b, axb);
  // A negative triple product means that r, s, t form a left-handed set. Edges 17 to 20 need no
  // exchange because each still joins the same two corners after the swap. The given flags must
  // move with their points, or the loop below would overwrite a point that was read and keep an
  // empty one.
  if (dot_(cc, axb) < 0.0)
    for (int k = 1; k <= 4; ++k) {
      std::swap(shape.point[static_cast<size_t>(k)], shape.point[static_cast<size_t>(k + 4)]);
      std::swap(shape.point[static_cast<size_t>(k + 8)], shape.point[static_cast<size_t>(k + 12)]);
      std::swap(shape.given[static_cast<size_t>(k + 8)], shape.given[static_cast<size_t>(k + 12)]);
    }
  // This has to follow the swap so that the midpoints are taken from the final corners. Without
  // it, edges that were not given would pull the block towards the origin, since the serendipity
  // sum includes their points.
  for (int e = 9; e <= 20; ++e) {
    if (shape.given[static_cast<size_t>(e)]) continue;
    const Point& p = shape.point[static_cast<size_t>(kEdgeCorners[e - 9][0])];
    const Point& q = shape.point[static_cast<size_t>(kEdgeCorners[e - 9][1])];
    for (int i = 0; i < 3; ++i)
      shape.point[static_cast<size_t>(e)][static_cast<size_t>(i)] = 0.5 * (p[static_cast<size_t>(i)] + q[static_cast<size_t>(i)]);
  }
}

void echo(const Command& c, int32_t part, const Counts& n, const Shape& shape, const Point& lower,
          const Point& extent) {
  echo_title(c);
  echo_int("  Component ID", nearest(c.field(1, 1)));
  if (c.type == kBox)
    echo_text("  Component type", "box", 10);
  else
    echo_text("  Component type", "irregular box", 13);
  echo_int("  Part ID", part);
  echo_int("  Nx", n.nx);
  echo_int("  Ny", n.ny);
  echo_int("  Nz", n.nz);
  echo_int("  Coordinate system ID", nearest(c.field(1, 6)));
  if (c.type == kBox) {
    static constexpr std::string_view kLow[3] = {"  x0", "  y0", "  z0"};
    static constexpr std::string_view kHigh[3] = {"  x1", "  y1", "  z1"};
    for (int a = 0; a < 3; ++a) echo_real(kLow[a], lower[static_cast<size_t>(a)]);
    for (int a = 0; a < 3; ++a)
      echo_real(kHigh[a], lower[static_cast<size_t>(a)] + extent[static_cast<size_t>(a)]);
  } else {
    // The points are printed as stored, after a possible exchange of faces, so their numbers can
    // differ from the order on the cards. Midpoints that were filled in are left out.
    for (int k = 1; k <= 20; ++k) {
      if (k > 8 && !shape.given[static_cast<size_t>(k)]) continue;
      echo_point("  x" + std::to_string(k), shape.point[static_cast<size_t>(k)].data());
    }
  }
  write_blank_();
}

void nodes(const Command& c, Pass& p, const Counts& n, const Shape& shape, const Frame& frame) {
  const int last = shape.serendipity ? 20 : 8;
  double w[21];
  for (int32_t k = 0; k <= n.nz; ++k) {
    // The ratio is formed in single precision and then widened. It is exactly 0 and 1 at the two
    // ends, so the boundary nodes lie on the block's faces without rounding gaps.
    const double t = static_cast<float>(k) / static_cast<float>(n.nz);
    for (int32_t j = 0; j <= n.ny; ++j) {
      const double s = static_cast<float>(j) / static_cast<float>(n.ny);
      // i runs fastest, then j, then k. elements() computes node numbers from this order, so the
      // two must change together.
      for (int32_t i = 0; i <= n.nx; ++i) {
        const double r = static_cast<float>(i) / static_cast<float>(n.nx);
        shape_functions(r, s, t, shape.serendipity, w);
        double local[3] = {0, 0, 0}, x[3];
        for (int q = 1; q <= last; ++q)
          for (int a = 0; a < 3; ++a) local[a] += w[q] * shape.point[static_cast<size_t>(q)][static_cast<size_t>(a)];
        frame.place(local, x);
        if (frame.global) include_transform_coordinate_(x, c.transform);
        p.node(x);
      }
    }
  }
}

void elements(Pass& p, const Counts& n, int32_t part) {
  // For nx = 2, ny = 1, nz = 1 and b = 0, row is 3 and layer is 6. The first element has f = 1 and
  // nodes 1, 2, 5, 4, 7, 8, 11, 10. The offset then moves on by 12, the number of nodes written.
  const int64_t b = p.node_offset, row = n.nx + 1LL, layer = row * (n.ny + 1LL);
  for (int64_t k = 1; k <= n.nz; ++k)
    for (int64_t j = 1; j <= n.ny; ++j)
      for (int64_t i = 1; i <= n.nx; ++i) {
        const int64_t f = b + (k - 1) * layer + (j - 1) * row + i;
        p.hexahedron(part, {f, f + 1, f + row + 1, f + row, f + layer, f + layer + 1,
                            f + layer + row + 1, f + layer + row});
      }
  p.node_offset = b + (n.nz + 1LL) * layer;
}

}  // namespace

void component_box_(const Command& c, Pass& p) {
  int32_t part = 0;
  const Counts n = read_counts(c, part);
  Shape shape;
  Point lower{}, extent{};
  if (c.type == kBox) {
    box_corners(c, shape, lower, extent);
    const int32_t refine = truncated(c.field(2, 7)), coarsen = truncated(c.field(2, 8));
    if (p.generating() && (refine > 0 || coarsen > 0)) {
      // The count is raised first, so this box's record sits at index remesh_boxes - 1. The record
      // has to be filled before nodes() runs, because its first word is the number of the box's
      // first node, taken from node_counter + 1.
      ++p.remesh_boxes;
      int32_t* r = &p.remesh_records[static_cast<size_t>(kRemeshBoxRecordWords) * (p.remesh_boxes - 1)];
      r[0] = static_cast<int32_t>(p.node_counter + 1);
      r[1] = n.nx;
      r[2] = n.ny;
      r[3] = n.nz;
      r[4] = refine;
      r[5] = coarsen;
    }
  } else {
    irregular_corners(c, shape);
  }
  if (p.pass == 1) echo(c, part, n, shape, lower, extent);
  // Totals are added in every pass, while nodes and elements are written only in a generating one.
  // The 64-bit factors keep the products from being formed in 32 bits.
  const int64_t cells = int64_t{n.nx} * n.ny * n.nz;
  const int64_t points = (n.nx + 1LL) * (n.ny + 1LL) * (n.nz + 1LL);
  p.hexahedron_total += cells;
  p.nodes += points;
  const Frame frame = command_frame(c, nearest(c.field(1, 6)), 1, 6);
  if (!p.generating()) return;
  nodes(c, p, n, shape, frame);
  elements(p, n, part);
}

}  // namespace components
