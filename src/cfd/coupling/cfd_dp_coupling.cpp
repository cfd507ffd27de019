// Soil particles of the particle domain and the gas of their cells: each
// particle and its cell leave with the common velocity that conserves their
// momentum (a perfectly inelastic exchange), particle after particle.
#include <algorithm>
#include <cmath>

#include "cfd/cfd_coupling.h"
#include "cfd/cfd_records.h"

void cfd_dp_coupling_(const int32_t* pdomain_idata, const float* pdomain_coord,
                      float* pdomain_velo, const int32_t* pdomain_leak, const int32_t* idata,
                      const float* rdata, float* cfd_velo, const float* cfd_densg) {
  if (pdomain_idata == nullptr) return;
  const int64_t first = int64_t{pdomain_idata[0]} + pdomain_idata[1];
  const int64_t end = first + std::max(pdomain_idata[2], 0);
  int32_t n[3];
  double lower[3], size[3];
  for (int a = 0; a < 3; ++a) {
    n[a] = idata[cfd::idata::kCellsX - 1 + a];
    lower[a] = rdata[cfd::rdata::kDomainMin - 1 + a];
    size[a] = (double(rdata[cfd::rdata::kDomainMax - 1 + a]) - lower[a]) / n[a];
  }
  const double volume = size[0] * size[1] * size[2];
  // Sequential: a later particle of a cell sees the velocity the earlier one left.
  for (int64_t p = first; p < end; ++p) {
    if (pdomain_leak[p] == 1) continue;
    const float* x = pdomain_coord + 4 * p;
    int64_t idx[3];
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      idx[a] = static_cast<int64_t>(std::trunc((double(x[a]) - lower[a]) / size[a])) + 1;
      if (idx[a] < 1 || idx[a] > n[a]) inside = false;
    }
    if (!inside) continue;
    const int64_t c = cfd::cell_index(idx[0], idx[1], idx[2], n[0], n[1]) - 1;
    float* vp = pdomain_velo + 4 * p;
    float* vg = cfd_velo + 4 * c;
    const double mp = vp[3], mg = volume * double(cfd_densg[c]);
    for (int a = 0; a < 3; ++a) {
      const auto v = static_cast<float>((mp * vp[a] + mg * vg[a]) / (mp + mg));
      vp[a] = v;
      vg[a] = v;
    }
  }
}
