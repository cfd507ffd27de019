// The free surface of the particle domain's SPH cloud as the gas sees it:
// the bin grid about two particle sizes wide, the bin lists, the surface test
// with its outward normals, their smoothing with the area factors, and the
// compaction of the lists to the surface particles.
#include <algorithm>
#include <cmath>

#include "cfd/cfd_coupling.h"
#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_sph_bins.h"
#include "numerics.h"

namespace {

using cfd::sph::Bins;
using cfd::sph::Range;

constexpr float kSurfaceLength = 0.6f;
constexpr float kWeightFloor = 0.001f;
constexpr float kLatticeConstant = 0.58445f;
constexpr float kNormalShare = 0.2f;
constexpr float kAreaConstant = 9.35f;

// The kernel weight of two particles at distance d over a radius r, 0 at
// and beyond r.
inline float weight(const float* xp, const float* xq, float r, float* dx = nullptr) {
  const float d[3] = {xp[0] - xq[0], xp[1] - xq[1], xp[2] - xq[2]};
  if (dx != nullptr) dx[0] = d[0], dx[1] = d[1], dx[2] = d[2];
  const float rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / r;
  if (!(rho < 1.0f)) return 0.0f;
  const float s = 1.0f - rho * rho;
  return s * s;
}

// v := unit direction of v (double precision, stored 32-bit); returns its length.
inline float unit(float* v) {
  double d[3] = {v[0], v[1], v[2]};
  double length = 0.0;
  normalize_(d, length);
  for (int a = 0; a < 3; ++a) v[a] = static_cast<float>(d[a]);
  return static_cast<float>(length);
}

inline double dot3(const float* a, const float* b) {
  const double da[3] = {a[0], a[1], a[2]}, db[3] = {b[0], b[1], b[2]};
  return dot_(da, db);
}

// Step 3: the bin grid from r = min(d)/(2 h-bar), stored in the records.
Bins set_bins(int32_t* idata, float* rdata, const int32_t* n, const float* lower,
              const float* size) {
  const float hbar = rdata[cfd::rdata::kSphMeanSize - 1];
  const float r = std::min({size[0], size[1], size[2]}) / (2.0f * hbar);
  Bins b;
  for (int a = 0; a < 3; ++a) {
    if (r < 1.0f) {
      b.n[a] = std::max(1, static_cast<int32_t>(std::floor(static_cast<float>(n[a]) * r)));
      b.size[a] = size[a] * static_cast<float>(n[a]) / static_cast<float>(b.n[a]);
    } else {
      b.n[a] = n[a];
      b.size[a] = size[a];
    }
    b.lower[a] = lower[a];
    idata[cfd::idata::kSphBinsFirst - 1 + a] = b.n[a];
    rdata[cfd::rdata::kSphBinSizeFirst - 1 + a] = b.size[a];
  }
  return b;
}

// Step 4: the bin lists by a counting sort in particle order (within a bin
// the later particle comes first); ptr[nbins] closes the last bin.
void fill_bins(const Bins& b, const Range& r, const float* coord, const int32_t* leak,
               int32_t* ptr, int32_t* list) {
  const int64_t nb = b.count();
  for (int64_t p = r.first; p < r.end; ++p) {
    if (leak[p] != 0) continue;
    if (const int64_t c = b.of(coord + 4 * p); c >= 0) ++ptr[c];
  }
  for (int64_t c = 1; c <= nb; ++c) ptr[c] += ptr[c - 1];
  for (int64_t p = r.first; p < r.end; ++p) {
    if (leak[p] != 0) continue;
    if (const int64_t c = b.of(coord + 4 * p); c >= 0) list[ptr[c]-- - 1] = static_cast<int32_t>(p + 1);
  }
  for (int64_t c = 0; c <= nb; ++c) ptr[c] += 1;
}

// Step 5: the surface vector of particle p (unit direction and length).
void surface_vector(int64_t p, const Bins& b, const int32_t* ptr, const int32_t* list,
                    const float* coord, float* vec) {
  const float* xp = coord + 4 * p;
  const float h = xp[3], radius = 3.0f * h;
  float w_sum = 0.0f, d_sum[3] = {0.0f, 0.0f, 0.0f};
  cfd::sph::for_listed_near(b, ptr, list, xp, radius, [&](int32_t q1) {
    const int64_t q = q1 - 1;
    const float* xq = coord + 4 * q;
    if (q == p || xq[3] != h) return;
    float d[3];
    const float w = weight(xp, xq, radius, d);
    if (w == 0.0f) return;
    w_sum += w;
    for (int a = 0; a < 3; ++a) d_sum[a] += w * d[a];
  });
  if (w_sum <= kWeightFloor) w_sum = kWeightFloor;
  const float scale = kLatticeConstant * h * w_sum;
  float* v = vec + 4 * p;
  for (int a = 0; a < 3; ++a) v[a] = d_sum[a] / scale;
  v[3] = unit(v);
}

// Step 6: the smoothed normal and the kernel sum of surface particle p.
void smooth_normal(int64_t p, const Bins& b, const int32_t* ptr, const int32_t* list,
                   const float* coord, const float* vec, float* smooth) {
  const float* xp = coord + 4 * p;
  const float* np = vec + 4 * p;
  const float h = xp[3], radius = 3.0f * h;
  float* s = smooth + 4 * p;
  s[0] = np[0], s[1] = np[1], s[2] = np[2], s[3] = 0.0f;
  cfd::sph::for_listed_near(b, ptr, list, xp, radius, [&](int32_t q1) {
    const int64_t q = q1 - 1;
    const float* xq = coord + 4 * q;
    const float* nq = vec + 4 * q;
    if (q == p || xq[3] != h || !(nq[3] >= kSurfaceLength)) return;
    const double npq = dot3(np, nq);
    if (npq < 0.0) return;
    float d[3];
    const float w = weight(xp, xq, radius, d);
    if (w == 0.0f) return;
    for (int a = 0; a < 3; ++a) s[a] += kNormalShare * w * nq[a];
    const float c = dot3(d, np) >= 0.0 ? static_cast<float>(npq) : 1.0f;
    s[3] += w * c;
  });
}

// Step 8: each bin keeps its particles of area factor above 0.6, in order.
void compact(const Bins& b, const float* vec, int32_t* ptr, int32_t* list) {
  const int64_t nb = b.count();
  int32_t kept = 1, from = ptr[0];
  for (int64_t c = 0; c < nb; ++c) {
    const int32_t to = ptr[c + 1];
    ptr[c] = kept;
    for (int32_t e = from; e < to; ++e)
      if (vec[4 * (int64_t{list[e - 1]} - 1) + 3] > kSurfaceLength) list[kept++ - 1] = list[e - 1];
    from = to;
  }
  ptr[nb] = kept;
}

}  // namespace

void cfd_sph_surface_update_(int32_t* idata, float* rdata, const int32_t* block, int32_t* sph_ptr,
                             int32_t* sph_block, float* sph_vec, float* sph_smooth,
                             const int32_t* pdomain_idata, const float* pdomain_coord,
                             const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                             const float* domain_min, const float* cell_size) {
  (void)block;
  const int32_t n[3] = {nx, ny, nz};
  const Bins b = set_bins(idata, rdata, n, domain_min, cell_size);
  const Range r = cfd::sph::sph_range(pdomain_idata);
  const int64_t cells = int64_t{nx} * ny * nz;
  std::fill_n(sph_ptr, cells + 1, 0);
  const int64_t np = r.end;  // every particle number below the last SPH particle
  std::fill_n(sph_block, np, 0);
  if (r.end <= r.first) return;
  std::fill(sph_smooth + 4 * r.first, sph_smooth + 4 * r.end, 0.0f);
  const float* coord = pdomain_coord;
  const int32_t* leak = pdomain_leak;
  fill_bins(b, r, coord, leak, sph_ptr, sph_block);

#pragma omp parallel for schedule(dynamic, 256)
  for (int64_t p = r.first; p < r.end; ++p) {
    if (leak[p] == 0)
      surface_vector(p, b, sph_ptr, sph_block, coord, sph_vec);
    else
      std::fill_n(sph_vec + 4 * p, 4, 0.0f);
  }
#pragma omp parallel for schedule(dynamic, 256)
  for (int64_t p = r.first; p < r.end; ++p)
    if (leak[p] == 0 && sph_vec[4 * p + 3] >= kSurfaceLength)
      smooth_normal(p, b, sph_ptr, sph_block, coord, sph_vec, sph_smooth);
#pragma omp parallel for schedule(static)
  for (int64_t p = r.first; p < r.end; ++p) {
    float* v = sph_vec + 4 * p;
    const float* s = sph_smooth + 4 * p;
    if (s[3] > 0.0f) {
      v[0] = s[0], v[1] = s[1], v[2] = s[2];
      unit(v);
      v[3] = kAreaConstant / (s[3] + 1.0f);
    } else {
      std::fill_n(v, 4, 0.0f);
    }
  }
  compact(b, sph_vec, sph_ptr, sph_block);
}
