// Soil particles that overlap after placement are shrunk pairwise until the
// two just touch. One pass over the pairs in particle order on one thread:
// a radius shrunk by an earlier pair enters the later pairs, so the order
// decides the radii.
#include "particles/setup/particle_soil_radii.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "particles/particle_records.h"
#include "particles_entry.h"

namespace pdomain {

void soil_radius_adjust(int64_t n_air, int64_t n_he, int64_t n_soil, float* coord, float* rad,
                        const int32_t* leak) {
  if (n_soil <= 0) return;
  const int64_t first = n_air + n_he;  // 0-based position of the first soil particle
  auto x = [&](int64_t j) { return coord + kCoordWords * (first + j); };
  std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  float largest = 0.0f;
  for (int64_t j = 0; j < n_soil; ++j) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], x(j)[a]);
      hi[a] = std::max(hi[a], x(j)[a]);
    }
    if (leak[first + j] != kReserved) largest = std::max(largest, x(j)[3]);
  }
  const float widen = 0.001f * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  std::array<float, 3> length{};
  for (int a = 0; a < 3; ++a) {
    lo[a] -= widen;
    hi[a] += widen;
    length[a] = hi[a] - lo[a];
  }
  // Cells of about four mean spacings, no more cells than particles;
  // coincident positions give no extent and one cell.
  std::array<int64_t, 3> n{1, 1, 1};
  const float volume = length[0] * length[1] * length[2];
  if (volume > 0.0f && std::isfinite(volume)) {
    const float h = std::cbrt(volume / static_cast<float>(n_soil));
    for (int a = 0; a < 3; ++a) n[a] = static_cast<int64_t>(0.25f * length[a] / h) + 1;
    while (n[0] * n[1] * n[2] > n_soil) {
      const int64_t top = std::max({n[0], n[1], n[2]});
      for (int64_t& c : n)
        if (c == top) --c;
    }
    // Every overlapping pair lies within the 3 x 3 x 3 block of cells only
    // when a cell is at least twice the largest radius wide.
    for (int a = 0; a < 3; ++a)
      if (length[a] / static_cast<float>(n[a]) < 2.0f * largest)
        n[a] = std::max<int64_t>(1, static_cast<int64_t>(length[a] / (2.0f * largest)));
  }
  std::array<float, 3> size{};
  for (int a = 0; a < 3; ++a) size[a] = length[a] / static_cast<float>(n[a]);
  auto axis = [&](int a, float v) {
    if (!(size[a] > 0.0f)) return int64_t{0};
    return std::clamp(static_cast<int64_t>((v - lo[a]) / size[a]), int64_t{0}, n[a] - 1);
  };
  const int64_t cells = n[0] * n[1] * n[2];
  auto number = [&](int64_t ix, int64_t iy, int64_t iz) { return ix + n[0] * (iy + n[1] * iz); };
  std::vector<std::array<int64_t, 3>> at(static_cast<size_t>(n_soil));
  std::vector<int64_t> start(static_cast<size_t>(cells) + 1, 0), list;
  for (int64_t j = 0; j < n_soil; ++j) {
    if (leak[first + j] == kReserved) continue;
    for (int a = 0; a < 3; ++a) at[j][a] = axis(a, x(j)[a]);
    ++start[static_cast<size_t>(number(at[j][0], at[j][1], at[j][2]))];
  }
  for (int64_t c = 1; c <= cells; ++c) start[c] += start[c - 1];
  list.resize(static_cast<size_t>(start[cells]));
  for (int64_t j = 0; j < n_soil; ++j) {
    if (leak[first + j] == kReserved) continue;
    list[static_cast<size_t>(--start[number(at[j][0], at[j][1], at[j][2])])] = j;
  }
  // start[c] is now the first position of cell c; start[cells] the total.
  for (int64_t i = 0; i < n_soil; ++i) {
    if (leak[first + i] == kReserved) continue;
    float* pi = x(i);
    float ri = pi[3];
    const int64_t x0 = std::max<int64_t>(at[i][0] - 1, 0), x1 = std::min(at[i][0] + 1, n[0] - 1);
    for (int64_t iz = std::max<int64_t>(at[i][2] - 1, 0); iz <= std::min(at[i][2] + 1, n[2] - 1);
         ++iz)
      for (int64_t iy = std::max<int64_t>(at[i][1] - 1, 0); iy <= std::min(at[i][1] + 1, n[1] - 1);
           ++iy) {
        const int64_t from = start[number(x0, iy, iz)], to = start[number(x1, iy, iz) + 1];
        for (int64_t p = from; p < to; ++p) {
          const int64_t j = list[static_cast<size_t>(p)];
          if (j <= i) continue;
          float* pj = x(j);
          const float dx = pi[0] - pj[0], dy = pi[1] - pj[1], dz = pi[2] - pj[2];
          const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
          const float rj = pj[3];
          if (!(ri + rj > d)) continue;
          const float f = d / (ri + rj);
          ri *= f;
          pi[3] = ri;
          rad[first + i] = ri;
          pj[3] = rj * f;
          rad[first + j] = pj[3];
        }
      }
  }
}

}  // namespace pdomain

void init_particle_domain_4_() {
  using namespace pdomain;
  if (ig(kParticleCount) <= 0) return;
  soil_radius_adjust(db_at(slot::ip_pdomain_idata, idata::kAirCount),
                     db_at(slot::ip_pdomain_idata, idata::kHeCount),
                     db_at(slot::ip_pdomain_idata, idata::kSoilCount),
                     &db_at(slot::ip_pdomain_coord, 1), &db_at(slot::ip_pdomain_rad, 1),
                     &db_at(slot::ip_pdomain_leak, 1));
}
