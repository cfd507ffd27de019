// The march from a face's sample point into the gas, the face buckets that
// limit its shadow test, the orientation factor and the face smoothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_face_loads.h"
#include "database.h"
#include "face_projection.h"
#include "mesh_access.h"
#include "shadow_test.h"

namespace cfd::face_loads {

namespace {

constexpr int kPositions = 5;
constexpr double kDiscardCosine = 0.5;

// One-based cell index along axis a, or 0 outside [1, n]. The floor keeps a
// point below the lower face outside (cut toward zero, a point up to one
// cell below it would count as in cell 1).
int64_t index_on(const Grid& g, int a, double x) {
  const double q = std::floor((x - double(g.lower[a])) / double(g.size[a])) + 1.0;
  if (!(q >= 1.0 && q <= double(g.count(a)))) return 0;
  return static_cast<int64_t>(q);
}

const double* node_x(const SearchArrays& a, int32_t node) {
  return a.coord + 3LL * (node - 1);
}

// The ray from x0 along n against face g: a hit within d (nearest lowered by
// every hit in front), the second triangle of a quadrilateral when the first
// does not give one.
bool ray_hits(const SearchArrays& a, int32_t g, const double* x0, const double* n, double d,
              double& nearest) {
  const int32_t* c = a.face1 + 6LL * (g - 1);
  const int32_t triangles[2][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
  const int count = c[3] != 0 ? 2 : 1;
  for (int t = 0; t < count; ++t) {
    int32_t hit = 0;
    double distance = 1e20;
    shadow_parloc_tri_(node_x(a, triangles[t][0]), node_x(a, triangles[t][1]),
                       node_x(a, triangles[t][2]), x0, n, hit, g, distance);
    if (hit != 1) continue;
    nearest = std::min(nearest, distance);
    if (distance <= d) return true;
  }
  return false;
}

// A hit on a face turned the same way that the sample point lies in front
// of does not shadow it.
bool discarded(const SearchArrays& a, int32_t g, const double* x0, const double* n) {
  const double* ng = a.norm + 3LL * (g - 1);
  if (!(n[0] * ng[0] + n[1] * ng[1] + n[2] * ng[2] > kDiscardCosine)) return false;
  std::array<double, 3> xi{};
  double dist = kFaceLocationFailed, outside = 0.0;
  face_parloc_point_(std::span<const double, 3>(x0, 3), g, xi, dist, outside, 0);
  return dist > 0.0 && dist < kFaceLocationFailed;
}

// The face test of the bucket of cell c; true when the sample is shadowed.
bool shadowed(const SearchArrays& a, int64_t c, int32_t face, int32_t element, const double* x0,
              const double* n, double d, double& nearest) {
  for (int64_t k = a.ptr[c]; k < a.ptr[c + 1]; ++k) {
    const int32_t g = a.buk[k - 1];
    if (g == 0) break;
    if (g == face || a.ext[g - 1] == 0) continue;
    if (external_face_id_to_element_id_(g) == element) continue;
    if (!ray_hits(a, g, x0, n, d, nearest)) continue;
    if (discarded(a, g, x0, n)) continue;
    return true;
  }
  return false;
}

}  // namespace

int64_t cell_of(const Grid& g, const double* x) {
  const int64_t i = index_on(g, 0, x[0]), j = index_on(g, 1, x[1]), k = index_on(g, 2, x[2]);
  if (i == 0 || j == 0 || k == 0) return -1;
  return g.at(i, j, k);
}

template <class Counts>
void march_path(const SearchArrays& a, int32_t entry, int32_t face, int32_t element,
                const double* x0, const double* n, bool rebuild, Path& path, double& nearest,
                Counts counts) {
  const double half = 0.5 * double(a.hmin);
  double x[3] = {x0[0], x0[1], x0[2]};
  int32_t& flag = a.fblock[entry];
  bool candidate = false;  // a code-1 cell stands in slot 1
  path = Path{};
  for (int s = 0; s < kPositions; ++s) {
    const double d = s * half;
    if (d > nearest) {
      flag = candidate ? 2 : 1;
      return;
    }
    const int64_t c = cell_of(a.grid, x);
    if (c < 0) return;
    if ((rebuild || flag == 2) && a.ptr != nullptr &&
        shadowed(a, c, face, element, x0, n, d, nearest)) {
      flag = candidate ? 2 : 1;
      return;
    }
    const int32_t code = a.block[c];
    if (code == 1) {
      path.cell[path.count++] = c;
      candidate = candidate || counts(c);
    } else if (code == 0) {
      path.cell[path.count++] = c;
      path.open = true;
      return;
    }
    for (int e = 0; e < 3; ++e) x[e] += n[e] * half;
  }
}

template void march_path(const SearchArrays&, int32_t, int32_t, int32_t, const double*,
                         const double*, bool, Path&, double&, HostPressureCounts);
template void march_path(const SearchArrays&, int32_t, int32_t, int32_t, const double*,
                         const double*, bool, Path&, double&, PressureUnknown);

void cfd_apply_pressure_search_(const SearchArrays& a, int32_t entry, int32_t face, int32_t element,
                                const double* x0, const double* n, bool rebuild, March& m) {
  Path path;
  march_path(a, entry, face, element, x0, n, rebuild, path, m.nearest, HostPressureCounts{a.pres});
  candidates(path, a.pres, a.tunnel, m);
}

double orientation_factor(int32_t type, const double* n) {
  // A normal a rounding longer than 1 would give no angle.
  const double a = std::clamp(std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])}), 0.0,
                              1.0);
  if (type == 1 || type == 3 || type == 5) return std::pow(a, 0.2);
  const double theta = std::acos(a);
  return 2.0 * theta < 0.7854 ? 1.024457 + 0.05 * std::cos(8.0 * theta) : 0.9744570000013492;
}

void rebuild_buckets(const Grid& g) {
  const int32_t entries = db_at(slot::ip_cfd_idata, idata::kCoupledFaceCount);
  const int64_t cells = g.n;
  const auto list = db_view(slot::ip_cfd_face);
  const auto ext = db_view(slot::ip_face_ext);
  const auto face1 = db_view(slot::ip_face_1);
  const auto coord = db_view(slot::ip_node_coord);
  const auto block = db_view(slot::ip_cfd_block);
  std::fill_n(db_view(slot::ip_cfd_fblock).data(), entries, 0);
  int32_t* ptr = db_view(slot::ip_cfd_ptr).data();
  std::fill_n(ptr, cells + 1, 0);
  // The cells of nonzero code that face f's corner box covers, i outer.
  auto visit = [&](int32_t f, auto&& take) {
    const int32_t* c = &face1[6LL * (f - 1)];
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int k = 0; k < 4; ++k) {
      const int32_t node = c[k] != 0 ? c[k] : c[2];
      for (int e = 0; e < 3; ++e) {
        lo[e] = std::min(lo[e], coord[3LL * (node - 1) + e]);
        hi[e] = std::max(hi[e], coord[3LL * (node - 1) + e]);
      }
    }
    int64_t first[3], last[3];
    for (int e = 0; e < 3; ++e) {
      const double n = g.count(e);
      const double a = std::trunc((lo[e] - double(g.lower[e])) / double(g.size[e]) + 1.0);
      const double b = std::trunc((hi[e] - double(g.lower[e])) / double(g.size[e]) + 1.0);
      first[e] = static_cast<int64_t>(std::clamp(a, 1.0, n + 1.0));
      last[e] = static_cast<int64_t>(std::clamp(b, 0.0, n));
    }
    for (int64_t i = first[0]; i <= last[0]; ++i)
      for (int64_t j = first[1]; j <= last[1]; ++j)
        for (int64_t k = first[2]; k <= last[2]; ++k) {
          const int64_t cell = g.at(i, j, k);
          if (block[cell] != 0) take(cell);
        }
  };
  for (int32_t e = 0; e < entries; ++e)
    if (const int32_t f = list[e]; ext[f - 1] != 0) visit(f, [&](int64_t cell) { ++ptr[cell]; });
  for (int64_t c = 1; c <= cells; ++c) ptr[c] += ptr[c - 1];
  // The list holds 10 registrations a cell at the start; a rebuild that
  // needs more grows it to the count (the integer pool moves).
  const int64_t needed = ptr[cells];
  if (const int64_t room = db_view(slot::ip_cfd_buk).size(); needed > room) {
    db_expand(slot::ip_cfd_buk, needed - room);
    rebuild_buckets(g);
    return;
  }
  int32_t* buk = db_view(slot::ip_cfd_buk).data();
  for (int32_t e = 0; e < entries; ++e)
    if (const int32_t f = list[e]; ext[f - 1] != 0)
      visit(f, [&](int64_t cell) { buk[ptr[cell]-- - 1] = f; });
  for (int64_t c = 0; c <= cells; ++c) ++ptr[c];
}

void smooth_face_pressures(float* psmooth, int32_t faces, int32_t passes, const int32_t* neigh,
                           const int32_t* ext, const double* norm) {
  constexpr float kShare = 0.1f;
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (int64_t f = 0; f < faces; ++f) psmooth[2 * f + 1] = 0.0f;
    for (int64_t f = 0; f < faces; ++f) {
      const float v = psmooth[2 * f];
      psmooth[2 * f + 1] += v;
      // A face of value 0 moves nothing.
      if (v == 0.0f) continue;
      const double* nf = norm + 3 * f;
      for (int k = 0; k < 4; ++k) {
        const int32_t g = neigh[4 * f + k];
        if (g == 0 || ext[g - 1] == 0) continue;
        const double* ng = norm + 3LL * (g - 1);
        if (!(nf[0] * ng[0] + nf[1] * ng[1] + nf[2] * ng[2] >= 0.9)) continue;
        const float share = kShare * v;
        psmooth[2LL * (g - 1) + 1] += share;
        psmooth[2 * f + 1] -= share;
      }
    }
    for (int64_t f = 0; f < faces; ++f) psmooth[2 * f] = psmooth[2 * f + 1];
  }
}

}  // namespace cfd::face_loads
