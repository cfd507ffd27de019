// Batch point-in-polyhedron test along one axis: a box grid over the
// projected triangles, a packed box-to-triangle map, and per point the
// nearest covering triangle along the vertical line through it.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "fortio.h"
#include "keyword_ids.h"
#include "messages.h"
#include "sph/services/sph_services.h"
#include "units.h"
#include "util.h"

namespace sph {

namespace {


// Normals below this vertical component count as vertical.
constexpr double kVertical = 1e-11;

// Cell index of a coordinate: ceil((c - lo + 1e-10) / d), as a double so that
// far points do not overflow.
inline double cell_of(double c, double lo, double d) {
  // The small shift puts a coordinate exactly on the low edge into cell 1 instead of cell 0: for c
  // = lo and d = 0.5 the result is ceil(2e-10) = 1.
  return std::ceil((c - lo + 1e-10) / d);
}

// Cell of a triangle node, kept within the grid.
inline int32_t node_cell(double c, double lo, double d, int32_t n) {
  const double k = cell_of(c, lo, d);
  // Written as a negation so that NaN also ends up in cell 1 and never reaches the integer cast.
  if (!(k >= 1.0)) return 1;
  return k > n ? n : static_cast<int32_t>(k);
}

// Cell rectangle of triangle t (0-based): i0..i1, j0..j1.
struct CellRect {
  // Indices are 1-based and both ends are inclusive.
  int32_t i0, i1, j0, j1;
};
// Spans the cells of the three corners. The rectangle may include cells the triangle itself does
// not touch, which costs an extra edge test later but means a point needs to look only in its own
// cell.
CellRect triangle_cells(const Box2tGrid& g, std::span<const double> x, std::span<const double> y,
                        std::span<const int32_t> triangles, int32_t t) {
  CellRect r{std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::max(), 0};
  for (int c = 0; c < 3; ++c) {
    const size_t node = static_cast<size_t>(triangles[3 * static_cast<size_t>(t) + c] - 1);
    const int32_t i = node_cell(x[node], g.xmin, g.dx, g.nx);
    const int32_t j = node_cell(y[node], g.ymin, g.dy, g.ny);
    r.i0 = std::min(r.i0, i), r.i1 = std::max(r.i1, i);
    r.j0 = std::min(r.j0, j), r.j1 = std::max(r.j1, j);
  }
  return r;
}

// Cell rectangles of every triangle (each triangle alone: in parallel).
std::vector<CellRect> triangle_rects(const Box2tGrid& g, int32_t ntri, std::span<const double> x,
                                     std::span<const double> y,
                                     std::span<const int32_t> triangles) {
  std::vector<CellRect> rects;
  try {
    rects.resize(static_cast<size_t>(std::max(ntri, 0)));
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
#pragma omp parallel for schedule(static) if (ntri > 20000)
  // Each pass writes only its own element, so the threads need no locking.
  for (int32_t t = 0; t < ntri; ++t)
    rects[static_cast<size_t>(t)] = triangle_cells(g, x, y, triangles, t);
  return rects;
}

// Box counts of the non-vertical triangles; the capacity is the largest.
int32_t count_boxes(const Box2tGrid& g, int32_t ntri, std::span<const double> nz,
                    const std::vector<CellRect>& rects, std::vector<int32_t>& box_counts) {
  try {
    box_counts.assign(static_cast<size_t>(g.nb), 0);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  int32_t* counts = box_counts.data();
  // Sums of whole counts: the same for any order of the increments.
#pragma omp parallel for schedule(static) if (ntri > 20000)
  for (int32_t t = 0; t < ntri; ++t) {
    // fill_map must skip by exactly this test, or its entries would not match the counts. Skipping
    // also keeps the division by nz in classify_point away from near-zero values.
    if (std::abs(nz[static_cast<size_t>(t)]) < kVertical) continue;
    const CellRect& r = rects[static_cast<size_t>(t)];
    for (int32_t i = r.i0; i <= r.i1; ++i)
      for (int32_t j = r.j0; j <= r.j1; ++j) {
#pragma omp atomic
        // Boxes are stored with j running fastest: for ny = 4, box i = 2, j = 3 is index 6. The
        // increment is atomic because triangles on different threads can share a box.
        ++counts[(static_cast<int64_t>(i) - 1) * g.ny + j - 1];
      }
  }
  int32_t capacity = 0;
  // Zero means that every triangle is vertical in this projection, or that there are none.
  for (int32_t c : box_counts) capacity = std::max(capacity, c);
  return capacity;
}

// Fills the packed map from the counts; triangles in increasing number.
void fill_map(const Box2tGrid& g, int32_t ntri, std::span<const double> nz,
              const std::vector<CellRect>& rects, std::vector<int32_t>& map,
              std::vector<int32_t>& box_counts, std::vector<int64_t>& start, int32_t capacity) {
  const int64_t nb = g.nb;
  try {
    // Running sums of the counts: 2, 0, 3 gives 0, 2, 2, 5. Box b owns the entries from start[b]
    // up to but not including start[b + 1], so an empty box has equal ends.
    start.assign(static_cast<size_t>(nb) + 1, 0);
    for (int64_t b = 0; b < nb; ++b)
      start[static_cast<size_t>(b) + 1] = start[static_cast<size_t>(b)] + box_counts[b];
    map.assign(static_cast<size_t>(start.back()), 0);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  // From here the counts serve as fill positions, and they are back at their incoming values once
  // every triangle is placed.
  std::fill(box_counts.begin(), box_counts.end(), 0);
  // Kept serial so that each box lists its triangles in increasing number. classify_point keeps
  // the first of two equally near triangles, so this order makes its answer independent of the
  // thread count.
  for (int32_t t = 0; t < ntri; ++t) {
    if (std::abs(nz[static_cast<size_t>(t)]) < kVertical) continue;
    const CellRect& r = rects[static_cast<size_t>(t)];
    for (int32_t i = r.i0; i <= r.i1; ++i)
      for (int32_t j = r.j0; j <= r.j1; ++j) {
        const size_t b = static_cast<size_t>((static_cast<int64_t>(i) - 1) * g.ny + j - 1);
        // Stops before writing into the next box's entries, which would happen if the counts came
        // from other triangles, normals or another grid.
        if (box_counts[b] >= capacity || start[b] + box_counts[b] >= start[b + 1])
          sph_stop_box2tmap_too_small_();
        // Triangle numbers in the map are 0-based, unlike the node numbers in triangles.
        map[static_cast<size_t>(start[b] + box_counts[b])] = t;
        ++box_counts[b];
      }
  }
}

// Projected rectangle over the three nodes of every triangle.
std::array<double, 4> projected_rectangle(int32_t ntri, std::span<const double> x,
                                          std::span<const double> y,
                                          std::span<const int32_t> triangles) {
  std::array<double, 4> r{1e20, 1e20, -1e20, -1e20};
  for (size_t k = 0; k < 3 * static_cast<size_t>(ntri); ++k) {
    const size_t node = static_cast<size_t>(triangles[k] - 1);
    r[0] = std::min(r[0], x[node]), r[1] = std::min(r[1], y[node]);
    r[2] = std::max(r[2], x[node]), r[3] = std::max(r[3], y[node]);
  }
  return r;
}

// What the query needs of one triangle: oriented projected corners, the first
// corner's height and the normal.
struct QueryTriangle {
  // One height is enough, since the plane through the first corner with this normal gives the
  // height anywhere else.
  double x1, y1, z1, x2, y2, x3, y3, nx, ny, nz;
};

// The decision for one point; reads only its arguments.
inline int32_t classify_point(double xp, double yp, double zp, const Box2tGrid& g,
                              const int64_t* start, const int32_t* map, const QueryTriangle* tri) {
  const double ci = cell_of(xp, g.xmin, g.dx), cj = cell_of(yp, g.ymin, g.dy);
  // Compared as doubles before any cast, so far points and NaN leave here as outside.
  if (!(ci >= 1.0 && ci <= g.nx && cj >= 1.0 && cj <= g.ny)) return 0;
  // b is 1-based, so the box's entries run from start[b - 1] to start[b].
  const int64_t b = (static_cast<int64_t>(ci) - 1) * g.ny + static_cast<int64_t>(cj);
  // These starting values have a positive product, so a point that no triangle covers comes out as
  // 0.
  double best = 1e17, best_nz = 1.0;
  for (int64_t e = start[b - 1]; e < start[b]; ++e) {
    const QueryTriangle& t = tri[map[e]];
    // With corners in counterclockwise order, a covered point is on the left of all three edges.
    // Zero passes as well, so a point on an edge shared by two triangles is not lost between them.
    if ((t.x2 - t.x1) * (yp - t.y1) - (t.y2 - t.y1) * (xp - t.x1) < 0.0) continue;
    if ((t.x3 - t.x2) * (yp - t.y2) - (t.y3 - t.y2) * (xp - t.x2) < 0.0) continue;
    if ((t.x1 - t.x3) * (yp - t.y1) - (t.y1 - t.y3) * (xp - t.x1) < 0.0) continue;
    // Height of the triangle's plane at the point. With z1 = 2, normal (0.6, 0, 0.8) and xp 4
    // beyond x1, it is 2 - 2.4 / 0.8 = -1.
    const double zt = t.z1 - (t.nx * (xp - t.x1) + t.ny * (yp - t.y1)) / t.nz;
    const double d = zp - zt;
    if (std::abs(d) < std::abs(best)) best = d, best_nz = t.nz;
  }
  // The point is inside when it lies behind the nearest face, which takes normals pointing
  // outwards. At zp = 3 under a face at 5 with nz = 1 the product is -2, inside; above a face at 0
  // with nz = -1 it is -3, also inside. A point on the face gives 0 and counts as inside.
  return best * best_nz <= 0.0 ? 1 : 0;
}

}  // namespace

// Common end of the fatal cases. Callers have no return or recovery after it, so they rely on
// stop_code_ ending the run.
void sph_stop_line_(const std::string& line, int32_t message) {
  list_write(kUnitScreen, line);
  error0_(kKeywordSph, 1, 0, 0, message, 1);
  stop_code_(1);
}
void sph_stop_allocation_failed_() {
  sph_stop_line_("SPH module CPU memory allocation failed", kMsgCpuAllocationFailed);
}
void sph_stop_box2tmap_too_small_() {
  sph_stop_line_("Error: Box2tMap too small", kMsgNotEnoughMemory);
}
void sph_stop_too_many_particles_() {
  sph_stop_line_("SPH module, trying to create too many SPH particles, aborting",
            kMsgInvalidNumberParticles);
}

// Depends on nothing but its arguments, which is why evalbox2tmap_ and getbox2tmap_ can each
// rebuild the same grid instead of passing it along.
Box2tGrid box2t_grid_(std::span<const double, 4> rectangle, int64_t node_count) {
  Box2tGrid g;
  g.xmin = rectangle[0], g.ymin = rectangle[1];
  const double w = rectangle[2] - rectangle[0], hgt = rectangle[3] - rectangle[1];
  const double n = static_cast<double>(std::max<int64_t>(node_count, 1));
  // About one box per model node; an axis without extent gets one box, and
  // the other then one box per node along its extent.
  double nx = 0.0, ny = 0.0;
  if (w > 0.0 && hgt > 0.0) {
    // h is the side of a square box. An 8 by 2 rectangle with 4 nodes gives h = 2 and a grid of 4
    // by 1.
    const double h = std::sqrt(w * hgt / n);
    nx = std::floor(w / h), ny = std::floor(hgt / h);
  } else if (w > 0.0) {
    nx = n;
  } else if (hgt > 0.0) {
    ny = n;
  }
  // Limits long, thin rectangles: 100 by 0.01 with 100 nodes gives h = 0.1 and 1000 boxes along x,
  // cut to 100. Along y the floor is 0, which becomes one box below.
  nx = std::min(nx, n), ny = std::min(ny, n);
  g.nx = nx >= 1.0 ? static_cast<int32_t>(nx) : 0;
  g.ny = ny >= 1.0 ? static_cast<int32_t>(ny) : 0;
  if (g.nx == 0) {
    g.nx = 1;
    g.dx = (rectangle[2] + 1e-9) - rectangle[0];
  } else {
    // The margin is larger than the shift in cell_of, so a node on the high edge still falls in
    // the last cell.
    g.dx = (w + 1e-9) / g.nx;
  }
  if (g.ny == 0) {
    g.ny = 1;
    g.dy = hgt + 1e-9;
  } else {
    g.dy = (hgt + 1e-9) / g.ny;
  }
  // A rectangle that is a point still gets a box of positive size.
  if (!(g.dx > 0.0)) g.dx = 1e-9;
  if (!(g.dy > 0.0)) g.dy = 1e-9;
  g.nb = static_cast<int64_t>(g.nx) * g.ny;
  return g;
}

// Orders the corners for the edge tests of classify_point. Only node order changes; the normals
// are separate arrays and keep their direction.
void sortcounterclockwise_(int32_t ntri, std::span<int32_t> triangles, std::span<const double> x,
                           std::span<const double> y) {
#pragma omp parallel for schedule(static) if (ntri > 20000)
  for (int32_t t = 0; t < ntri; ++t) {
    int32_t* n = &triangles[3 * static_cast<size_t>(t)];
    const size_t a = static_cast<size_t>(n[0] - 1), b = static_cast<size_t>(n[1] - 1),
                 c = static_cast<size_t>(n[2] - 1);
    const double cx = (x[a] + x[b] + x[c]) / 3.0, cy = (y[a] + y[b] + y[c]) / 3.0;
    // Cross product of the first two corners seen from the centroid. For (0,0), (0,1), (1,0) it is
    // -1/3, clockwise, so the first two are swapped. A triangle that projects to a line gives
    // about 0, and its order does not matter to the result.
    const double turn = (x[a] - cx) * (y[b] - cy) - (y[a] - cy) * (x[b] - cx);
    if (turn < 0.0) std::swap(n[0], n[1]);
  }
}

// First of two steps: it yields the box count, capacity and counts that getbox2tmap_ needs, which
// must then be given the same nodes, triangles, normals and rectangle.
void evalbox2tmap_(int32_t ntri, int64_t& nb, std::span<const double> x, std::span<const double> y,
                   std::span<const int32_t> triangles, std::span<const double> nz,
                   std::span<const double, 4> rectangle, int32_t& capacity,
                   std::vector<int32_t>& box_counts) {
  const Box2tGrid g = box2t_grid_(rectangle, static_cast<int64_t>(x.size()));
  nb = g.nb;
  capacity = count_boxes(g, ntri, nz, triangle_rects(g, ntri, x, y, triangles), box_counts);
}

void getbox2tmap_(int32_t ntri, int64_t nb, std::span<const double> x, std::span<const double> y,
                  std::span<const int32_t> triangles, std::span<const double> nz,
                  std::span<const double, 4> rectangle, std::vector<int32_t>& map,
                  std::vector<int32_t>& box_counts, std::vector<int64_t>& start, int32_t capacity) {
  const Box2tGrid g = box2t_grid_(rectangle, static_cast<int64_t>(x.size()));
  // A different box count shows that the two steps did not see the same grid.
  if (g.nb != nb || static_cast<int64_t>(box_counts.size()) != nb) sph_stop_box2tmap_too_small_();
  fill_map(g, ntri, nz, triangle_rects(g, ntri, x, y, triangles), map, box_counts, start, capacity);
}

// Tests points along the third coordinate passed in, which need not be the model's z. The caller's
// triangles may come back with corners swapped.
void inpolyedron_(int32_t context, int32_t ntri, int32_t npts, std::span<const double> x,
                  std::span<const double> y, std::span<const double> z,
                  std::span<int32_t> triangles, std::span<const double> nx,
                  std::span<const double> ny, std::span<const double> nz,
                  std::span<const double> xp, std::span<const double> yp,
                  std::span<const double> zp, std::span<int32_t> inside) {
  (void)context;
  // Cleared first, so the early returns below leave every point marked as outside.
  std::fill(inside.begin(), inside.begin() + std::max(npts, 0), 0);
  if (ntri <= 0 || npts <= 0) return;
  const std::array<double, 4> rect = projected_rectangle(ntri, x, y, triangles);
  // Has to come before the corners are copied into tri, as the edge tests need this order. The
  // cell rectangles are the same either way.
  sortcounterclockwise_(ntri, triangles, x, y);
  // The grid, capacity and map of evalbox2tmap_ and getbox2tmap_, with the
  // triangles' cell rectangles found once for both.
  const Box2tGrid g = box2t_grid_(rect, static_cast<int64_t>(x.size()));
  const std::vector<CellRect> rects = triangle_rects(g, ntri, x, y, triangles);
  std::vector<int32_t> counts, map;
  std::vector<int64_t> start;
  const int32_t capacity = count_boxes(g, ntri, nz, rects, counts);
  if (capacity == 0) return;  // only vertical triangles: nothing decides
  fill_map(g, ntri, nz, rects, map, counts, start, capacity);
  std::vector<QueryTriangle> tri;
  try {
    tri.resize(static_cast<size_t>(ntri));
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
#pragma omp parallel for schedule(static) if (ntri > 20000)
  for (int32_t t = 0; t < ntri; ++t) {
    const int32_t* n = &triangles[3 * static_cast<size_t>(t)];
    const size_t a = static_cast<size_t>(n[0] - 1), b = static_cast<size_t>(n[1] - 1),
                 c = static_cast<size_t>(n[2] - 1);
    const size_t k = static_cast<size_t>(t);
    tri[k] = {x[a], y[a], z[a], x[b], y[b], x[c], y[c], nx[k], ny[k], nz[k]};
  }
  const int64_t* s = start.data();
  const int32_t* m = map.data();
  const QueryTriangle* q = tri.data();
#pragma omp parallel for schedule(static, 1024) if (npts > 4096)
  for (int32_t i = 0; i < npts; ++i) {
    const size_t k = static_cast<size_t>(i);
    // Each point reads shared data that no longer changes and writes its own flag, so the result
    // does not depend on the schedule.
    inside[k] = classify_point(xp[k], yp[k], zp[k], g, s, m, q);
  }
}

// Runs the test along z, x and y in that order, leaving one flag array per axis; combining them is
// left to the caller.
void inpolyedron_three_axes_(int32_t context, int32_t ntri, int32_t npts, std::span<const double> x,
                             std::span<const double> y, std::span<const double> z,
                             std::span<int32_t> triangles, std::span<const double> nx,
                             std::span<const double> ny, std::span<const double> nz,
                             std::span<const double> xp, std::span<const double> yp,
                             std::span<const double> zp,
                             std::array<std::vector<int32_t>, 3>& flags) {
  try {
    for (auto& f : flags) f.assign(static_cast<size_t>(std::max(npts, 0)), 0);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  inpolyedron_(context, ntri, npts, x, y, z, triangles, nx, ny, nz, xp, yp, zp, flags[0]);
  // Swapping two axes mirrors the projection and reverses the turn of each triangle, so the
  // corners are sorted again in every call. The normals must be permuted exactly like the
  // coordinates, or the heights and the inside sign would be wrong.
  inpolyedron_(context, ntri, npts, z, y, x, triangles, nz, ny, nx, zp, yp, xp, flags[1]);
  inpolyedron_(context, ntri, npts, x, z, y, triangles, nx, nz, ny, xp, zp, yp, flags[2]);
}

}  // namespace sph
