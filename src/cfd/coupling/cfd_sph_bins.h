// The SPH particles of the particle domain as the gas couplings see them:
// their number range, the floor cell index of a coordinate and the bin grid
// of the surface lists, with the walk over the listed particles near a point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cfd/cfd_records.h"

namespace cfd::sph {

// Zero-based range [first, end) of the SPH particles (the fourth kind).
struct Range {
  int64_t first = 0, end = 0;
};
inline Range sph_range(const int32_t* pdomain_idata) {
  if (pdomain_idata == nullptr) return {};
  const int64_t first = int64_t{pdomain_idata[0]} + pdomain_idata[1] + pdomain_idata[2];
  return {first, first + std::max(pdomain_idata[3], 0)};
}

// 1-based floor index of a coordinate along an axis, in double from the
// 32-bit values.
inline int64_t floor_index(float x, float lower, float size) {
  return static_cast<int64_t>(std::floor((double(x) - double(lower)) / double(size))) + 1;
}

// The bin grid as the records hold it.
struct Bins {
  int32_t n[3] = {0, 0, 0};
  float size[3] = {0.0f, 0.0f, 0.0f};
  float lower[3] = {0.0f, 0.0f, 0.0f};
  int64_t count() const { return int64_t{n[0]} * n[1] * n[2]; }
  // Zero-based bin of 1-based indices.
  int64_t at(int64_t i, int64_t j, int64_t k) const {
    return (i - 1) + int64_t{n[0]} * ((j - 1) + int64_t{n[1]} * (k - 1));
  }
  // Zero-based bin of a position, -1 outside the bin grid.
  int64_t of(const float* x) const {
    int64_t idx[3];
    for (int a = 0; a < 3; ++a) {
      idx[a] = floor_index(x[a], lower[a], size[a]);
      if (idx[a] < 1 || idx[a] > n[a]) return -1;
    }
    return at(idx[0], idx[1], idx[2]);
  }
};
inline Bins bins_of(const int32_t* idata, const float* rdata, const float* domain_min) {
  Bins b;
  for (int a = 0; a < 3; ++a) {
    b.n[a] = idata[idata::kSphBinsFirst - 1 + a];
    b.size[a] = rdata[rdata::kSphBinSizeFirst - 1 + a];
    b.lower[a] = domain_min[a];
  }
  return b;
}

// Calls visit(q) for the listed particles (1-based numbers as the list holds
// them) of the bins overlapping [x - r, x + r] per axis, clamped to the bin
// grid; each row of bins along x is one contiguous range of the list.
template <class Visit>
void for_listed_near(const Bins& b, const int32_t* ptr, const int32_t* list, const float* x,
                     float r, Visit visit) {
  if (b.count() <= 0) return;
  int64_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::max<int64_t>(floor_index(x[a] - r, b.lower[a], b.size[a]), 1);
    hi[a] = std::min<int64_t>(floor_index(x[a] + r, b.lower[a], b.size[a]), b.n[a]);
    if (lo[a] > hi[a]) return;
  }
  for (int64_t k = lo[2]; k <= hi[2]; ++k)
    for (int64_t j = lo[1]; j <= hi[1]; ++j) {
      const int64_t from = ptr[b.at(lo[0], j, k)], to = ptr[b.at(hi[0], j, k) + 1];
      for (int64_t e = from; e < to; ++e) visit(list[e - 1]);
    }
}

}  // namespace cfd::sph
