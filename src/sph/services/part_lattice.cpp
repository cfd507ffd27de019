// Candidate SPH particles on the shared lattice inside closed part surfaces:
// the lattice box over all part geometries, the cells a geometry covers
// (clipped to the SPH domain and cut at the fill height) and their
// classification by the three-axis inside test; and the node count of a part.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "globals.h"
#include "mesh_access.h"
#include "model_tables.h"
#include "sph/services/sph_services.h"

namespace sph {

namespace {

// The faces of the geometry still marked 1 (marked 2 as they are taken).
std::vector<int32_t> take_faces(std::span<const int32_t> geo_list, int32_t first, int32_t last,
                                std::span<int32_t> marks) {
  std::vector<int32_t> faces;
  // Positions first to last are 1-based and inclusive. They are held to the list's own bounds, so
  // a range reaching outside it yields fewer faces and no stray read.
  for (int32_t p = std::max(first, 1); p <= last && p <= static_cast<int32_t>(geo_list.size());
       ++p) {
    const int32_t f = geo_list[static_cast<size_t>(p - 1)];
    // Each face owns two entries of marks and its mark is the first. Face 3 reads index 4 and
    // needs at least 6 entries.
    if (f < 1 || 2 * static_cast<size_t>(f) > marks.size()) continue;
    int32_t& mark = marks[2 * static_cast<size_t>(f - 1)];
    if (mark != 1) continue;
    // A face listed twice is therefore returned once. A later pass with the same marks finds these
    // faces only if they have been set back to 1, which matters because both the box pass and the
    // candidate pass take faces here.
    mark = 2;
    faces.push_back(f);
  }
  return faces;
}

// Bounding box (xmin, ymin, zmin, xmax, ymax, zmax) of the corners of faces.
std::array<double, 6> face_box(const std::vector<int32_t>& faces, std::span<const int32_t> face_1,
                               std::span<const double> node_coord) {
  // The box starts inside out, so the first corner sets both ends. If no face has a usable corner
  // it stays inverted, and sph_lattice_range_ then finds no cells in it.
  std::array<double, 6> box{1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
  for (int32_t f : faces)
    for (int c = 0; c < 4; ++c) {
      // A face has six entries, the first four being 1-based node numbers. A number below 1 is an
      // empty corner, as in a triangle.
      const int32_t node = face_1[6 * static_cast<size_t>(f - 1) + c];
      if (node < 1) continue;
      for (int a = 0; a < 3; ++a) {
        const double v = node_coord[3 * static_cast<size_t>(node - 1) + a];
        box[a] = std::min(box[a], v), box[3 + a] = std::max(box[3 + a], v);
      }
    }
  return box;
}

// ceil of a ratio as a double (no overflow for far boxes).
inline double ceil_ratio(double a, double h) {
  return std::ceil(a / h);
}

}  // namespace

// Lets mark_nodes_in_part_ fill one flag per model node and counts the flags equal to 1, so a node
// shared by several elements counts once.
void count_nodes_(int32_t part, int32_t& count) {
  count = 0;
  std::vector<int32_t> flags;
  try {
    flags.assign(static_cast<size_t>(std::max(ig(kNodeCount), 0)), 0);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  mark_nodes_in_part_(part_i2u_(part), flags);
  for (int32_t f : flags) count += f == 1 ? 1 : 0;
}

// Widens the shared lattice box by one geometry. It never shrinks or resets the box, so the caller
// supplies the starting values and must run all geometries through before cells are numbered: the
// low corner is the origin of every cell index. A geometry without marked faces changes nothing.
void count_sph_in_get_min_(int32_t face_count, std::span<const int32_t> geo_list, int32_t first,
                           int32_t last, std::span<int32_t> marks, std::span<const int32_t> face_1,
                           std::span<const double> face_norm, std::span<const double> node_coord,
                           std::span<double, 6> lattice) {
  (void)face_count, (void)face_norm;
  const std::vector<int32_t> faces = take_faces(geo_list, first, last, marks);
  if (faces.empty()) return;
  const std::array<double, 6> box = face_box(faces, face_1, node_coord);
  for (int a = 0; a < 3; ++a) {
    lattice[a] = std::min(lattice[a], box[a]);
    lattice[3 + a] = std::max(lattice[3 + a], box[3 + a]);
  }
}

// Turns a geometry's box into 1-based, inclusive cell ranges per axis, counted from the low corner
// of the lattice. Geometries that share a lattice and pitches thus share cell positions.
SphLatticeRange sph_lattice_range_(std::span<const double, 6> box_in, double d1, double v,
                                   double d3, std::span<const double, 6> lattice,
                                   const SphDomain& domain) {
  SphLatticeRange r;
  std::array<double, 6> box{box_in[0], box_in[1], box_in[2], box_in[3], box_in[4], box_in[5]};
  // SPH domain clip, tested on the box as it stood before the clip.
  if (domain.count == 1) {
    bool miss = false;
    for (int a = 0; a < 3; ++a) {
      // The two bounds of an axis may come in either order; the smaller serves as the low side and
      // the larger as the high side. Each side has its own flag and is ignored unless that is
      // positive.
      const double b1 = domain.bounds[static_cast<size_t>(a)],
                   b2 = domain.bounds[static_cast<size_t>(3 + a)];
      if (domain.flags[static_cast<size_t>(a)] > 0) {
        const double lo = std::min(b1, b2);
        // The comparison is strict, so a box that just touches the bound is still kept.
        if (lo > box_in[3 + a]) miss = true;
        box[a] = std::max(box[a], lo);
      }
      if (domain.flags[static_cast<size_t>(3 + a)] > 0) {
        const double hi = std::max(b1, b2);
        if (box_in[a] > hi) miss = true;
        box[3 + a] = std::min(box[3 + a], hi);
      }
    }
    if (miss) return r;
  }
  const double h = std::min(d1, d3);
  // The fill height lowers the top of the box only when it lies strictly between bottom and top. A
  // v equal to h leaves the box uncut.
  if (h != v && v > box[2] && v < box[5]) box[5] = v;
  const double pitch[3] = {h, h, d3};
  // Layers are counted over the whole lattice, not this geometry's box, so a thin part in a tall
  // lattice does not become a single layer.
  const double m = ceil_ratio(lattice[5] - lattice[2], d3);
  r.one_layer = !(m > 1.0);
  double length[3];
  for (int a = 0; a < 3; ++a) {
    // With lattice origin 0, pitch 2 and a box from 3 to 9, lo is ceil(1.5) = 2 and hi is
    // ceil(4.5) = 5: four cells with centres 3, 5, 7 and 9. A box starting at the origin gives 0,
    // which is raised to cell 1.
    const double lo = std::max(1.0, ceil_ratio(box[a] - lattice[a], pitch[a]));
    const double hi = ceil_ratio(box[3 + a] - lattice[a], pitch[a]);
    length[a] = hi >= lo ? hi - lo + 1.0 : 0.0;
    // An infinite or NaN length makes the axis empty. Empty axes get the range 1 to 0, over which
    // a loop runs zero times.
    if (!std::isfinite(length[a])) length[a] = 0.0;
    r.first[a] = length[a] > 0.0 ? static_cast<int64_t>(lo) : 1;
    r.last[a] = length[a] > 0.0 ? static_cast<int64_t>(hi) : 0;
  }
  if (length[0] == 0.0 || length[1] == 0.0 || length[2] == 0.0) return r;
  // The count in 64 bits: every length is checked before the products.
  const double limit = static_cast<double>(kSphMaxCandidates);
  if (length[0] > limit || length[1] > limit || length[2] > limit) sph_stop_too_many_particles_();
  const int64_t ab = static_cast<int64_t>(length[0]) * static_cast<int64_t>(length[1]);
  // Tested before the third factor comes in, so no operand of either product exceeds
  // kSphMaxCandidates.
  if (ab > kSphMaxCandidates) sph_stop_too_many_particles_();
  const int64_t count = ab * static_cast<int64_t>(length[2]);
  if (count > kSphMaxCandidates) sph_stop_too_many_particles_();
  r.count = count;
  return r;
}

// Takes the geometry's marked faces, lists the centre of each covered cell and flags those inside
// the surface. Candidates outside stay in the list with flag 0, so count is the number of cells,
// not of particles inside.
void count_sph_in_(int32_t node_count, int32_t face_count, double d1, double v, double d3,
                   std::span<const int32_t> geo_list, int32_t first, int32_t last,
                   std::span<int32_t> marks, std::span<const int32_t> face_1,
                   std::span<const double> face_norm, std::span<const double> node_coord,
                   std::vector<double>& candidates, std::vector<int32_t>& flags, int64_t& count,
                   std::span<const double, 6> lattice, const SphDomain& domain,
                   int32_t& dimension) {
  (void)face_count;
  count = 0;
  candidates.clear();
  flags.clear();
  const std::vector<int32_t> faces = take_faces(geo_list, first, last, marks);
  // A geometry without faces has no box and no candidates.
  if (faces.empty()) return;
  const std::array<double, 6> box = face_box(faces, face_1, node_coord);
  const SphLatticeRange range = sph_lattice_range_(box, d1, v, d3, lattice, domain);
  // Written only for a single layer; otherwise the caller's value stands. This comes before the
  // empty-range return, so a geometry covering no cells can still set it.
  if (range.one_layer) dimension = 2;
  if (range.count == 0) return;
  const double h = std::min(d1, d3);
  // The narrowing holds as long as kSphMaxCandidates fits in 32 bits.
  const int32_t n = static_cast<int32_t>(range.count);
  // Surface triangles: a triangle's corners, a quadrilateral's two halves
  // (1, 2, 3) and (1, 3, 4), each with the normal of its face.
  std::vector<int32_t> triangles;
  std::vector<double> tn[3];
  std::vector<double> nodes[3], points[3];
  try {
    for (int32_t f : faces) {
      const int32_t* c = &face_1[6 * static_cast<size_t>(f - 1)];
      const double* fn = &face_norm[3 * static_cast<size_t>(f - 1)];
      // A positive fourth corner means a quadrilateral. Corners 5, 6, 7, 8 give the triangles (5,
      // 6, 7) and (5, 7, 8).
      const int halves = c[3] > 0 ? 2 : 1;
      for (int t = 0; t < halves; ++t) {
        triangles.insert(triangles.end(), {c[0], c[1 + t], c[2 + t]});
        // Pushed once per half, which keeps the normals parallel to the triangles; ntri is later
        // read from this length.
        for (int a = 0; a < 3; ++a) tn[a].push_back(fn[a]);
      }
    }
    const size_t nn = node_coord.size() / 3;
    for (int a = 0; a < 3; ++a) {
      nodes[a].resize(nn);
      // One array per axis lets inpolyedron_three_axes_ change the projection just by reordering
      // its arguments.
      for (size_t k = 0; k < nn; ++k) nodes[a][k] = node_coord[3 * k + static_cast<size_t>(a)];
      points[a].resize(static_cast<size_t>(n));
    }
    candidates.resize(3 * static_cast<size_t>(n));
    flags.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  // Cell centres, i outermost and k innermost.
  int64_t q = 0;
  for (int64_t i = range.first[0]; i <= range.last[0]; ++i)
    for (int64_t j = range.first[1]; j <= range.last[1]; ++j)
      for (int64_t k = range.first[2]; k <= range.last[2]; ++k, ++q) {
        const size_t s = static_cast<size_t>(q);
        // The centre lies half a pitch back from the cell's upper edge: with origin 0 and h = 2,
        // cell 1 is at 1.
        points[0][s] = lattice[0] + (static_cast<double>(i) - 0.5) * h;
        points[1][s] = lattice[1] + (static_cast<double>(j) - 0.5) * h;
        points[2][s] = range.one_layer ? 0.0 : lattice[2] + (static_cast<double>(k) - 0.5) * d3;
      }
  std::array<std::vector<int32_t>, 3> runs;
  const int32_t ntri = static_cast<int32_t>(tn[0].size());
  // The call may swap corners within a triangle, which is harmless here because triangles is a
  // local copy.
  inpolyedron_three_axes_(node_count, ntri, n, nodes[0], nodes[1], nodes[2], triangles, tn[0],
                          tn[1], tn[2], points[0], points[1], points[2], runs);
  for (size_t s = 0; s < static_cast<size_t>(n); ++s) {
    for (int a = 0; a < 3; ++a) candidates[3 * s + static_cast<size_t>(a)] = points[a][s];
    // All three projections must agree. A point that any one of them finds uncovered or on the
    // outer side is rejected.
    flags[s] = runs[0][s] == 1 && runs[1][s] == 1 && runs[2][s] == 1 ? 1 : 0;
  }
  count = range.count;
}

}  // namespace sph
