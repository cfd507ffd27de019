// Part-geometry rows of the 3-D SPH model build with the ordinary fill mode:
// one particle per solid element of the part at its centre with the
// element's mass, and a lattice inside the closed surface of the part's
// triangle shells.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "messages.h"
#include "sph/build/sph_fill.h"
#include "sph/services/sph_services.h"

namespace sph {

// Turns one part-geometry row into particles. sph_fill_part_ resolves the part and flags its
// nodes, then either hands the whole row to the revolution fill or places element-centre particles
// first and shell-lattice particles after them. The shell check must come before the lattice,
// because it stops the run on a quadrilateral and tells whether there is a surface to fill. The
// particle count and the extremes of the smoothing length go by reference through the steps, so
// both kinds of particle contribute to one row result. The factor from the formulation turns an
// element edge or a spacing into a smoothing length.
double sph_formulation_factor_(int32_t formulation) {
  return formulation == 1000 || formulation == 1006 ? 1.6 : 1.3;
}

// The part index is filled in before the face range is looked up, so a bad set number or an empty
// set returns early with the part still usable for its solid elements.
SphPartGeometry sph_part_geometry_(std::span<const double> shape) {
  SphPartGeometry g;
  g.part_id = static_cast<int32_t>(shape[0]);
  g.part = part_u2i_(g.part_id, 0);
  const int32_t set = static_cast<int32_t>(std::lround(shape[1]));
  // One entry is held back because set + 1 is read as well: with a capacity of 5, sets 1 to 4 pass
  // and set 4 reads entry 5.
  const int64_t sets = db_capacity(kPoolI, slot::ip_geo_buk0) - 1;
  if (set < 1 || set > sets) return g;
  const int32_t c0 = db_at(slot::ip_geo_buk0, set), c1 = db_at(slot::ip_geo_buk0, set + 1);
  if (c1 <= c0 || c1 + 1 > db_capacity(kPoolI, slot::ip_geo_list_ptr)) return g;
  // The offsets c0 and c1 count from zero while the pointer list counts from one. With c0 = 2 and
  // c1 = 5 the set owns pointers 3 to 5, so the range ends one before the start held in pointer 6.
  g.first = db_at(slot::ip_geo_list_ptr, c0 + 1);
  g.last = db_at(slot::ip_geo_list_ptr, c1 + 1) - 1;
  return g;
}

std::vector<int32_t> sph_part_node_flags_(int32_t part_id) {
  std::vector<int32_t> flags;
  try {
    flags.assign(static_cast<size_t>(std::max(ig(kNodeCount), 0) + std::max(ig(kFaceCount), 0)),
                 0);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  int32_t type = kEntityPart, id = part_id;
  if (!flags.empty()) mark_nodes_in_entity_(flags, type, id, 0);
  return flags;
}

// Membership needs both the part number and a flag of exactly 1 on every corner node. The index
// counts from one.
bool sph_element_of_part_(int32_t index, int32_t cls, int32_t part,
                          std::span<const int32_t> node_flags) {
  // Another part's element on the same nodes would add its mass twice.
  if (element_pid_(index, cls) != part) return false;
  int32_t nodes[kMaxElementNodes];
  const int32_t n = element_nodes_(index, cls, nodes);
  // Nodes beyond the corners do not decide membership. A shell has four corner entries even as a
  // triangle, which repeats its third node in the fourth.
  const int32_t corners = cls == kShell ? 4 : kClassCorners[cls];
  if (n < corners) return false;
  for (int32_t c = 0; c < corners; ++c) {
    const int32_t node = nodes[c];
    // The range test must stand before the read, since node numbers start at one and index the
    // flags at node - 1.
    if (node < 1 || static_cast<size_t>(node) > node_flags.size() || node_flags[node - 1] != 1)
      return false;
  }
  return true;
}

int32_t sph_element_count_(int32_t cls) {
  return std::max(0, cls == kShell ? ig(kShellCount) : ig(kSolidCountFirst + cls - 1));
}

namespace {

// One particle per solid element of the part at its centre; no frame
// mapping. Elements are tested in parallel and written in element order.
void fill_element_centres(const SphPartGeometry& g, std::span<const int32_t> node_flags,
                          double factor, bool planar, double dx, const SphCreationRules& rules,
                          const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                          int64_t& count, float& hmin, float& hmax) {
  // The change is made on a copy because the shell lattice of the same row still tests its points
  // with the caller's rules.
  SphCreationRules plain = rules;
  plain.frame = false;
  const double clip = static_cast<double>(static_cast<float>(dx) * 0.1f);
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    sph_check_particle_limit_(count);
    const int64_t n = sph_element_count_(cls);
    if (n == 0) continue;
    std::vector<double> points;
    std::vector<uint8_t> keep;
    std::vector<float> h, mass;
    sph_layer_buffers_(n, points, keep);
    try {
      h.assign(static_cast<size_t>(n), 0.0f), mass.assign(static_cast<size_t>(n), 0.0f);
    } catch (const std::bad_alloc&) {
      sph_stop_allocation_failed_();
    }
#pragma omp parallel for schedule(static) if (n > 1024)
    for (int64_t e = 0; e < n; ++e) {
      const int32_t index = static_cast<int32_t>(e + 1);
      const size_t q = static_cast<size_t>(e);
      keep[q] = 0;
      if (!sph_element_of_part_(index, cls, g.part, node_flags)) continue;
      double c[3], box[6];
      element_center_(index, cls, std::span<double, 3>(c, 3));
      element_bounding_box_(index, cls, std::span<double, 6>(box, 6));
      const double ex = box[3] - box[0], ey = box[4] - box[1], ez = box[5] - box[2];
      // A planar model leaves the z extent out: a box of 2 by 3 by 10 gives an edge of 3 instead
      // of 10, and with factor 1.3 a smoothing length of 3.9.
      const double edge = planar ? std::max(ex, ey) : std::max({ex, ey, ez});
      h[q] = static_cast<float>(factor * edge);
      mass[q] = static_cast<float>(static_cast<double>(row.rho0) * element_volume_(index, cls));
      keep[q] = sph_keep_candidate_(plain, c, clip, points.data() + 3 * q) ? 1 : 0;
    }
    // Rejected elements do not affect the extremes. A zero hmin means that no value has been seen
    // yet, so the first one replaces it instead of being compared with it.
    for (size_t q = 0; q < keep.size(); ++q)
      if (keep[q] != 0) {
        hmax = std::max(hmax, h[q]);
        hmin = hmin == 0.0f ? h[q] : std::min(hmin, h[q]);
      }
    sph_write_particles_(points, keep, 0.0f, row, pass, arrays, count, h, mass);
  }
}

}  // namespace

void sph_check_triangle_shells_(const SphPartGeometry& g, std::span<const int32_t> node_flags,
                                int32_t geometry_id, bool& any) {
  any = false;
  const int32_t n = sph_element_count_(kShell);
  for (int32_t e = 1; e <= n; ++e) {
    if (!sph_element_of_part_(e, kShell, g.part, node_flags)) continue;
    any = true;
    int32_t nodes[4];
    element_nodes_(e, kShell, nodes);
    // A quadrilateral read as a triangle would open the surface.
    if (nodes[3] != nodes[2])
      sph_stop_line_("Error : Geometry " + std::to_string(geometry_id) +
                         " must be TRIANGLE shell elements.",
                     kMsgInvalidValue);
  }
}

SphShellLattice sph_shell_lattice_(const SphPartGeometry& g, const SphRowSpacing& s,
                                   const SphCreationRules& rules) {
  SphShellLattice l;
  if (g.last < g.first) return l;
  const int32_t faces = std::max(ig(kFaceCount), 0);
  std::vector<int32_t> marks;
  try {
    marks.assign(2 * static_cast<size_t>(faces), 0);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  const auto geo_list = db_view(slot::ip_geo_list).span();
  const auto face_1 = db_view(slot::ip_face_1).span();
  const auto face_norm = db_view(slot::ip_face_norm).span();
  const auto node_coord = db_view(slot::ip_node_coord).span();
  // Returns the number of distinct faces. A face listed twice is counted once, since its mark is
  // already set: the list 4, 7, 4 gives 2. Face numbers out of range are skipped.
  auto mark = [&] {
    int32_t flagged = 0;
    for (int32_t p = g.first; p <= g.last; ++p) {
      const int32_t f = geo_list[static_cast<size_t>(p - 1)];
      if (f < 1 || f > faces) continue;
      int32_t* m = &marks[2 * static_cast<size_t>(f - 1)];
      if (m[0] == 0) ++flagged;
      m[0] = m[1] = 1;
    }
    return flagged;
  };
  // The shared lattice box of the part geometries, or this geometry's own.
  std::array<double, 6> lattice = rules.part_lattice;
  // A lower x bound above the upper one means that no shared box was set; the negated comparison
  // also catches a NaN.
  if (!(lattice[0] <= lattice[3])) {
    lattice = {1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
    const int32_t flagged = mark();
    count_sph_in_get_min_(flagged, geo_list, g.first, g.last, marks, face_1, face_norm, node_coord,
                          lattice);
    // Without this reset the second call of mark would find every face already marked and return
    // 0.
    std::fill(marks.begin(), marks.end(), 0);
  }
  const int32_t flagged = mark();
  int32_t nodes = 0;
  count_nodes_(g.part, nodes);
  SphDomain domain;
  domain.count = rules.domain_count;
  for (size_t c = 0; c < 6; ++c) {
    domain.flags[c] = rules.walls[c];
    domain.bounds[c] = rules.corners[c];
  }
  int32_t dimension = 3;
  count_sph_in_(nodes, flagged, s.dx, s.dy, s.dz, geo_list, g.first, g.last, marks, face_1,
                face_norm, node_coord, l.points, l.inside, l.count, lattice, domain, dimension);
  l.dimension = dimension;
  // The dimension left after the count decides the cell. With both spacings 0.5 the cell measures
  // 0.25 in two dimensions and 0.125 in three.
  const double h = std::min(s.dx, s.dz);
  l.volume = dimension == 2 ? h * h : h * h * s.dz;
  return l;
}

SphRowFill sph_fill_part_(std::span<const double> shape, const SphRowSpacing& s,
                          int32_t formulation, const SphCreationRules& rules, SphRowValues& row,
                          int32_t pass, SphParticleArrays* arrays, int64_t& count, float& hmax,
                          int32_t dimension) {
  SphRowFill f;
  f.generated = true;
  f.dimension = dimension;
  f.factor = sph_formulation_factor_(formulation);
  const SphPartGeometry g = sph_part_geometry_(shape);
  // An unknown part still returns a row marked as generated, with its dimension and factor set but
  // no particles.
  if (g.part == 0) return f;
  const std::vector<int32_t> node_flags = sph_part_node_flags_(g.part_id);
  if (s.fill_mode != 0) return sph_fill_revolution_(g, node_flags, s, f.factor, rules, row, pass,
                                                    arrays, count, hmax, dimension);
  float hmin = 0.0f;
  fill_element_centres(g, node_flags, f.factor, dimension == 2, s.dx, rules, row, pass, arrays,
                       count, hmin, hmax);
  bool shells = false;
  if (ig(kShellCount) > 0) sph_check_triangle_shells_(g, node_flags, row.geometry_id, shells);
  if (shells) {
    const SphShellLattice l = sph_shell_lattice_(g, s, rules);
    // A two-dimensional lattice replaces the factor even for the formulations that use 1.6, so a
    // spacing of 0.1 then gives a smoothing length of 0.13.
    if (l.dimension == 2) {
      f.dimension = 2;
      f.factor = 1.3;
    }
    // One smoothing length for the whole lattice of the row.
    const float h = static_cast<float>(f.factor * s.dx);
    // The lattice value enters the extremes before any point is tested, so it counts even if no
    // lattice point is kept.
    hmax = std::max(hmax, h);
    hmin = hmin == 0.0f ? h : std::min(hmin, h);
    // The mass goes into the caller's row and must be set before the write below, which passes no
    // mass per particle, unlike the element-centre fill.
    row.mass = sph_cell_mass_(row.rho0, l.volume);
    const double clip = static_cast<double>(static_cast<float>(s.dx) * 0.1f);
    const size_t n = static_cast<size_t>(l.count);
    std::vector<double> points;
    std::vector<uint8_t> keep;
    sph_layer_buffers_(static_cast<int64_t>(n), points, keep);
#pragma omp parallel for schedule(static) if (n > 4096)
    for (int64_t q = 0; q < static_cast<int64_t>(n); ++q) {
      const size_t i = static_cast<size_t>(q);
      keep[i] = l.inside[i] != 0 &&
                        sph_keep_candidate_(rules, l.points.data() + 3 * i, clip,
                                            points.data() + 3 * i)
                    ? 1
                    : 0;
    }
    sph_write_particles_(points, keep, h, row, pass, arrays, count);
  }
  // Remains zero when neither step supplied a smoothing length.
  f.h = hmin;
  return f;
}

}  // namespace sph
