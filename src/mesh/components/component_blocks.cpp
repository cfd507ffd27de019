// Structured point blocks of the curved generators: marking coinciding
// points of two blocks (or of one block with itself) as duplicates, and
// pulling a block face onto a sphere or cylinder, or wrapping a block around
// the y axis.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "components.h"
#include "numerics.h"

namespace components {

// The arguments count cells, so each direction holds one point more: Block(2, 1, 1) has 3 * 2 * 2
// = 12 points and 36 coordinates. The factors are widened to size_t before multiplying, so that a
// large block does not overflow 32 bits. Numbers start at 0.
Block::Block(int32_t e1, int32_t e2, int32_t e3) : e{e1, e2, e3} {
  const size_t n = static_cast<size_t>(e1 + 1) * static_cast<size_t>(e2 + 1) * static_cast<size_t>(e3 + 1);
  x.assign(3 * n, 0.0);
  number.assign(n, 0);
}

namespace {

// r holds the highest point index of the region in each direction, which may be less than the
// block's own extent. A direction with r = 0 makes every point of the region a boundary point.
bool on_boundary(int32_t i, int32_t j, int32_t k, const std::array<int32_t, 3>& r) {
  return i == 0 || i == r[0] || j == 0 || j == r[1] || k == 0 || k == r[2];
}

}  // namespace

namespace {

// The pairwise search: every boundary point of b against every unmarked
// boundary point of a, read live so that in self mode a point marked
// earlier is no source.
void merge_pairwise(const Block& a, Block& b, const std::array<int32_t, 3>& ra,
                    const std::array<int32_t, 3>& rb, double t, bool self) {
  const double t2 = t * t;
  for (int32_t ka = 0; ka <= ra[2]; ++ka)
    for (int32_t ja = 0; ja <= ra[1]; ++ja)
      for (int32_t ia = 0; ia <= ra[0]; ++ia) {
        if (!on_boundary(ia, ja, ka, ra)) continue;
        const size_t pa = a.at(ia, ja, ka);
        const int64_t source = a.number[pa];
        // A negative number marks a duplicate and names its source, so it may not serve as a
        // source itself. Numbers must be assigned before the merge: negating 0 gives 0, which does
        // not read as marked.
        if (source < 0) continue;
        const double* xa = &a.x[3 * pa];
        for (int32_t kb = 0; kb <= rb[2]; ++kb)
          for (int32_t jb = 0; jb <= rb[1]; ++jb)
            for (int32_t ib = 0; ib <= rb[0]; ++ib) {
              if (!on_boundary(ib, jb, kb, rb)) continue;
              // In self mode the distance from a point to itself is 0, and without this test it
              // would become its own duplicate.
              if (self && ib == ia && jb == ja && kb == ka) continue;
              const size_t pb = b.at(ib, jb, kb);
              const double* xb = &b.x[3 * pb];
              const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
              const double d2 = dot_(d, d);
              // Strictly below the tolerance; the root decides near it.
              if (d2 <= t2 * (1 + 1e-12) && std::sqrt(d2) < t) b.number[pb] = -source;
            }
      }
}

// Two different blocks: a's numbers do not change during the search, so each
// point of b takes the last source of a in visiting order within t. Cells of
// edge t find the candidates; the result equals the pairwise search.
void merge_hashed(const Block& a, Block& b, const std::array<int32_t, 3>& ra,
                  const std::array<int32_t, 3>& rb, double t) {
  // Index of a source point in block a, with its place in the visiting order of the pairwise
  // search.
  struct Source {
    size_t at;
    int64_t order;
  };
  // Two points closer than t differ by at most one cell in each direction, which is why looking at
  // the 27 cells around a point is enough. t must be above 0 here because it divides.
  auto cell = [t](const double* x) {
    std::array<int64_t, 3> c{};
    for (int d = 0; d < 3; ++d) c[static_cast<size_t>(d)] = static_cast<int64_t>(std::floor(x[d] / t));
    return c;
  };
  // Different cells may share a key. That only adds candidates, which the distance test rejects,
  // so the result does not depend on the hash.
  auto key = [](const std::array<int64_t, 3>& c) {
    return static_cast<uint64_t>(c[0]) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(c[1]) * 0xC2B2AE3D27D4EB4FULL ^
           static_cast<uint64_t>(c[2]) * 0x165667B19E3779F9ULL;
  };
  std::unordered_map<uint64_t, std::vector<Source>> cells;
  int64_t order = 0;
  for (int32_t k = 0; k <= ra[2]; ++k)
    for (int32_t j = 0; j <= ra[1]; ++j)
      for (int32_t i = 0; i <= ra[0]; ++i) {
        if (!on_boundary(i, j, k, ra)) continue;
        const size_t pa = a.at(i, j, k);
        ++order;
        if (a.number[pa] < 0) continue;
        cells[key(cell(&a.x[3 * pa]))].push_back({pa, order});
      }
  const double t2 = t * t;
  for (int32_t k = 0; k <= rb[2]; ++k)
    for (int32_t j = 0; j <= rb[1]; ++j)
      for (int32_t i = 0; i <= rb[0]; ++i) {
        if (!on_boundary(i, j, k, rb)) continue;
        const size_t pb = b.at(i, j, k);
        const double* xb = &b.x[3 * pb];
        const std::array<int64_t, 3> c = cell(xb);
        int64_t best = -1;
        size_t best_at = 0;
        for (int64_t dz = -1; dz <= 1; ++dz)
          for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
              const auto found = cells.find(key({c[0] + dx, c[1] + dy, c[2] + dz}));
              if (found == cells.end()) continue;
              for (const Source& s : found->second) {
                // The pairwise search overwrites earlier matches, so the highest order must win
                // here whatever cell it lies in. With sources 4 and 9 both within t, 9 is kept
                // even if 4 is found later.
                if (s.order <= best) continue;
                const double* xa = &a.x[3 * s.at];
                const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
                const double d2 = dot_(d, d);
                if (d2 <= t2 * (1 + 1e-12) && std::sqrt(d2) < t) {
                  best = s.order;
                  best_at = s.at;
                }
              }
            }
        if (best >= 0) b.number[pb] = -a.number[best_at];
      }
}

}  // namespace

// The sign of the tolerance selects self mode and its magnitude is the distance: -0.01 merges a
// block with itself within 0.01. Self mode and a shared block need the live reads of the pairwise
// search, because numbers change while it runs. A zero or NaN tolerance also goes there, since the
// hashed search would divide by it; no distance is below it, so nothing is marked.
void component_merge_(const Block& a, Block& b, const std::array<int32_t, 3>& ra,
                      const std::array<int32_t, 3>& rb, float tolerance) {
  const double t = std::abs(static_cast<double>(tolerance));
  if (tolerance < 0.0f || &a == &b || !(t > 0.0))
    merge_pairwise(a, b, ra, rb, t, tolerance < 0.0f);
  else
    merge_hashed(a, b, ra, rb, t);
}

// Takes the pairwise search at any tolerance. Its cost grows with the product of the two regions'
// sizes.
void component_merge_pairwise_(const Block& a, Block& b, const std::array<int32_t, 3>& ra,
                               const std::array<int32_t, 3>& rb, float tolerance) {
  merge_pairwise(a, b, ra, rb, std::abs(static_cast<double>(tolerance)), tolerance < 0.0f);
}

namespace {

// Moves x onto the surface; a point the surface cannot take keeps its place.
void onto_surface(double* x, int32_t k, int32_t kk, int32_t mode, const double* q, const Surface& s) {
  switch (s.type) {
    // p[0..2] is the centre and p[3] the radius. The point moves along its ray from the centre; at
    // the centre itself there is no direction and it stays.
    case kSurfaceSphere: {
      double v[3] = {x[0] - s.p[0], x[1] - s.p[1], x[2] - s.p[2]};
      double length = 0;
      normalize_(v, length);
      if (length == 0.0) return;
      for (int a = 0; a < 3; ++a) x[a] = s.p[a] + s.p[3] * v[a];
      return;
    }
    // p[0..2] and p[3..5] are two points on the axis and p[6] is the radius. The position splits
    // into the height h along the axis and the radial part w; both modes keep h and change the
    // radial part.
    case kSurfaceCylinder: {
      double axis[3] = {s.p[3] - s.p[0], s.p[4] - s.p[1], s.p[5] - s.p[2]};
      double length = 0;
      normalize_(axis, length);
      if (length == 0.0) return;
      const double rho = s.p[6];
      double u[3] = {x[0] - s.p[0], x[1] - s.p[1], x[2] - s.p[2]};
      const double h = dot_(u, axis);
      double w[3] = {u[0] - h * axis[0], u[1] - h * axis[1], u[2] - h * axis[2]};
      if (mode == 0) {
        double wl = 0;
        normalize_(w, wl);
        if (wl == 0.0) return;
        for (int a = 0; a < 3; ++a) x[a] = s.p[a] + h * axis[a] + rho * w[a];
        return;
      }
      // Other modes move the point along the line from q through it, with the axial part of that
      // direction removed.
      double d[3] = {x[0] - q[0], x[1] - q[1], x[2] - q[2]};
      const double hd = dot_(d, axis);
      for (int a = 0; a < 3; ++a) d[a] -= hd * axis[a];
      double dl = 0;
      normalize_(d, dl);
      if (dl == 0.0) return;
      const double b = dot_(d, w);
      // The step solves |w + step * d| = rho, a quadratic whose discriminant is negative when the
      // line misses the cylinder. Of the two roots the one of smaller size is taken. For w = (3,
      // 0, 0), d = (1, 0, 0) and rho = 5, b is 3, disc is 25 and the step is 2, which ends at
      // radius 5.
      const double disc = b * b - dot_(w, w) + rho * rho;
      if (!(disc >= 0.0)) return;
      const double step = b >= 0.0 ? std::sqrt(disc) - b : -b - std::sqrt(disc);
      for (int a = 0; a < 3; ++a) x[a] += step * d[a];
      return;
    }
    case kSurfaceWrap: {
      // The angle runs from -p[0] at k = 0 to 0 at k = kk, in radians. The old x serves as the
      // radius and y is kept. A second pass would read the rotated x as a radius, so the wrap must
      // be applied just once.
      const double theta = static_cast<double>(k) * s.p[0] / static_cast<double>(kk) - s.p[0];
      const double r = x[0];
      x[0] = r * std::cos(theta);
      x[2] = r * std::sin(theta);
      return;
    }
    default:
      return;
  }
}

}  // namespace

// Alternates projection onto the surface with smoothing along the grid lines. On return scratch
// holds the displacements made by that stage; for a face, the displacements then fade linearly
// through the region to the opposite face.
void component_project_(Block& block, std::vector<double>& scratch, const std::array<int32_t, 3>& r,
                        int32_t face, int32_t mode, const double* q, const Surface& s, int32_t size) {
  scratch = block.x;
  // The moved points: a face or the whole region.
  std::array<int32_t, 3> lo{0, 0, 0}, hi = r;
  const bool on_face = face >= 1 && face <= 6;
  // Faces pair up by direction, odd at the low end and even at the high end: face 4 gives fixed =
  // 1 and the index r[1]. Any face outside 1..6 moves the whole region.
  const int fixed = on_face ? (face - 1) / 2 : -1;
  if (on_face) {
    const int32_t v = face % 2 == 1 ? 0 : r[static_cast<size_t>(fixed)];
    lo[static_cast<size_t>(fixed)] = hi[static_cast<size_t>(fixed)] = v;
  }
  int64_t iterations = 1;
  double omega = 0.0;
  if (s.type != kSurfaceWrap) {
    const int32_t n = std::max({block.e[0], block.e[1], block.e[2], r[0], r[1], r[2], size});
    // The count follows the largest extent and stops growing at n = 100. For n = 10 there are 200
    // iterations with omega = 0.16.
    iterations = std::min<int64_t>(20LL * n, 2000);
    omega = 0.15 + 0.001 * n;
  }
  const int32_t kk = r[2];
  for (int64_t it = 1; it <= iterations; ++it) {
    for (int32_t k = lo[2]; k <= hi[2]; ++k)
      for (int32_t j = lo[1]; j <= hi[1]; ++j)
        for (int32_t i = lo[0]; i <= hi[0]; ++i) onto_surface(&block.x[3 * block.at(i, j, k)], k, kk, mode, q, s);
    // Leaving before the smoothing makes projection the last step, as smoothing moves points off
    // the surface.
    if (it == iterations) break;
    for (int sweep = 0; sweep < 20; ++sweep) {
      // Points are updated in place, so later points see the moved neighbours. Reversing the
      // direction on every sweep keeps that bias from building up one way.
      const bool backward = sweep % 2 == 0;
      auto index = [&](int a, int32_t n) {
        return backward ? hi[static_cast<size_t>(a)] - n : lo[static_cast<size_t>(a)] + n;
      };
      const int32_t ni = hi[0] - lo[0], nj = hi[1] - lo[1], nk = hi[2] - lo[2];
      for (int32_t ci = 0; ci <= ni; ++ci)
        for (int32_t cj = 0; cj <= nj; ++cj)
          for (int32_t ck = 0; ck <= nk; ++ck) {
            const std::array<int32_t, 3> at{index(0, ci), index(1, cj), index(2, ck)};
            double* x = &block.x[3 * block.at(at[0], at[1], at[2])];
            double step[3] = {0, 0, 0};
            for (int a = 0; a < 3; ++a) {
              if (a == fixed) continue;
              const int32_t v = at[static_cast<size_t>(a)];
              // End points have no neighbour on one side and do not slide in this direction.
              // Points on an edge therefore slide along the edge only, and corners are moved by
              // the projection alone.
              if (v <= 0 || v >= r[static_cast<size_t>(a)]) continue;
              std::array<int32_t, 3> m = at, p = at;
              --m[static_cast<size_t>(a)];
              ++p[static_cast<size_t>(a)];
              const double* xm = &block.x[3 * block.at(m[0], m[1], m[2])];
              const double* xp = &block.x[3 * block.at(p[0], p[1], p[2])];
              double e[3] = {xp[0] - xm[0], xp[1] - xm[1], xp[2] - xm[2]};
              double length = 0;
              normalize_(e, length);
              if (length == 0.0) continue;
              const double rel[3] = {x[0] - xm[0], x[1] - xm[1], x[2] - xm[2]};
              // t is the point's fraction along the chord between its two neighbours, and the step
              // pulls it towards 0.5 without changing its offset from the chord. With neighbours
              // at 0 and 10, the point at 2 and omega = 0.16, t is 0.2 and the step 0.16 * 0.3 *
              // 10 = 0.48.
              const double t = dot_(rel, e) / length;
              for (int c = 0; c < 3; ++c) step[c] += omega * (0.5 - t) * length * e[c];
            }
            for (int c = 0; c < 3; ++c) x[c] += step[c];
          }
    }
  }
  // From here on scratch is the displacement, new position minus old, and no longer a copy of the
  // positions.
  for (size_t w = 0; w < scratch.size(); ++w) scratch[w] = block.x[w] - scratch[w];
  if (!on_face) return;
  for (int32_t i = 0; i <= r[0]; ++i)
    for (int32_t j = 0; j <= r[1]; ++j)
      for (int32_t k = 0; k <= r[2]; ++k) {
        const std::array<int32_t, 3> at{i, j, k};
        const int32_t extent = r[static_cast<size_t>(fixed)];
        if (extent == 0) continue;  // the region is the face itself
        // t runs from -1 to 1 across the region, and w from 1 on the moved face to 0 on the
        // opposite one. For an odd face with extent 4, index 1 gives t = -0.5 and w = 0.75.
        const double t = 2.0 * at[static_cast<size_t>(fixed)] / extent - 1.0;
        const double w = face % 2 == 1 ? 0.5 * (1 - t) : 0.5 * (1 + t);
        // The face already stands at its new place; adding its displacement again would move it
        // twice.
        if (w >= 0.999) continue;
        std::array<int32_t, 3> f = at;
        f[static_cast<size_t>(fixed)] = face % 2 == 1 ? 0 : extent;
        const double* u = &scratch[3 * block.at(f[0], f[1], f[2])];
        double* x = &block.x[3 * block.at(i, j, k)];
        for (int c = 0; c < 3; ++c) x[c] += w * u[c];
      }
}

}  // namespace components
