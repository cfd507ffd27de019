// Set-up utilities of the SPH model without a caller in the build: face
// checks, enclosed volumes, the older inside lattice and particle removal.
#include "sph/build/sph_setup_utilities.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "messages.h"
#include "sph/services/sph_services.h"
#include "units.h"

namespace sph {

namespace {

constexpr int kSphRowCount = 180;  // iglobal_ word: current fill row

// Triangles of the faces: node triples, and per axis node coordinates and
// per-triangle reals, as the inside test takes them.
struct Triangles {
  // Node numbers are 1-based and refer to the full node table, which is why split_nodes copies
  // every node and not just those in use.
  std::vector<int32_t> nodes;
  std::vector<double> r[3];
  std::vector<double> x[3];
  // Each call appends exactly one entry per axis to r, so count() can take its length as the
  // number of triangles.
  void add(const int32_t* c, const double* reals) {
    nodes.insert(nodes.end(), {c[0], c[1], c[2]});
    for (int a = 0; a < 3; ++a) r[a].push_back(reals[a]);
  }
  int32_t count() const { return static_cast<int32_t>(r[0].size()); }
  // Turns the interleaved x, y, z table into one array per axis. It has to run before
  // inside_three, which passes these arrays on. It allocates, so both callers keep it inside their
  // bad_alloc handler.
  void split_nodes(std::span<const double> node_coord) {
    const size_t nn = node_coord.size() / 3;
    for (int a = 0; a < 3; ++a) {
      x[a].resize(nn);
      for (size_t k = 0; k < nn; ++k) x[a][k] = node_coord[3 * k + static_cast<size_t>(a)];
    }
  }
};

// Flags 1 where all three axis runs find the point inside; any: where any does.
void inside_three(Triangles& t, std::array<std::vector<double>, 3>& p, int32_t context,
                  std::vector<int32_t>& all, std::vector<int32_t>* any) {
  // The two flag sets differ where the axis runs disagree, as they can near edges or gaps in the
  // surface. count_sph_in_old_ uses the strict set and init_sph_cleanup_2_old_ the loose one.
  const int32_t n = static_cast<int32_t>(p[0].size());
  std::array<std::vector<int32_t>, 3> runs;
  inpolyedron_three_axes_(context, t.count(), n, t.x[0], t.x[1], t.x[2], t.nodes, t.r[0], t.r[1],
                          t.r[2], p[0], p[1], p[2], runs);
  all.assign(static_cast<size_t>(n), 0);
  if (any != nullptr) any->assign(static_cast<size_t>(n), 0);
  for (size_t s = 0; s < static_cast<size_t>(n); ++s) {
    all[s] = runs[0][s] == 1 && runs[1][s] == 1 && runs[2][s] == 1 ? 1 : 0;
    if (any != nullptr) (*any)[s] = runs[0][s] == 1 || runs[1][s] == 1 || runs[2][s] == 1 ? 1 : 0;
  }
}

// Rounds up, then down to an even number: an extent of 4.2 at d = 1 gives 5, then 4, and 0.5 gives
// 1, then 0, meaning no cells.
int64_t even_cells(double extent, double d) {
  const double c = std::ceil(extent / d);
  // Written as a negation so that NaN, as from 0 / 0, ends here as well as a negative extent.
  if (!(c >= 0.0)) return 0;
  // Converting a double beyond the int64 range is undefined, so larger values are replaced by
  // 2^62, which still fits.
  const int64_t n = c < 4.0e18 ? static_cast<int64_t>(c) : int64_t{4} << 60;
  return n - n % 2;
}

}  // namespace

// Looks at eleven consecutive list positions from the 1-based start. Positions outside the list
// and face numbers without a full six-word record are passed over; a non-zero fourth word in a
// record triggers the stop.
void face_data_(std::span<const int32_t> list, int32_t start, std::span<const int32_t> records) {
  for (int32_t p = start; p < start + 11; ++p) {
    if (p < 1 || p > static_cast<int32_t>(list.size())) continue;
    const int32_t r = list[static_cast<size_t>(p - 1)];
    if (r < 1 || 6 * static_cast<size_t>(r) > records.size()) continue;
    if (records[6 * static_cast<size_t>(r - 1) + 3] != 0)
      sph_stop_line_("Error: not a triangle", kMsgInvalidValue);
  }
}

// By the divergence theorem, the sum of area times normal component times centre component over a
// closed surface equals its volume for each axis on its own. This gives three independent
// estimates in s. For a unit cube at the origin the x sum is 1 from the face at x = 1 and 0 from
// the one at x = 0.
double enclosed_shell_volume_(int32_t first, int32_t last, std::span<int32_t> counters) {
  double s[3] = {0.0, 0.0, 0.0};
  const auto list = db_view(slot::ip_geo_list).span();
  const auto area = db_view(slot::ip_face_area).span();
  const auto norm = db_view(slot::ip_face_norm).span();
  const auto centre = db_view(slot::ip_face_center).span();
  for (int32_t k = std::max(first, 1); k <= last && k <= static_cast<int32_t>(list.size()); ++k) {
    const int32_t f = list[static_cast<size_t>(k - 1)];
    if (f < 1 || 2 * static_cast<size_t>(f) > counters.size()) continue;
    // The second counter of each face decides whether it contributes. A face adds to the sums only
    // when its counter is 1 on arrival, and moves on to 2, so a repeat in the list does not add it
    // twice. Other values are just incremented: a face starting at 0 contributes at its second
    // appearance.
    int32_t& c = counters[2 * static_cast<size_t>(f - 1) + 1];
    if (c != 1) {
      ++c;
      continue;
    }
    c = 2;
    const size_t q = static_cast<size_t>(f - 1);
    for (int a = 0; a < 3; ++a)
      s[a] += area[q] * norm[3 * q + static_cast<size_t>(a)] * centre[3 * q + static_cast<size_t>(a)];
  }
  // The absolute value makes the result independent of whether the normals point outwards or
  // inwards, as long as they all agree.
  const double x = std::abs(s[0]), y = std::abs(s[1]), z = std::abs(s[2]);
  const double xy = std::abs(x - y), yz = std::abs(y - z), zx = std::abs(z - x);
  double v = 0.0;
  // Averages the two estimates that lie closest together, so that a surface open along one axis
  // can still give a usable volume. For the unit cube at the origin without its face at x = 1, the
  // sums are 0, 1 and 1, and the result is 1.
  if (xy <= yz && xy <= zx)
    v = 0.5 * (x + y);
  else if (yz <= zx)
    v = 0.5 * (y + z);
  else
    v = 0.5 * (x + z);
  list_write(kUnitScreen, "Enclosed volume SPH geometry", ig(kSphRowCount), "=", v);
  return v;
}

// first and last change their meaning: on entry they bound the positions read from face_list, on
// return they hold the range of cell indices along x. They stay as given if no face qualifies.
// points receives every lattice point and count their number, inside or not; flags tells which
// ones the faces enclose.
void count_sph_in_old_(int32_t context, double d, double top, std::span<const int32_t> face_list,
                       int32_t& first, int32_t& last, std::span<const int32_t> records,
                       std::span<const double> face_reals, std::span<const double> node_coord,
                       std::vector<double>& points, std::vector<int32_t>& flags, int64_t& count,
                       const std::optional<std::array<double, 6>>& alignment) {
  count = 0;
  points.clear();
  flags.clear();
  Triangles t;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t p = std::max(first, 1); p <= last && p <= static_cast<int32_t>(face_list.size());
       ++p) {
    const int32_t f = face_list[static_cast<size_t>(p - 1)];
    if (f < 1 || 6 * static_cast<size_t>(f) > records.size()) continue;
    const int32_t* c = &records[6 * static_cast<size_t>(f - 1)];
    // Only the first three nodes of a record form a triangle here, so a fourth node affects
    // neither the inside test nor the bounds.
    t.add(c, &face_reals[3 * static_cast<size_t>(f - 1)]);
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) {
        const double v = node_coord[3 * static_cast<size_t>(c[k] - 1) + static_cast<size_t>(a)];
        lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
      }
  }
  if (t.count() == 0) return;
  // Passing top equal to d means no separate upper limit; any other value replaces the highest z
  // of the faces.
  if (top != d) hi[2] = top;
  int64_t i0[3], i1[3], cells[3];
  double origin[3], pitch[3];
  for (int a = 0; a < 3; ++a) {
    if (!alignment) {
      cells[a] = even_cells(hi[a] - lo[a], d);
      // Without an alignment box the lattice spans the bounds of the faces, with cells numbered
      // from 1.
      i0[a] = 1, i1[a] = cells[a];
      origin[a] = lo[a];
      pitch[a] = cells[a] > 0 ? (hi[a] - lo[a]) / static_cast<double>(cells[a]) : 0.0;
    } else {
      const auto& b = *alignment;
      cells[a] = even_cells(b[3 + a] - b[a], d);
      // With an alignment box the lattice is anchored to that box, and only the cells reaching
      // over the faces are visited. For a box from 0 to 10, d = 1 and faces from 2.3 to 5.1, the
      // cells run from 3 to 6, with centres from 2.5 to 5.5.
      i0[a] = std::max<int64_t>(1, static_cast<int64_t>(std::ceil((lo[a] - b[a]) / d)));
      i1[a] = static_cast<int64_t>(std::ceil((hi[a] - b[a]) / d));
      origin[a] = b[a];
      pitch[a] = cells[a] > 0 ? (b[3 + a] - b[a]) / static_cast<double>(cells[a]) : 0.0;
    }
  }
  first = static_cast<int32_t>(i0[0]);
  last = static_cast<int32_t>(i1[0]);
  double total = 1.0;
  // The product is formed in double because three large counts could overflow an integer before
  // the limit test. An axis without cells makes it 0.
  for (int a = 0; a < 3; ++a) total *= static_cast<double>(std::max<int64_t>(0, i1[a] - i0[a] + 1));
  if (total > static_cast<double>(kSphMaxCandidates)) sph_stop_too_many_particles_();
  const int64_t n = static_cast<int64_t>(total);
  if (n == 0) return;
  std::array<std::vector<double>, 3> p;
  try {
    for (auto& v : p) v.resize(static_cast<size_t>(n));
    points.resize(3 * static_cast<size_t>(n));
    t.split_nodes(node_coord);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  size_t q = 0;
  // z runs fastest and x slowest; q follows this order, so p, points and flags share one index.
  for (int64_t i = i0[0]; i <= i1[0]; ++i)
    for (int64_t j = i0[1]; j <= i1[1]; ++j)
      for (int64_t k = i0[2]; k <= i1[2]; ++k, ++q) {
        const int64_t ijk[3] = {i, j, k};
        for (int a = 0; a < 3; ++a) {
          // The cell centre index is formed in single precision, for example 2.5 for cell 3, and
          // only then widened.
          const double half = static_cast<double>(static_cast<float>(ijk[a]) - 0.5f);
          p[static_cast<size_t>(a)][q] = origin[a] + half * pitch[a];
          points[3 * q + static_cast<size_t>(a)] = p[static_cast<size_t>(a)][q];
        }
      }
  // An empty any pointer is passed since only the strict flags are wanted.
  inside_three(t, p, context, flags, nullptr);
  count = n;
}

// Removes marked particles in place and returns how many remain. Order is preserved, and the
// arrays are not shortened, so entries past the returned count are leftovers. Each span in floats
// and ints must hold one value per particle. With four particles and the second marked, the new
// numbers are 1, 0, 2, 3; a ghost that refers to particle 4 then refers to 3.
int64_t sph_compact_particles_(int64_t n, std::span<int32_t> remove, SphCompactArrays& a) {
  // A ghost goes with the particle it mirrors: its reference would be stale.
  if (!a.ghost.empty())
    for (int64_t i = 0; i < n; ++i) {
      const int32_t g = a.ghost[static_cast<size_t>(i)];
      if (g >= 1 && g <= n && remove[static_cast<size_t>(g - 1)] != 0)
        remove[static_cast<size_t>(i)] = 1;
    }
  // The full table is built before anything moves, because a ghost may refer to a particle with a
  // higher number than its own. Numbers are 1-based, and 0 marks a removed particle.
  std::vector<int32_t> renumber(static_cast<size_t>(n), 0);
  int64_t kept = 0;
  for (int64_t i = 0; i < n; ++i)
    if (remove[static_cast<size_t>(i)] == 0) renumber[static_cast<size_t>(i)] = static_cast<int32_t>(++kept);
  for (int64_t i = 0; i < n; ++i) {
    const size_t from = static_cast<size_t>(i);
    if (remove[from] != 0) continue;
    // The target never lies behind the source, so going upwards overwrites only entries that were
    // already copied or dropped.
    const size_t to = static_cast<size_t>(renumber[from] - 1);
    for (int c = 0; c < 4; ++c) {
      if (!a.coord.empty()) a.coord[4 * to + static_cast<size_t>(c)] = a.coord[4 * from + static_cast<size_t>(c)];
      if (!a.velo.empty()) a.velo[4 * to + static_cast<size_t>(c)] = a.velo[4 * from + static_cast<size_t>(c)];
    }
    for (auto& f : a.floats) f[to] = f[from];
    for (auto& f : a.ints) f[to] = f[from];
    if (!a.ghost.empty()) {
      const int32_t g = a.ghost[from];
      // A reference outside 1 to n becomes 0.
      a.ghost[to] = g >= 1 && g <= n ? renumber[static_cast<size_t>(g - 1)] : 0;
    }
  }
  // The marks belong to the old numbering and would hit the wrong particles if they were used
  // again.
  std::fill(remove.begin(), remove.begin() + n, 0);
  return kept;
}

// Removes the particles that any of the three axis runs finds inside the chosen faces. Faces
// flagged in shell_face and inactive faces take no part. The particle count comes back unchanged
// if no triangle is left to test.
int64_t init_sph_cleanup_2_old_(std::span<const int32_t> face_list, std::span<const int32_t> records,
                                std::span<const int32_t> shell_face,
                                std::span<const int32_t> active,
                                std::span<const double> face_reals,
                                std::span<const double> node_coord, int64_t n,
                                int64_t protected_count, SphCompactArrays& a) {
  Triangles t;
  for (int32_t f : face_list) {
    if (f < 1 || 6 * static_cast<size_t>(f) > records.size()) continue;
    const size_t q = static_cast<size_t>(f - 1);
    if (shell_face[q] != 0 || active[q] == 0) continue;
    const int32_t* c = &records[6 * q];
    t.add(c, &face_reals[3 * q]);
    // An even fifth word adds nodes 1, 3 and 4 as a second triangle, which completes a four-node
    // face split along its 1-3 diagonal. Both halves use the same face reals.
    if (c[4] % 2 == 0) {
      const int32_t second[3] = {c[0], c[2], c[3]};
      t.add(second, &face_reals[3 * q]);
    }
  }
  if (t.count() == 0 || n < 1) return n;
  std::array<std::vector<double>, 3> p;
  std::vector<int32_t> remove;
  try {
    for (auto& v : p) v.resize(static_cast<size_t>(n));
    t.split_nodes(node_coord);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    for (int c = 0; c < 3; ++c) p[static_cast<size_t>(c)][i] = a.coord[4 * i + static_cast<size_t>(c)];
  std::vector<int32_t> all, any;
  inside_three(t, p, 0, all, &any);
  remove.assign(static_cast<size_t>(n), 0);
  // The first protected_count particles are never marked here, though sph_compact_particles_ still
  // drops one that is a ghost of a marked particle.
  for (int64_t i = protected_count; i < n; ++i) remove[static_cast<size_t>(i)] = any[static_cast<size_t>(i)];
  return sph_compact_particles_(n, remove, a);
}

}  // namespace sph

namespace sph {

namespace {

// Node numbers are 1-based and not checked, so a zero fourth node must be filtered out before the
// call.
const double* node_at(std::span<const double> node_coord, int32_t node) {
  return &node_coord[3 * static_cast<size_t>(node - 1)];
}

// Closest point of triangle (a, b, c) to p.
void closest_on_triangle(const double* a, const double* b, const double* c, const double* p,
                         double* q) {
  double ab[3], ac[3], ap[3];
  for (int i = 0; i < 3; ++i) ab[i] = b[i] - a[i], ac[i] = c[i] - a[i], ap[i] = p[i] - a[i];
  auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  // Writes o + s u + t v into q; a null v leaves out the last term, which covers corners and
  // edges.
  auto set = [q](const double* o, const double* u, double s, const double* v, double t) {
    for (int i = 0; i < 3; ++i) q[i] = o[i] + s * u[i] + (v != nullptr ? t * v[i] : 0.0);
  };
  // The dot products place p relative to the corners and edges. Corner regions are tested first,
  // then edges, and the face interior is what remains, so the order of the tests matters.
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0.0 && d2 <= 0.0) return set(a, ab, 0.0, nullptr, 0.0);
  double bp[3], cp[3];
  for (int i = 0; i < 3; ++i) bp[i] = p[i] - b[i], cp[i] = p[i] - c[i];
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) return set(b, ab, 0.0, nullptr, 0.0);
  const double vc = d1 * d4 - d3 * d2;
  // Closest point on edge ab. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.5,-1,2), d1 is
  // 0.5, d3 is -0.5 and vc is -1, so the fraction is 0.5 and q = (0.5,0,0).
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return set(a, ab, d1 / (d1 - d3), nullptr, 0.0);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) return set(c, ab, 0.0, nullptr, 0.0);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return set(a, ac, d2 / (d2 - d6), nullptr, 0.0);
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
    double bc[3];
    for (int i = 0; i < 3; ++i) bc[i] = c[i] - b[i];
    return set(b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)), nullptr, 0.0);
  }
  // va, vb and vc are unscaled barycentric weights. Their sum vanishes for a triangle without
  // area, which init_sph_cleanup_check_inside_ rejects before calling.
  const double denom = 1.0 / (va + vb + vc);
  set(a, ab, vb * denom, ac, vc * denom);
}

}  // namespace

// Chooses about target cells that are as close to cubes as the box allows. A 4 x 2 x 1 box with
// target 8 has an edge of 1 and counts 4, 2, 1. The returned edge is this ideal value; size holds
// the cell dimensions actually used.
double init_sph_cleanup_bucket_size_(int64_t target, std::span<const double, 6> box,
                                     std::array<double, 3>& size, std::array<int32_t, 3>& counts) {
  double e[3], volume = 1.0;
  for (int a = 0; a < 3; ++a) e[a] = box[3 + a] - box[a], volume *= e[a];
  const double edge = std::cbrt(volume / static_cast<double>(std::max<int64_t>(target, 1)));
  for (int a = 0; a < 3; ++a) {
    const double c = edge > 0.0 ? std::floor(e[a] / edge) : 1.0;
    // An axis thinner than one edge still gets one cell, which can push the product above the
    // target.
    counts[static_cast<size_t>(a)] = c >= 1.0 && c < 1e9 ? static_cast<int32_t>(c) : 1;
  }
  auto product = [&] { return int64_t{counts[0]} * counts[1] * counts[2]; };
  // All axes that share the largest count shrink together. A 10 x 10 x 0.1 box with target 10
  // starts at 10, 10, 1 and ends at 3, 3, 1.
  while (product() > std::max<int64_t>(target, 1)) {
    const int32_t largest = std::max({counts[0], counts[1], counts[2]});
    for (int32_t& c : counts)
      if (c == largest) c = std::max(1, c - 1);
    if (largest == 1) break;
  }
  // Sizes are taken from the final counts so that the cells fill the box exactly.
  for (int a = 0; a < 3; ++a) size[static_cast<size_t>(a)] = e[a] / counts[static_cast<size_t>(a)];
  return edge;
}

// Enters each face into every cell its bounding box touches, stored as one flat list: the faces of
// cell c lie in buckets.faces from start[c] up to, not including, start[c + 1]. The face numbers
// in face_list must be valid, as they are not checked here.
void init_sph_cleanup_bucket_sort_(std::span<const int32_t> face_list,
                                   std::span<const int32_t> records,
                                   std::span<const double> node_coord,
                                   const std::array<int32_t, 3>& counts,
                                   std::span<const double, 6> box,
                                   const std::array<double, 3>& size, SphFaceBuckets& buckets,
                                   int32_t& retry, double& factor) {
  const int64_t cells = int64_t{counts[0]} * counts[1] * counts[2];
  std::vector<std::array<int32_t, 6>> range(face_list.size());
  auto cell_of = [&](int a, double v) {
    const double k = std::floor((v - box[a]) / size[static_cast<size_t>(a)]);
    // A point on the upper box side computes to an index equal to the count; clamping puts it in
    // the last cell.
    return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(counts[static_cast<size_t>(a)] - 1)));
  };
  int64_t entries = 0;
  for (size_t q = 0; q < face_list.size(); ++q) {
    const int32_t* c = &records[6 * static_cast<size_t>(face_list[q] - 1)];
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int k = 0; k < 4; ++k) {
      if (c[k] < 1) continue;
      const double* x = node_at(node_coord, c[k]);
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], x[a]), hi[a] = std::max(hi[a], x[a]);
    }
    int64_t span = 1;
    for (int a = 0; a < 3; ++a) {
      range[q][static_cast<size_t>(a)] = cell_of(a, lo[a]);
      range[q][static_cast<size_t>(3 + a)] = cell_of(a, hi[a]);
      span *= range[q][static_cast<size_t>(3 + a)] - range[q][static_cast<size_t>(a)] + 1;
    }
    entries += span;
  }
  const int64_t nf = static_cast<int64_t>(face_list.size());
  // More than 40 entries per face on average means the cells are too fine for these faces. The
  // buckets are then left as they were, and factor tells how far to lower the target: 100 faces
  // with 8000 entries give 4000 / 8000 = 0.5.
  if (entries > 40 * nf) {
    retry = 1;
    factor = 40.0 * static_cast<double>(nf) / static_cast<double>(entries);
    return;
  }
  retry = 0;
  factor = 1.0;
  buckets.start.assign(static_cast<size_t>(cells) + 1, 0);
  auto each_cell = [&](size_t q, auto&& f) {
    // The cell index runs fastest along x. init_sph_cleanup_1_ repeats this formula for its
    // lookup, so the two must stay the same.
    const auto& r = range[q];
    for (int32_t k = r[2]; k <= r[5]; ++k)
      for (int32_t j = r[1]; j <= r[4]; ++j)
        for (int32_t i = r[0]; i <= r[3]; ++i)
          f(static_cast<size_t>(i + counts[0] * (j + int64_t{counts[1]} * k)));
  };
  // Counts go one position further on, so that the running sum turns them into start offsets: 2, 0
  // and 1 faces give 0, 2, 2, 3.
  for (size_t q = 0; q < face_list.size(); ++q) each_cell(q, [&](size_t c) { ++buckets.start[c + 1]; });
  for (size_t c = 0; c < static_cast<size_t>(cells); ++c) buckets.start[c + 1] += buckets.start[c];
  buckets.faces.assign(static_cast<size_t>(entries), 0);
  // The write positions advance in a copy, because start must keep the offsets for the search.
  std::vector<int64_t> fill(buckets.start.begin(), buckets.start.end() - 1);
  for (size_t q = 0; q < face_list.size(); ++q)
    each_cell(q, [&](size_t c) { buckets.faces[static_cast<size_t>(fill[c]++)] = face_list[q]; });
}

// Updates the nearest face found so far: distance and signed_distance change together, so the sign
// belongs to the closest triangle. The sign is negative on the side opposite to the normal of c1,
// c2, c3. Returns false, with both values untouched, for a triangle without area or one that is
// not closer.
bool init_sph_cleanup_check_inside_(const double* c1, const double* c2, const double* c3,
                                    const double* p, double& signed_distance, double& distance,
                                    double reduction) {
  double u[3], v[3], q[3];
  for (int i = 0; i < 3; ++i) u[i] = c2[i] - c1[i], v[i] = c3[i] - c1[i];
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 0.0)) return false;
  closest_on_triangle(c1, c2, c3, p, q);
  double d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                       (p[2] - q[2]) * (p[2] - q[2]));
  double s = 0.0;
  for (int i = 0; i < 3; ++i) s += n[i] / len * (p[i] - c1[i]);
  // At a shared edge or corner, adjacent triangles are equally far away. The small reduction lets
  // a triangle with the point behind it win the tie.
  if (s < 0.0) d -= reduction;
  if (!(d < distance)) return false;
  distance = d;
  signed_distance = s;
  return true;
}

// Removes particles that lie behind their nearest face, which assumes node orders whose normals
// point out of the body. Marks already present in remove are honoured as well, except on the early
// returns, where nothing is compacted.
int64_t init_sph_cleanup_1_(std::span<const int32_t> node_list, std::span<const int32_t> face_list,
                            std::span<const int32_t> records, std::span<const int32_t> shell_face,
                            std::span<const double> node_coord, int64_t n,
                            std::span<int32_t> remove, std::array<int32_t, 3> symmetry,
                            SphCompactArrays& a) {
  if (n < 1 || node_list.empty() || face_list.empty()) return n;
  std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (int32_t node : node_list) {
    const double* x = node_at(node_coord, node);
    for (int c = 0; c < 3; ++c) box[c] = std::min(box[c], x[c]), box[3 + c] = std::max(box[3 + c], x[c]);
  }
  // The margin gives a flat set of faces some thickness, without which the cell size on that axis
  // would be 0 and the index division would fail.
  const double grow = 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  for (int c = 0; c < 3; ++c) box[c] -= grow, box[3 + c] += grow;
  SphFaceBuckets buckets;
  std::array<double, 3> size{};
  std::array<int32_t, 3> counts{};
  double target = static_cast<double>(face_list.size());
  // Each rejected grid lowers the target. A target of 1 gives a single cell with one entry per
  // face, which is within the limit.
  for (int attempt = 0; attempt < 64; ++attempt) {
    init_sph_cleanup_bucket_size_(std::max<int64_t>(1, static_cast<int64_t>(target)), box, size,
                                  counts);
    int32_t retry = 0;
    double factor = 1.0;
    init_sph_cleanup_bucket_sort_(face_list, records, node_coord, counts, box, size, buckets, retry,
                                  factor);
    if (retry == 0) break;
    target *= factor;
  }
  if (buckets.start.empty()) return n;
  const double reduction = 1e-6 * grow;
#pragma omp parallel for schedule(dynamic, 256) if (n > 4096)
  // Iterations share only data they read; each writes just its own entry of remove.
  for (int64_t i = 0; i < n; ++i) {
    double p[3];
    for (int c = 0; c < 3; ++c) p[c] = a.coord[4 * static_cast<size_t>(i) + static_cast<size_t>(c)];
    // A ghost is tested at its position reflected through each active symmetry plane.
    if (!a.ghost.empty() && a.ghost[static_cast<size_t>(i)] != 0)
      for (int c = 0; c < 3; ++c)
        if (symmetry[static_cast<size_t>(c)] != 0) p[c] = -p[c];
    bool outside = false;
    int32_t cell[3];
    for (int c = 0; c < 3; ++c) {
      if (p[c] < box[c] || p[c] > box[3 + c]) outside = true;
      const double k = std::floor((p[c] - box[c]) / size[static_cast<size_t>(c)]);
      cell[c] = static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(counts[static_cast<size_t>(c)] - 1)));
    }
    // Outside the grown box there is no face to be behind, so the particle stays.
    if (outside) continue;
    double distance = 1e300, s = 0.0;
    bool found = false;
    // Looks at the 3 x 3 x 3 cells around the particle and, while they hold no usable face, moves
    // on one cell towards lower x. From inside a closed surface this direction must meet a face.
    // If none turns up, the particle is kept.
    for (int32_t cx = cell[0]; cx >= -1 && !found; --cx) {
      for (int32_t k = cell[2] - 1; k <= cell[2] + 1; ++k)
        for (int32_t j = cell[1] - 1; j <= cell[1] + 1; ++j)
          for (int32_t ii = cx - 1; ii <= cx + 1; ++ii) {
            if (ii < 0 || j < 0 || k < 0 || ii >= counts[0] || j >= counts[1] || k >= counts[2])
              continue;
            const size_t c = static_cast<size_t>(ii + counts[0] * (j + int64_t{counts[1]} * k));
            for (int64_t e = buckets.start[c]; e < buckets.start[c + 1]; ++e) {
              const int32_t f = buckets.faces[static_cast<size_t>(e)];
              if (shell_face[static_cast<size_t>(f - 1)] != 0) continue;
              const int32_t* r = &records[6 * static_cast<size_t>(f - 1)];
              // Setting this does not cut the current block short: all 27 cells are still
              // compared, since the nearest face may be in a later one.
              found = true;
              init_sph_cleanup_check_inside_(node_at(node_coord, r[0]), node_at(node_coord, r[1]),
                                             node_at(node_coord, r[2]), p, s, distance, reduction);
              // A fourth node of 0 or equal to the third means a triangle; otherwise the second
              // half of the face is tested too.
              if (r[3] > 0 && r[3] != r[2])
                init_sph_cleanup_check_inside_(node_at(node_coord, r[0]), node_at(node_coord, r[2]),
                                               node_at(node_coord, r[3]), p, s, distance, reduction);
            }
          }
      if (cx + 1 < 0) break;
    }
    if (found && s < 0.0) remove[static_cast<size_t>(i)] = 1;
  }
  return sph_compact_particles_(n, remove, a);
}

}  // namespace sph
