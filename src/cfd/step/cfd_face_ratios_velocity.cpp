// First two stages of the gas step: the face density ratios that scale the
// donor-cell fluxes, and the velocity update by the central pressure
// gradient.
#include <algorithm>
#include <cmath>

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_step.h"
#include "cfd/step/cfd_sweep.h"

using namespace cfd;
using namespace cfd::step;

namespace {

// Face value rho -/+ s limited to [lo, hi] (capped first, then raised),
// over rho; a NaN or a ratio above 5 gives 5, one not above 0.1 gives 0.1.
inline float limited_ratio(float f, float rho, float lo, float hi) {
  if (f > hi) f = hi;
  if (f < lo) f = lo;
  const float r = f / rho;
  if (std::isnan(r) || r > 5.0f) return 5.0f;
  return r > 0.1f ? r : 0.1f;
}

}  // namespace

void cfd_flux_sf_(const float* densg, float* sf, const int32_t* block, int32_t nx, int32_t ny,
                  int32_t nz) {
  const float unit[3] = {1.0f, 1.0f, 1.0f};
  const Grid g = cells_of(nx, ny, nz, unit);
  sweep(g, [&](const Row& w) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      float* r = sf + 6 * c;
      const int32_t b = block[c];
      if (b == 2) {
        for (int f = 0; f < 6; ++f) r[f] = 0.0f;
        continue;
      }
      const std::array<int64_t, 6> off = offsets(g, w, i);
      const float rho = densg[c];
      float diff[3];
      for (int d = 0; d < 3; ++d) {
        const float rm = densg[c + off[2 * d]], rp = densg[c + off[2 * d + 1]];
        const float lo = std::fmin(rho, std::fmin(rm, rp)), hi = std::fmax(rho, std::fmax(rm, rp));
        const float s = 0.25f * (rp - rm);
        r[2 * d] = limited_ratio(rho - s, rho, lo, hi);
        r[2 * d + 1] = limited_ratio(rho + s, rho, lo, hi);
        diff[d] = rp - rm;
      }
      // Faces across the density gradient keep a ratio near 1: the weights
      // are the squared direction cosines of the gradient (|g| at least 1e-20).
      const double g2 = std::max(
          double(diff[0]) * diff[0] + double(diff[1]) * diff[1] + double(diff[2]) * diff[2], 1e-40);
      for (int d = 0; d < 3; ++d) {
        const double weight = double(diff[d]) * diff[d] / g2;
        for (int f = 2 * d; f < 2 * d + 2; ++f)
          r[f] = static_cast<float>((double(r[f]) - 1.0) * weight + 1.0);
      }
      if (b > 0)
        for (int f = 0; f < 6; ++f)
          if (block[c + off[f]] > 0) r[f] = 0.0f;
    }
  });
}

void cfd_velocity_update_(const int32_t* idata, const float* rdata, const float* pres, float* velo,
                          const float* densg, const int32_t* block, float* enrg, const float* ohm,
                          int32_t nx, int32_t ny, int32_t nz, const float* cell_size, float step) {
  const Grid g = cells_of(nx, ny, nz, cell_size);
  const std::array<bool, 6> open = faces_with_code(idata, 0);
  const float p_amb = word(rdata, rdata::kAmbientPressure);
  sweep(g, [&](const Row& w) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      float* u = velo + 4 * c;
      if (block[c] == 2) {
        u[0] = u[1] = u[2] = 0.0f;
        continue;
      }
      const float omega = ohm[c];
      if (omega == 0.0f) continue;
      const float rho = densg[c], e = enrg[c];
      const float z = 0.5f * std::sqrt((1.0f + omega) * omega * e * rho);
      const std::array<int64_t, 6> off = offsets(g, w, i);
      const std::array<bool, 6> face = on_faces(g, w, i);
      float kept_work = 0.0f;
      for (int d = 0; d < 3; ++d) {
        int64_t nm = c + off[2 * d], np = c + off[2 * d + 1];
        if (block[nm] == 2) nm = c;
        if (block[np] == 2) np = c;
        const bool open_m = face[2 * d] && open[2 * d], open_p = face[2 * d + 1] && open[2 * d + 1];
        const float pm = open_m ? p_amb - z * u[d] : pres[nm];
        const float pp = open_p ? p_amb + z * u[d] : pres[np];
        // A nearly empty cell between dense neighbours accelerates finitely.
        float rho_d = rho;
        const float floor = 0.01f * (densg[nm] + densg[np]);
        if (floor > rho_d) rho_d = floor;
        const float du = step * (pm - pp) * 0.5f / (rho_d * cell_size[d]);
        float un = u[d] + du;
        // The pressure work on the cell is rho_d un du per volume; its
        // velocity takes rho un du of it, the rest stays as heat.
        if (rho_d > rho) kept_work += (rho_d - rho) * un * du;
        if (open_m) un *= 0.99f;
        if (open_p) un *= 0.99f;
        u[d] = un;
      }
      if (kept_work != 0.0f) {
        const float e_new = e + kept_work;
        enrg[c] = e_new > 0.0f ? e_new : 0.0f;
      }
    }
  });
}
