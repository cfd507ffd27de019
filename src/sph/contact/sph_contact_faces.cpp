// The face side of the SPH-to-structure contact: the bucket grid of a
// contact step over the contact faces, the projection of a particle onto a
// face along the interpolated nodal normals, and the face check that turns a
// projection into a contact.
#include <algorithm>
#include <cmath>
#include <span>

#include "contact/contact_buckets.h"
#include "numerics.h"
#include "shape_functions.h"
#include "sph/contact/sph_contact.h"

namespace sph_contact {
namespace {

// Stored as the distance when a projection is given up. It is far larger than a contact band, so
// with the agreement still at 1.0 the distance test in sph_face_parloc_ fails.
constexpr double kNoProjection = 1e10;
// Budget of grid entries, averaged over the faces. The entries array must hold this many times nf,
// because the bucket sort fills it up to that total before it asks for a coarser grid.
constexpr int32_t kEntriesPerFace = 80;

inline double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
inline double norm(const double* a) {
  return std::sqrt(dot(a, a));
}
// Unit vector of a (a zero vector stays zero).
inline void unit(double* a) {
  const double l = norm(a);
  if (l > 0.0)
    for (int k = 0; k < 3; ++k) a[k] /= l;
}
// Node numbers are 1-based, and the index is widened to 64 bits before it is multiplied.
inline const double* at(const double* v, int32_t node) {
  return v + 3 * static_cast<int64_t>(node - 1);
}

// Cell index along one axis, not limited to the grid: floor((v - o) / d) + 1.
int32_t cell_index(double v, double origin, double size) {
  // The result is 1-based: v = 2.5 with origin 0 and size 1 gives floor(2.5) + 1 = 3.
  const double t = std::floor((v - origin) / size);
  // In the bucket sort, a NaN bound taken as cell 0 is raised to 1 at the low end but stays 0 at
  // the high end, so the face gets an empty cell range.
  if (std::isnan(t)) return 0;
  // Limiting to 2^30 before the cast keeps both the conversion and the + 1 within int32.
  return static_cast<int32_t>(std::clamp(t, -1073741824.0, 1073741824.0)) + 1;
}

// The surface point X = sum N_k (x_k + d n_k), its tangents along the two
// parametric directions and m = unit(sum N_k n_k).
struct SurfacePoint {
  // nsum is kept beside its unit vector m because its length matters later: its component along
  // the face normal is the agreement that turns d into a normal distance.
  double x[3], t1[3], t2[3], m[3], nsum[3];
};
// dn holds the derivatives for the first direction and, stride entries later, those for the
// second. The stride must match the shape routine's layout: 16 for quads, 10 for triangles.
void surface_point(const double* coord, const double* nn, const int32_t* fnodes, int32_t count,
                   const double* n, const double* dn, int32_t stride, double d, SurfacePoint& s) {
  for (int a = 0; a < 3; ++a) s.x[a] = s.t1[a] = s.t2[a] = s.nsum[a] = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double* xk = at(coord, fnodes[k]);
    const double* nk = at(nn, fnodes[k]);
    for (int a = 0; a < 3; ++a) {
      const double y = xk[a] + d * nk[a];
      s.x[a] += n[k] * y;
      s.t1[a] += dn[k] * y;
      s.t2[a] += dn[stride + k] * y;
      s.nsum[a] += n[k] * nk[a];
    }
  }
  for (int a = 0; a < 3; ++a) s.m[a] = s.nsum[a];
  unit(s.m);
}

// Solves [t1 t2 m] delta = r.
bool solve(const SurfacePoint& s, const double* r, double* delta) {
  // The matrix is stored by rows with t1, t2 and m as its columns, so the third unknown is a
  // distance along m.
  const double j[9] = {s.t1[0], s.t2[0], s.m[0],  s.t1[1], s.t2[1],
                       s.m[1],  s.t1[2], s.t2[2], s.m[2]};
  double inverse[9], det = 0.0;
  inv_3x3_(j, inverse, det);
  if (det == 0.0 || !std::isfinite(det)) return false;
  for (int a = 0; a < 3; ++a)
    delta[a] = inverse[3 * a] * r[0] + inverse[3 * a + 1] * r[1] + inverse[3 * a + 2] * r[2];
  return true;
}

// Step limit: |(delta_1, delta_2)| at most 0.5.
void limit_step(double* delta) {
  // All three components shrink by the same factor, which keeps the direction of the step. (0.6,
  // 0.8) has length 1, so the distance part is halved as well.
  const double l = std::hypot(delta[0], delta[1]);
  if (l > 0.5)
    for (int a = 0; a < 3; ++a) delta[a] *= 0.5 / l;
}

// The face normal of the tangents and the limited Newton step; a singular
// system ends the projection (d = 1e10).
bool newton_step(const SurfacePoint& s, const double* r, Projection& p, double* delta) {
  // The normal belongs to the surface point the step starts from, so after the loop it is the one
  // of the last point before the final update.
  cross(s.t1, s.t2, p.normal);
  unit(p.normal);
  if (!solve(s, r, delta)) {
    p.d = kNoProjection;
    return false;
  }
  limit_step(delta);
  return true;
}

double squared_residual(const SurfacePoint& s, const double* point, double* r) {
  // The residual is surface minus particle, which is why the callers subtract delta instead of
  // adding it.
  for (int a = 0; a < 3; ++a) r[a] = s.x[a] - point[a];
  return dot(r, r);
}

}  // namespace

void sph_contact_bucket_boundary_(const double* coord, const int32_t* nodes, const int32_t* ext,
                                  const int32_t* free_flags, int32_t nc, double* box) {
  // The box starts inverted and stays so when no node qualifies, which the grid builder uses as
  // its test for an empty set.
  for (int a = 0; a < 3; ++a) box[a] = 1e20, box[3 + a] = -1e20;
  // A first entry of -10 in ext switches the node filter off, so the whole list counts.
  const bool every = ext != nullptr && ext[0] == -10;
  for (int32_t j = 0; j < nc; ++j) {
    const int32_t node = nodes[j];
    if (!every && (ext[node - 1] != 1 || free_flags[node - 1] == 1)) continue;
    const double* x = at(coord, node);
    for (int a = 0; a < 3; ++a)
      box[a] = std::min(box[a], x[a]), box[3 + a] = std::max(box[3 + a], x[a]);
  }
}

// A counting sort in two passes: count the faces per cell, form running totals, then place the
// faces. ranges keeps six cell bounds per face so that the second pass visits exactly the cells
// the first one counted.
void sph_bucket_sort_faces_(const FaceTables& faces, const NodeTables& nodes,
                            const int32_t* face_list, int32_t nf, int32_t* ptr, int32_t* entries,
                            int32_t* ranges, const FaceGrid& grid, double look_ahead,
                            int32_t& retry, double& factor) {
  retry = 0;
  const int64_t cells = int64_t{grid.n[0]} * grid.n[1] * grid.n[2];
  // ptr must have room for max(nf, cells) + 1 values. Clearing it here also wipes the counts of a
  // rejected attempt.
  std::fill(ptr, ptr + std::max<int64_t>(nf, cells) + 1, 0);
  auto range = [ranges](int32_t k) { return ranges + 6 * static_cast<int64_t>(k - 1); };
  auto for_cells = [&grid](const int32_t* r, auto&& body) {
    for (int32_t i = r[0]; i <= r[3]; ++i)
      for (int32_t j = r[1]; j <= r[4]; ++j)
        for (int32_t k = r[2]; k <= r[5]; ++k) body(grid.cell(i, j, k));
  };
  for (int32_t k = 1; k <= nf; ++k) {
    const int32_t u = face_list[k - 1];
    if (faces.face_ext[u - 1] == 0) continue;
    const int32_t* row = faces.face_1 + 6 * static_cast<int64_t>(u - 1);
    int32_t fnodes[16];
    pdomain::contact_face_nodes(faces, u, fnodes);
    const int32_t count = pdomain::face_node_count(row[4]);
    double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
    for (int32_t j = 0; j < count; ++j) {
      const double* x = at(nodes.coord, fnodes[j]);
      const double* v = at(nodes.velo, fnodes[j]);
      for (int a = 0; a < 3; ++a) {
        // The box covers the path of the node over the look-ahead time. With x = 1, v = -2 and a
        // look-ahead of 0.1 it spans 0.8 to 1.0.
        const double s = v[a] * look_ahead;
        lo[a] = std::min(lo[a], x[a] + std::min(s, 0.0));
        hi[a] = std::max(hi[a], x[a] + std::max(s, 0.0));
      }
    }
    // The margin is a fifth of the longest side on all axes, which gives a flat face aligned with
    // the axes some thickness.
    const double pad =
        static_cast<double>(0.2f) * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    int32_t* r = range(k);
    for (int a = 0; a < 3; ++a) {
      // Clipping to the grid leaves a face that lies wholly outside with a low bound above its
      // high bound, so the cell loops skip it.
      r[a] = std::max(1, cell_index(lo[a] - pad, grid.lo[a], grid.d[a]));
      r[3 + a] = std::min(grid.n[a], cell_index(hi[a] + pad, grid.lo[a], grid.d[a]));
    }
    for_cells(r, [ptr](int64_t c) { ++ptr[c - 1]; });
  }
  // After this pass ptr[c - 1] is the number of entries in cells 1 to c, the end of cell c's
  // block.
  for (int64_t c = 1; c < cells; ++c) ptr[c] += ptr[c - 1];
  const int64_t total = cells > 0 ? ptr[cells - 1] : 0;
  // Nothing has been written to entries yet, so giving up here cannot overrun the array.
  if (total > int64_t{kEntriesPerFace} * nf) {
    retry = 1;
    // With nf = 100 and 16000 entries the factor is 0.9 * 8000 / 16000 = 0.45. It stays below 1,
    // so the next grid is asked for fewer cells.
    factor = static_cast<double>(0.9f * static_cast<float>(kEntriesPerFace * nf) /
                                 static_cast<float>(total));
    return;
  }
  // Each block is filled from its end backwards, so a cell lists its faces in descending position.
  // The particle search stops at its first contact, so this order affects which face it takes.
  for (int32_t k = 1; k <= nf; ++k) {
    if (faces.face_ext[face_list[k - 1] - 1] == 0) continue;
    for_cells(range(k), [&](int64_t c) {
      entries[ptr[c - 1] - 1] = k;
      --ptr[c - 1];
    });
  }
  // Filling moved each pointer to the start of its block; the closing value and the shift make
  // them 1-based. Counts 2, 0, 1 end as 1, 3, 3, 4, where cell 2 is empty because its start equals
  // the next one.
  ptr[cells] = static_cast<int32_t>(total);
  for (int64_t c = 0; c <= cells; ++c) ++ptr[c];
}

FaceGrid sph_contact_build_grid_(const FaceTables& faces, const NodeTables& nodes,
                                 const int32_t* node_list, int32_t nc, const int32_t* face_list,
                                 int32_t nf, int32_t* ptr, int32_t* entries, int32_t* ranges,
                                 double margin, double look_ahead) {
  FaceGrid grid;
  grid.ptr = ptr;
  grid.entries = entries;
  if (nf < 1) return grid;
  double box[6];
  sph_contact_bucket_boundary_(nodes.coord, node_list, nodes.ext, nodes.free, nc, box);
  // Without an exterior, non-free contact node the box is inverted: no grid.
  if (box[0] > box[3] || box[1] > box[4] || box[2] > box[5]) return grid;
  // The box grows by 1 % of its longest side or by the caller's margin, whichever is larger, so a
  // flat set of nodes still gets a volume when either is positive.
  const double pad = std::max(
      static_cast<double>(0.01f) * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]}),
      margin);
  for (int a = 0; a < 3; ++a) box[a] -= pad, box[3 + a] += pad;
  // Written as a negated comparison so that a NaN volume is refused too.
  if (!((box[3] - box[0]) * (box[4] - box[1]) * (box[5] - box[2]) > 0.0)) return grid;
  int32_t g0 = std::max(1, nf);
  double factor = 1.0;
  // Each retry asks for fewer cells, for example 45 instead of 100 after a factor of 0.45, until
  // the entries fit or a single cell is requested.
  for (;;) {
    const int32_t g =
        std::max(1, static_cast<int32_t>(static_cast<double>(static_cast<float>(g0)) * factor));
    double size[3];
    int32_t counts[3];
    bucket_size_(g, std::span<const double, 6>(box, 6), std::span<double, 3>(size, 3),
                 std::span<int32_t, 3>(counts, 3));
    // The sort reads the origin, cell sizes and counts from grid, so they must be set before the
    // call.
    for (int a = 0; a < 3; ++a) grid.lo[a] = box[a], grid.d[a] = size[a], grid.n[a] = counts[a];
    int32_t retry = 0;
    sph_bucket_sort_faces_(faces, nodes, face_list, nf, ptr, entries, ranges, grid, look_ahead,
                           retry, factor);
    if (retry == 0 || g == 1) break;
    g0 = g;
  }
  return grid;
}

// Newton iteration for the surface coordinates and the distance d at which the offset surface
// meets the particle. It starts from the q and d already in p, and a failure is reported only
// through d = 1e10.
void sph_face_parloc_quad_(const double* coord, const double* point, const double* node_norm,
                           const int32_t* fnodes, int32_t type, Projection& p, double& h_xi,
                           double& h_eta) {
  const double* x1 = at(coord, fnodes[0]);
  const double* x2 = at(coord, fnodes[1]);
  const double* x3 = at(coord, fnodes[2]);
  const double* x4 = at(coord, fnodes[3]);
  double a[3], b[3], c[3], d13[3], d24[3];
  for (int k = 0; k < 3; ++k) {
    // Each sum adds two opposite edges, so half its length is the mean extent in that direction. A
    // 2 by 1 rectangle gives h_xi = 2 and h_eta = 1.
    a[k] = x2[k] + x3[k] - x1[k] - x4[k];
    b[k] = x3[k] + x4[k] - x1[k] - x2[k];
    d13[k] = x3[k] - x1[k];
    d24[k] = x4[k] - x2[k];
  }
  h_xi = 0.5 * norm(a);
  h_eta = 0.5 * norm(b);
  p.extent = std::max(h_xi, h_eta);
  cross(d13, d24, c);
  const double area = 0.5 * norm(c);
  for (int k = 0; k < 3; ++k) p.normal[k] = c[k];
  unit(p.normal);
  const int32_t count = pdomain::face_node_count(type);
  // The tolerance is compared with a squared distance, so scaling it by the area makes the
  // accuracy relative to the face size.
  const double tol = static_cast<double>(1e-7f) * area;
  double dn[32], r[3];
  SurfacePoint s;
  shapefun_quad_(p.shape, dn, p.q, type);
  surface_point(coord, node_norm, fnodes, count, p.shape, dn, 16, p.d, s);
  double r2 = squared_residual(s, point, r);
  for (int it = 1;; ++it) {
    double delta[3];
    if (!newton_step(s, r, p, delta)) return;
    p.q[0] -= delta[0], p.q[1] -= delta[1], p.d -= delta[2];
    // Stops a run that has left the patch by more than half a unit in q, or moved farther from it
    // than the face is wide.
    if (std::max(std::abs(p.q[0]), std::abs(p.q[1])) > 1.5 || std::abs(p.d) > p.extent) {
      p.d = kNoProjection;
      return;
    }
    shapefun_quad_(p.shape, dn, p.q, type);
    surface_point(coord, node_norm, fnodes, count, p.shape, dn, 16, p.d, s);
    r2 = squared_residual(s, point, r);
    // This test precedes the convergence test, so a run that reaches the 101st step counts as
    // failed.
    if (it >= 101) {
      p.d = kNoProjection;
      return;
    }
    if (!(r2 > tol)) break;
  }
  // d runs along the interpolated normal, so agreement times d is the distance along the geometric
  // normal. Below 0.2 the two directions differ too much for the projection to be used.
  p.agreement = dot(s.nsum, p.normal);
  if (p.agreement < static_cast<double>(0.2f)) p.d = kNoProjection;
}

void sph_face_parloc_tri_(const double* coord, const double* point, const double* node_norm,
                          const int32_t* fnodes, int32_t type, double band, Projection& p,
                          double* heights) {
  const double* x1 = at(coord, fnodes[0]);
  const double* x2 = at(coord, fnodes[1]);
  const double* x3 = at(coord, fnodes[2]);
  double e[3][3], c[3];
  // Edge i lies opposite corner i, which pairs heights[i] with barycentric coordinate i.
  for (int k = 0; k < 3; ++k) {
    e[0][k] = x3[k] - x2[k];
    e[1][k] = x1[k] - x3[k];
    e[2][k] = x2[k] - x1[k];
  }
  cross(e[0], e[1], c);
  const double area = 0.5 * norm(c);
  for (int k = 0; k < 3; ++k) p.normal[k] = c[k];
  unit(p.normal);
  // A right triangle with legs 3 and 4 has area 6, so the height on its hypotenuse of 5 is 2.4.
  for (int i = 0; i < 3; ++i) heights[i] = 2.0 * area / norm(e[i]);
  p.extent = std::max({heights[0], heights[1], heights[2]});
  // Start from the flat triangle.
  const double* corner[3] = {x1, x2, x3};
  for (int i = 0; i < 2; ++i) {
    double inward[3], rel[3];
    cross(p.normal, e[i], inward);
    const double le = norm(e[i]);
    for (int k = 0; k < 3; ++k) rel[k] = point[k] - corner[i][k];
    // The coordinate is 1 at the corner and 0 on the opposite edge. A point 0.6 below the corner
    // with height 2.4 gets 1 - 0.6 / 2.4 = 0.75.
    p.q[i] = 1.0 + dot(inward, rel) / le / heights[i];
  }
  p.q[2] = 1.0 - p.q[0] - p.q[1];
  double rel1[3];
  for (int k = 0; k < 3; ++k) rel1[k] = point[k] - x1[k];
  p.d = dot(p.normal, rel1);
  const int32_t count = pdomain::face_node_count(type);
  double dn[20], r[3];
  SurfacePoint s;
  const double lmax = std::max({p.q[0], p.q[1], p.q[2]});
  const double lmin = std::min({p.q[0], p.q[1], p.q[2]});
  // A start this far out skips the iteration. q and d keep their flat-triangle values, from which
  // the caller still gets a distance estimate.
  if (lmax > 1.5 || lmin < -0.5 || std::abs(p.d) > std::max(heights[0], heights[1])) {
    shapefun_tri_(p.shape, dn, p.q, type);
    return;
  }
  const double tol = static_cast<double>(1e-7f) * area;
  const double limit = std::max(p.extent, band);
  shapefun_tri_(p.shape, dn, p.q, type);
  surface_point(coord, node_norm, fnodes, count, p.shape, dn, 10, p.d, s);
  double r2 = squared_residual(s, point, r);
  for (int it = 1;; ++it) {
    double delta[3];
    if (!newton_step(s, r, p, delta)) return;
    // The step is taken in full up to iteration 100, then with factors 0.5, 0.1 and 0.01 from
    // iterations 101, 201 and 301, to settle a run that oscillates.
    double damp = 1.0;
    if (it > 100) damp *= 0.5;
    if (it > 200) damp *= static_cast<double>(0.2f);
    if (it > 300) damp *= static_cast<double>(0.1f);
    p.q[0] -= damp * delta[0], p.q[1] -= damp * delta[1], p.d -= damp * delta[2];
    // The third coordinate is not an unknown of the solve; it is rebuilt so that the three still
    // sum to 1.
    p.q[2] = 1.0 - p.q[0] - p.q[1];
    const double out =
        std::max(-std::min({p.q[0], p.q[1], p.q[2]}), std::max({p.q[0], p.q[1], p.q[2]}) - 1.0);
    // Leaving the triangle by more than 0.003, the tolerance of the inside test, ends the
    // projection at once; the quad version lets its iterates wander farther.
    if (out > static_cast<double>(0.003f) || std::abs(p.d) > limit) {
      p.d = kNoProjection;
      return;
    }
    // The corner triangle offset by d n_k must keep its orientation.
    double y[3][3];
    for (int i = 0; i < 3; ++i) {
      const double* xk = at(coord, fnodes[i]);
      const double* nk = at(node_norm, fnodes[i]);
      for (int k = 0; k < 3; ++k) y[i][k] = xk[k] + p.d * nk[k];
    }
    double u1[3], u2[3], un[3];
    // The edges are taken in the order used for the face normal, so a negative dot product means
    // the offset triangle has turned over.
    for (int k = 0; k < 3; ++k) u1[k] = y[2][k] - y[1][k], u2[k] = y[0][k] - y[2][k];
    cross(u1, u2, un);
    unit(un);
    if (dot(un, p.normal) < 0.0) {
      p.d = kNoProjection;
      return;
    }
    shapefun_tri_(p.shape, dn, p.q, type);
    surface_point(coord, node_norm, fnodes, count, p.shape, dn, 10, p.d, s);
    r2 = squared_residual(s, point, r);
    if (it >= 1000 || !(r2 > tol)) break;
  }
  p.agreement = dot(s.nsum, p.normal);
}

void sph_face_parloc_(const double* coord, const double* point, const double* node_norm,
                      const int32_t* fnodes, int32_t type, double band, Projection& p) {
  // Set first because a projection can return early without computing an agreement.
  p.agreement = 1.0;
  if (pdomain::face_is_triangle(type)) {
    double h[3];
    sph_face_parloc_tri_(coord, point, node_norm, fnodes, type, band, p, h);
    const double* l = p.q;
    // Zero inside the triangle, otherwise the largest violation of the range 0 to 1, without
    // units. edge_excess below gives the violation as a length by means of the heights.
    p.outside =
        std::max(-std::min({0.0, l[0], l[1], l[2]}), std::max({1.0, l[0], l[1], l[2]}) - 1.0);
    p.edge_excess = 0.0;
    for (int i = 0; i < 3; ++i)
      p.edge_excess = std::max({p.edge_excess, -l[i] * h[i], (l[i] - 1.0) * h[i]});
  } else {
    double h_xi = 0.0, h_eta = 0.0;
    sph_face_parloc_quad_(coord, point, node_norm, fnodes, type, p, h_xi, h_eta);
    p.outside = std::max({1.0, std::abs(p.q[0]), std::abs(p.q[1])}) - 1.0;
    // Quad coordinates run from -1 to 1, two units per extent, hence the 0.5: xi = 1.2 with h_xi =
    // 2 is 0.2 beyond the edge.
    p.edge_excess = std::max(0.5 * std::max(0.0, std::abs(p.q[0]) - 1.0) * h_xi,
                             0.5 * std::max(0.0, std::abs(p.q[1]) - 1.0) * h_eta);
  }
  // The band test is two-sided, so a particle in front of the face is inside as well; the caller
  // sorts that out by the sign of the gap.
  p.inside = p.outside < static_cast<double>(0.003f) && std::abs(p.agreement * p.d) < band;
}

bool sph_contact_check_face_(const FaceTables& faces, const NodeTables& nodes, int32_t f,
                             bool reverse, const double* x, const double* v, double detection,
                             double band_factor, float eta, double& estimate, FaceContact& c) {
  const int32_t type = faces.face_1[6 * static_cast<int64_t>(f - 1) + 4];
  int32_t fnodes[16];
  pdomain::contact_face_nodes(faces, f, fnodes);
  if (reverse) flip_face_(std::span<int32_t, 16>(fnodes, 16), type);
  // Adding the last penetration lets a particle that is already deep in the face keep its contact.
  // A band factor of 0 leaves only the detection distance.
  const double band = static_cast<double>(eta) * band_factor + detection;
  Projection p;
  sph_face_parloc_(nodes.coord, x, nodes.norm, fnodes, type, band, p);
  const double g = static_cast<double>(static_cast<float>(std::abs(p.agreement) * p.d));
  // The estimate is lowered even when there is no contact, since the force loop turns it into the
  // distance a particle may travel before its next search. The face extent caps it.
  estimate = std::min({estimate, p.extent, std::sqrt(g * g + p.edge_excess * p.edge_excess)});
  // A negative gap lies behind the face. Touching at exactly zero counts as contact, and c is left
  // unfilled when false is returned.
  if (!p.inside || g > 0.0) return false;
  c.face = f;
  c.type = type;
  c.count = pdomain::face_node_count(type);
  for (int k = 0; k < 16; ++k) c.nodes[k] = fnodes[k], c.shape[k] = p.shape[k];
  // w starts as the particle velocity and loses the interpolated face velocity below. A negative
  // v_normal therefore means the particle is moving deeper.
  for (int a = 0; a < 3; ++a) c.w[a] = v[a], c.normal[a] = p.normal[a], c.q[a] = p.q[a];
  for (int32_t k = 0; k < c.count; ++k) {
    double vk[3];
    pdomain::contact_node_velocity(nodes, fnodes[k], vk);
    for (int a = 0; a < 3; ++a) c.w[a] -= p.shape[k] * vk[a];
  }
  c.gap = g;
  c.v_normal = dot(c.w, c.normal);
  // The weights are requested by face type alone, without the projected point, so they are
  // separate from the shape values used for the velocity.
  pdomain::get_sf_(type, c.weights);
  return true;
}

}  // namespace sph_contact
