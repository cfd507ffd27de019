// Cells covered by the SPH particles of the particle domain: at set-up and at
// every geometry update of the CPU gas path, with the post-pass that closes
// enclosed partly blocked cells (thick structure) or wraps blocked cells in a
// layer of partly blocked ones.
#include <algorithm>
#include <atomic>
#include <vector>

#include "cfd/cfd_coupling.h"
#include "cfd/cfd_grid.h"
#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_sph_bins.h"

namespace {

using cfd::sph::floor_index;

// Marks the cells of every SPH particle's cube with 2 - t and returns the
// sum of sizes and the count of the particles with leak 0. The writes of one
// code are idempotent, so the particles run in parallel.
std::pair<double, int64_t> cover(int32_t t, int32_t* block, const int32_t* pdomain_idata,
                                 const float* coord, const int32_t* leak, const cfd::Grid& g) {
  const cfd::sph::Range r = cfd::sph::sph_range(pdomain_idata);
  if (coord == nullptr || leak == nullptr || r.end <= r.first) return {0.0, 0};
  const int32_t code = 2 - t;
  const int32_t n[3] = {g.nx, g.ny, g.nz};
  double sum = 0.0;
  int64_t count = 0;
#pragma omp parallel for schedule(static) reduction(+ : count)
  for (int64_t p = r.first; p < r.end; ++p) {
    if (leak[p] != 0) continue;
    ++count;
    const float* x = coord + 4 * p;
    const float half = x[3] / 2.0f;
    int64_t lo[3], hi[3];
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      lo[a] = floor_index(x[a] - half, g.lower[a], g.size[a]);
      hi[a] = floor_index(x[a] + half, g.lower[a], g.size[a]);
      if (hi[a] < 1 || lo[a] > n[a]) inside = false;
      lo[a] = std::max<int64_t>(lo[a], 1);
      hi[a] = std::min<int64_t>(hi[a], n[a]);
    }
    if (!inside) continue;
    for (int64_t k = lo[2]; k <= hi[2]; ++k)
      for (int64_t j = lo[1]; j <= hi[1]; ++j)
        for (int64_t i = lo[0]; i <= hi[0]; ++i)
          std::atomic_ref<int32_t>(block[g.at(i, j, k)]).store(code, std::memory_order_relaxed);
  }
  // The size sum in particle order, so that it is the same for any thread count.
  for (int64_t p = r.first; p < r.end; ++p)
    if (leak[p] == 0) sum += coord[4 * p + 3];
  return {sum, count};
}

cfd::Grid grid(int32_t nx, int32_t ny, int32_t nz, const float* lower, const float* size) {
  cfd::Grid g;
  g.nx = nx, g.ny = ny, g.nz = nz;
  g.n = int64_t{nx} * ny * nz;
  for (int a = 0; a < 3; ++a) g.lower[a] = lower[a], g.size[a] = size[a];
  return g;
}

}  // namespace

void init_cfd_sph_geometry_block_(int32_t* idata, float* rdata, int32_t* block,
                                  const int32_t* pdomain_idata, const float* pdomain_coord,
                                  const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                                  const float* domain_min, const float* cell_size) {
  const int32_t t = idata[cfd::idata::kThickStructureMode - 1];
  const auto [sum, count] = cover(t, block, pdomain_idata, pdomain_coord, pdomain_leak,
                                  grid(nx, ny, nz, domain_min, cell_size));
  rdata[cfd::rdata::kSphMeanSize - 1] = static_cast<float>(sum / (1e-6 + double(count)));
}

void cfd_sph_geometry_block_(const int32_t* idata, const float* rdata, int32_t* block,
                             const int32_t* pdomain_idata, const float* pdomain_coord,
                             const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                             const float* domain_min, const float* cell_size) {
  (void)rdata;
  const int32_t t = idata[cfd::idata::kThickStructureMode - 1];
  const cfd::Grid g = grid(nx, ny, nz, domain_min, cell_size);
  cover(t, block, pdomain_idata, pdomain_coord, pdomain_leak, g);
  // The post-pass reads a copy: the result is that of any cell order.
  static std::vector<int32_t> before;
  before.assign(block, block + g.n);
  cfd::for_each_cell(g, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    const auto nb = cfd::face_neighbours(g, i, j, k);
    if (t == 1) {
      if (before[c] != 1) return;
      int32_t low = before[nb[0]];
      for (int64_t q : nb) low = std::min(low, before[q]);
      if (low != 0) block[c] = 2;
    } else {
      if (before[c] != 0) return;
      int32_t high = before[nb[0]];
      for (int64_t q : nb) high = std::max(high, before[q]);
      if (high == 2) block[c] = 1;
    }
  });
}
