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
  std::vector<int32_t> nodes;
  std::vector<double> r[3];
  std::vector<double> x[3];
  void add(const int32_t* c, const double* reals) {
    nodes.insert(nodes.end(), {c[0], c[1], c[2]});
    for (int a = 0; a < 3; ++a) r[a].push_back(reals[a]);
  }
  int32_t count() const { return static_cast<int32_t>(r[0].size()); }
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

int64_t even_cells(double extent, double d) {
  const double c = std::ceil(extent / d);
  if (!(c >= 0.0)) return 0;
  const int64_t n = c < 4.0e18 ? static_cast<int64_t>(c) : int64_t{4} << 60;
  return n - n % 2;
}

}  // namespace

void face_data_(std::span<const int32_t> list, int32_t start, std::span<const int32_t> records) {
  for (int32_t p = start; p < start + 11; ++p) {
    if (p < 1 || p > static_cast<int32_t>(list.size())) continue;
    const int32_t r = list[static_cast<size_t>(p - 1)];
    if (r < 1 || 6 * static_cast<size_t>(r) > records.size()) continue;
    if (records[6 * static_cast<size_t>(r - 1) + 3] != 0)
      sph_stop_line_("Error: not a triangle", kMsgInvalidValue);
  }
}

double enclosed_shell_volume_(int32_t first, int32_t last, std::span<int32_t> counters) {
  double s[3] = {0.0, 0.0, 0.0};
  const auto list = db_view(slot::ip_geo_list).span();
  const auto area = db_view(slot::ip_face_area).span();
  const auto norm = db_view(slot::ip_face_norm).span();
  const auto centre = db_view(slot::ip_face_center).span();
  for (int32_t k = std::max(first, 1); k <= last && k <= static_cast<int32_t>(list.size()); ++k) {
    const int32_t f = list[static_cast<size_t>(k - 1)];
    if (f < 1 || 2 * static_cast<size_t>(f) > counters.size()) continue;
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
  const double x = std::abs(s[0]), y = std::abs(s[1]), z = std::abs(s[2]);
  const double xy = std::abs(x - y), yz = std::abs(y - z), zx = std::abs(z - x);
  double v = 0.0;
  if (xy <= yz && xy <= zx)
    v = 0.5 * (x + y);
  else if (yz <= zx)
    v = 0.5 * (y + z);
  else
    v = 0.5 * (x + z);
  list_write(kUnitScreen, "Enclosed volume SPH geometry", ig(kSphRowCount), "=", v);
  return v;
}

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
    t.add(c, &face_reals[3 * static_cast<size_t>(f - 1)]);
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) {
        const double v = node_coord[3 * static_cast<size_t>(c[k] - 1) + static_cast<size_t>(a)];
        lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
      }
  }
  if (t.count() == 0) return;
  if (top != d) hi[2] = top;
  int64_t i0[3], i1[3], cells[3];
  double origin[3], pitch[3];
  for (int a = 0; a < 3; ++a) {
    if (!alignment) {
      cells[a] = even_cells(hi[a] - lo[a], d);
      i0[a] = 1, i1[a] = cells[a];
      origin[a] = lo[a];
      pitch[a] = cells[a] > 0 ? (hi[a] - lo[a]) / static_cast<double>(cells[a]) : 0.0;
    } else {
      const auto& b = *alignment;
      cells[a] = even_cells(b[3 + a] - b[a], d);
      i0[a] = std::max<int64_t>(1, static_cast<int64_t>(std::ceil((lo[a] - b[a]) / d)));
      i1[a] = static_cast<int64_t>(std::ceil((hi[a] - b[a]) / d));
      origin[a] = b[a];
      pitch[a] = cells[a] > 0 ? (b[3 + a] - b[a]) / static_cast<double>(cells[a]) : 0.0;
    }
  }
  first = static_cast<int32_t>(i0[0]);
  last = static_cast<int32_t>(i1[0]);
  double total = 1.0;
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
  for (int64_t i = i0[0]; i <= i1[0]; ++i)
    for (int64_t j = i0[1]; j <= i1[1]; ++j)
      for (int64_t k = i0[2]; k <= i1[2]; ++k, ++q) {
        const int64_t ijk[3] = {i, j, k};
        for (int a = 0; a < 3; ++a) {
          const double half = static_cast<double>(static_cast<float>(ijk[a]) - 0.5f);
          p[static_cast<size_t>(a)][q] = origin[a] + half * pitch[a];
          points[3 * q + static_cast<size_t>(a)] = p[static_cast<size_t>(a)][q];
        }
      }
  inside_three(t, p, context, flags, nullptr);
  count = n;
}

int64_t sph_compact_particles_(int64_t n, std::span<int32_t> remove, SphCompactArrays& a) {
  // A ghost goes with the particle it mirrors: its reference would be stale.
  if (!a.ghost.empty())
    for (int64_t i = 0; i < n; ++i) {
      const int32_t g = a.ghost[static_cast<size_t>(i)];
      if (g >= 1 && g <= n && remove[static_cast<size_t>(g - 1)] != 0)
        remove[static_cast<size_t>(i)] = 1;
    }
  std::vector<int32_t> renumber(static_cast<size_t>(n), 0);
  int64_t kept = 0;
  for (int64_t i = 0; i < n; ++i)
    if (remove[static_cast<size_t>(i)] == 0) renumber[static_cast<size_t>(i)] = static_cast<int32_t>(++kept);
  for (int64_t i = 0; i < n; ++i) {
    const size_t from = static_cast<size_t>(i);
    if (remove[from] != 0) continue;
    const size_t to = static_cast<size_t>(renumber[from] - 1);
    for (int c = 0; c < 4; ++c) {
      if (!a.coord.empty()) a.coord[4 * to + static_cast<size_t>(c)] = a.coord[4 * from + static_cast<size_t>(c)];
      if (!a.velo.empty()) a.velo[4 * to + static_cast<size_t>(c)] = a.velo[4 * from + static_cast<size_t>(c)];
    }
    for (auto& f : a.floats) f[to] = f[from];
    for (auto& f : a.ints) f[to] = f[from];
    if (!a.ghost.empty()) {
      const int32_t g = a.ghost[from];
      a.ghost[to] = g >= 1 && g <= n ? renumber[static_cast<size_t>(g - 1)] : 0;
    }
  }
  std::fill(remove.begin(), remove.begin() + n, 0);
  return kept;
}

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
  for (int64_t i = protected_count; i < n; ++i) remove[static_cast<size_t>(i)] = any[static_cast<size_t>(i)];
  return sph_compact_particles_(n, remove, a);
}

}  // namespace sph
