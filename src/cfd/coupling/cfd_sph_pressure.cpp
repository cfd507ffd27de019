// The gas pressure on the SPH surface particles of the particle domain: the
// march along each normal to the highest pressure met, the force and its
// work returned to the gas, and the smoothing that moves force between
// neighbours that the staircase grid would drive apart.
#include <algorithm>
#include <cmath>
#include <vector>

#include <omp.h>

#include "cfd/cfd_coupling.h"
#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_sph_bins.h"
#include "numerics.h"

namespace {

using cfd::sph::Bins;
using cfd::sph::floor_index;
using cfd::sph::Range;

constexpr float kSmoothedArea = 0.6f;
constexpr int kProbes = 5;

inline double dot3(const float* a, const float* b) {
  const double da[3] = {a[0], a[1], a[2]}, db[3] = {b[0], b[1], b[2]};
  return dot_(da, db);
}
inline float dot3f(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline float length3f(const float* a) {
  return std::sqrt(dot3f(a, a));
}

// The zero-based cell of a point, -1 outside the grid.
int64_t cell_of(const float* x, const int32_t* n, const float* lower, const float* size) {
  int64_t idx[3];
  for (int a = 0; a < 3; ++a) {
    idx[a] = floor_index(x[a], lower[a], size[a]);
    if (idx[a] < 1 || idx[a] > n[a]) return -1;
  }
  return (idx[0] - 1) + int64_t{n[0]} * ((idx[1] - 1) + int64_t{n[1]} * (idx[2] - 1));
}

// Calls visit(q, w) for the smoothing neighbours of p: listed surface
// particles q != p of p's size on p's side (n_p . n_q >= 0) within the box
// of half width radius, with their kernel weight (1 - rho^2)^2, rho < 1.
template <class Visit>
void for_smoothing_neighbours(int64_t p, float radius, const Bins& b, const int32_t* ptr,
                              const int32_t* list, const float* coord, const float* vec,
                              Visit visit) {
  const float* xp = coord + 4 * p;
  const float* np = vec + 4 * p;
  const float h = xp[3];
  cfd::sph::for_listed_near(b, ptr, list, xp, radius, [&](int32_t q1) {
    const int64_t q = q1 - 1;
    const float* xq = coord + 4 * q;
    if (q == p || xq[3] != h || dot3(np, vec + 4 * q) < 0.0) return;
    const float d[3] = {xq[0] - xp[0], xq[1] - xp[1], xq[2] - xp[2]};
    if (std::fabs(d[0]) > radius || std::fabs(d[1]) > radius || std::fabs(d[2]) > radius) return;
    const float rho = length3f(d) / radius;
    if (!(rho < 1.0f)) return;
    const float s = 1.0f - rho * rho;
    visit(q, s * s);
  });
}

// A transfer of one smoothing pass: p gives the share w of its force.
struct Transfer {
  int64_t p, q;
  float w;
};

// Per-thread scratch kept between calls (no allocation once grown).
struct Scratch {
  std::vector<std::vector<Transfer>> transfers;
  std::vector<std::vector<int64_t>> listed;
  std::vector<int64_t> candidates;
  std::vector<int64_t> cells;
  std::vector<double> energies;
};
Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

void cfd_sph_coupling_(const int32_t* idata, const float* rdata, const int32_t* block,
                       const float* sph_vec, const float* pres, float* ebuf,
                       const int32_t* pdomain_idata, float* pdomain_force,
                       const float* pdomain_velo, const float* pdomain_coord,
                       const int32_t* pdomain_leak, float* pdomain_surfpres, int32_t nx,
                       int32_t ny, int32_t nz, const float* domain_min, const float* cell_size) {
  (void)idata;
  const Range r = cfd::sph::sph_range(pdomain_idata);
  if (r.end <= r.first) return;
  const int32_t n[3] = {nx, ny, nz};
  const float* size = cell_size;
  const float hmin = std::min({size[0], size[1], size[2]});
  const double tau_per_volume = double(rdata[cfd::rdata::kGasStepSize - 1]) /
                                (double(size[0]) * double(size[1]) * double(size[2]));
  Scratch& s = scratch();
  s.cells.resize(static_cast<size_t>(r.end - r.first));
  s.energies.resize(static_cast<size_t>(r.end - r.first));

  // Every particle's slots are cleared by the thread that fills them: a
  // million-particle domain is mostly interior, and clearing it on one
  // thread would be most of the pass.
#pragma omp parallel for schedule(static)
  for (int64_t p = r.first; p < r.end; ++p) {
    for (int a = 0; a < 4; ++a) pdomain_force[4 * p + a] = 0.0f;
    pdomain_surfpres[p] = 0.0f;
    s.cells[p - r.first] = -1;
    s.energies[p - r.first] = 0.0;
    if (pdomain_leak[p] != 0) continue;
    const float* x = pdomain_coord + 4 * p;
    const float* nrm = sph_vec + 4 * p;
    const float h = x[3];
    double sum = 0.0;
    int32_t counted = 0;
    float highest = -1e20f;
    int64_t highest_cell = -1;
    // An interior particle has no normal: its probes all fall on its own
    // position, and the cell is found once.
    float last[3] = {0.0f, 0.0f, 0.0f};
    int64_t c = -2;
    for (int s_index = 0; s_index < kProbes; ++s_index) {
      const float d = (static_cast<float>(s_index) * 0.5f) * hmin + h;
      const float point[3] = {x[0] + d * nrm[0], x[1] + d * nrm[1], x[2] + d * nrm[2]};
      if (c == -2 || point[0] != last[0] || point[1] != last[1] || point[2] != last[2]) {
        c = cell_of(point, n, domain_min, size);
        for (int a = 0; a < 3; ++a) last[a] = point[a];
      }
      if (c < 0 || block[c] == 2) continue;
      sum += pres[c];
      ++counted;
      if (pres[c] > highest) highest = pres[c], highest_cell = c;
      if (block[c] == 0) break;
    }
    if (sum / std::max(counted, 1) == 0.0) continue;
    const float f = highest * nrm[3] * h * h;
    float* force = pdomain_force + 4 * p;
    for (int a = 0; a < 3; ++a) force[a] = -f * nrm[a];
    force[3] = highest;
    pdomain_surfpres[p] = highest;
    const float vn = dot3f(pdomain_velo + 4 * p, nrm);
    s.cells[p - r.first] = highest_cell;
    s.energies[p - r.first] = double(vn) * double(f) * tau_per_volume;
  }
  // The work reaches the cells in particle order, as a sequential pass adds it.
  for (int64_t p = r.first; p < r.end; ++p)
    if (const int64_t c = s.cells[p - r.first]; c >= 0)
      ebuf[c] = static_cast<float>(double(ebuf[c]) + s.energies[p - r.first]);
}

void cfd_sph_smooth_force_(const int32_t* idata, const float* rdata, const int32_t* sph_ptr,
                           const int32_t* sph_block, const float* sph_vec, float* sph_smooth,
                           const int32_t* pdomain_idata, const float* pdomain_coord,
                           const int32_t* pdomain_leak, float* pdomain_force,
                           const float* pdomain_velo, const float* domain_min, double dt) {
  const Range r = cfd::sph::sph_range(pdomain_idata);
  if (r.end <= r.first) return;
  const Bins b = cfd::sph::bins_of(idata, rdata, domain_min);
  const int32_t passes = std::max(idata[cfd::idata::kSmoothingPasses - 1], 0);
  const float k = passes == 0 ? 2.5f : 1.8f;
  const float* coord = pdomain_coord;
  float* force = pdomain_force;
  const auto takes_part = [&](int64_t p) {
    return pdomain_leak[p] == 0 && sph_vec[4 * p + 3] >= kSmoothedArea &&
           (force[4 * p] != 0.0f || force[4 * p + 1] != 0.0f || force[4 * p + 2] != 0.0f);
  };

  Scratch& s = scratch();
#pragma omp parallel
  {
#pragma omp single
    s.listed.resize(static_cast<size_t>(omp_get_num_threads()));
    std::vector<int64_t>& listed = s.listed[static_cast<size_t>(omp_get_thread_num())];
    listed.clear();
#pragma omp for schedule(dynamic, 256)
    for (int64_t p = r.first; p < r.end; ++p) {
      for (int a = 0; a < 4; ++a) sph_smooth[4 * p + a] = 0.0f;
      // A zero correction turns a negative zero force positive, as the
      // first pass's addition over every particle would.
      for (int a = 0; a < 3; ++a) force[4 * p + a] += 0.0f;
      if (!takes_part(p)) continue;
      float sum = 0.0f;
      for_smoothing_neighbours(p, k * coord[4 * p + 3], b, sph_ptr, sph_block, coord, sph_vec,
                               [&](int64_t, float w) { sum += w; });
      sph_smooth[4 * p + 3] = sum;
    }
    // The particles that can give force, in particle order: the weight sums
    // and the switches hold through the passes, only the forces change.
#pragma omp for schedule(static)
    for (int64_t p = r.first; p < r.end; ++p)
      if (sph_smooth[4 * p + 3] != 0.0f) listed.push_back(p);
  }
  s.candidates.clear();
  for (const std::vector<int64_t>& list : s.listed)
    s.candidates.insert(s.candidates.end(), list.begin(), list.end());
  const int64_t candidates = static_cast<int64_t>(s.candidates.size());

  for (int32_t pass = 0; pass <= passes; ++pass) {
    // The transfers of a pass are found in parallel from the forces at its
    // start, the candidates shared out evenly (the surface lies mostly in
    // the first and last particles of a lattice), and applied in particle
    // order.
#pragma omp parallel
    {
#pragma omp single
      s.transfers.resize(static_cast<size_t>(omp_get_num_threads()));
      std::vector<Transfer>& mine = s.transfers[static_cast<size_t>(omp_get_thread_num())];
      mine.clear();
#pragma omp for schedule(static)
      for (int64_t e = 0; e < candidates; ++e) {
        const int64_t p = s.candidates[static_cast<size_t>(e)];
        if (!takes_part(p)) continue;
        const float sp = sph_smooth[4 * p + 3];
        const float* fp = force + 4 * p;
        const float* np = sph_vec + 4 * p;
        const float* vp = pdomain_velo + 4 * p;
        const double fp_length = length3f(fp);
        const double scale_p = dt / double(vp[3]);
        double ap = 0.0;
        for (int a = 0; a < 3; ++a) ap += double(np[a]) * (double(vp[a]) + double(fp[a]) * scale_p);
        for_smoothing_neighbours(
            p, k * coord[4 * p + 3], b, sph_ptr, sph_block, coord, sph_vec, [&](int64_t q, float w) {
              const float* fq = force + 4 * q;
              const float* vq = pdomain_velo + 4 * q;
              const double scale_q = dt / double(vq[3]);
              double aq = 0.0;
              for (int a = 0; a < 3; ++a)
                aq += double(np[a]) * (double(vq[a]) + double(fq[a]) * scale_q);
              if (!(ap < aq)) return;
              const double beta = std::min(1.0, (aq - ap) * double(vp[3]) / (dt * fp_length));
              mine.push_back({p, q, static_cast<float>(beta * double(w) / double(sp))});
            });
      }
    }
    for (const std::vector<Transfer>& list : s.transfers)
      for (const Transfer& t : list) {
        const float* fp = force + 4 * t.p;
        const float* nq = sph_vec + 4 * t.q;
        const float fp_length = length3f(fp);
        float* sp = sph_smooth + 4 * t.p;
        float* sq = sph_smooth + 4 * t.q;
        for (int a = 0; a < 3; ++a) sp[a] -= t.w * fp[a];
        for (int a = 0; a < 3; ++a) sq[a] -= t.w * fp_length * nq[a];
      }
    // Only the receivers' forces move (the others' corrections are zero).
    const auto move_on = [&](int64_t p) {
      for (int a = 0; a < 3; ++a) {
        force[4 * p + a] += sph_smooth[4 * p + a];
        sph_smooth[4 * p + a] = 0.0f;
      }
    };
    for (const std::vector<Transfer>& list : s.transfers)
      for (const Transfer& t : list) move_on(t.p), move_on(t.q);
  }
}
