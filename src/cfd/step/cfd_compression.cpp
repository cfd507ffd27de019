// The Lagrangian half of the gas step: velocity divergence, lighting of the
// explosive, the cell masses for the transport, compression with the first
// half of the pressure work, and the divergence limit of the gas time step.
#include <cmath>

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_step.h"
#include "cfd/step/cfd_sweep.h"
#include "globals.h"

using namespace cfd;
using namespace cfd::step;

namespace {

struct Totals {
  float largest_rate = 0.0f;
  bool nan_rate = false;
  double released = 0.0;  // detonation energy set free by the lightings
  Fault collapse;         // a cell compressed to nothing within the step
  void merge(const Totals& o) {
    if (o.largest_rate > largest_rate) largest_rate = o.largest_rate;
    nan_rate = nan_rate || o.nan_rate;
    released += o.released;
    collapse.merge(o.collapse);
  }
};

// Central difference of the velocity component `d` over 2 h, the missing
// neighbour on the domain face being the mirror image (-u) of the cell.
inline float divergence_part(const float* velo, int64_t c, int64_t step_to_next, int d,
                             int64_t index, int32_t count, float h) {
  if (count == 1) return 0.0f;
  const float u = velo[4 * c + d];
  if (index == 1) return (velo[4 * (c + step_to_next) + d] + u) / (2.0f * h);
  if (index == count) return -(velo[4 * (c - step_to_next) + d] + u) / (2.0f * h);
  return (velo[4 * (c + step_to_next) + d] - velo[4 * (c - step_to_next) + d]) / (2.0f * h);
}

}  // namespace

void cfd_density_and_energy_update_(const float* velo, float* densg, const float* eta, float* mass,
                                    float* enrg, const float* pres, float* etot, float* rate,
                                    float* tdet, float* eoff, int32_t nx, int32_t ny, int32_t nz,
                                    const float* cell_size, float step) {
  const Grid g = cells_of(nx, ny, nz, cell_size);
  const float volume = cell_size[0] * cell_size[1] * cell_size[2];
  const double t = rg(kCurrentTime);
  const int64_t sy = g.nx, sz = int64_t{g.nx} * g.ny;
  const Totals all = fold(g, Totals{}, [&](const Row& w, Totals& acc) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      const float d = divergence_part(velo, c, 1, 0, i, g.nx, cell_size[0]) +
                      divergence_part(velo, c, sy, 1, w.j, g.ny, cell_size[1]) +
                      divergence_part(velo, c, sz, 2, w.k, g.nz, cell_size[2]);
      rate[c] = d;
      const float magnitude = std::fabs(d);
      if (magnitude > acc.largest_rate) acc.largest_rate = magnitude;
      if (std::isnan(d)) acc.nan_rate = true;
      float e = enrg[c];
      const float rho = densg[c], x = eta[c];
      // Lighting: the cell sets free the detonation energy it holds.
      if (tdet[c] > 0.0f && t > double(tdet[c])) {
        tdet[c] = -1.0f;
        const float released = eoff[c] * rho * x;
        e += released;
        acc.released += double(released) * volume;
        eoff[c] = 0.0f;
      }
      mass[2 * c] = (1.0f - x) * rho * volume;
      mass[2 * c + 1] = x * rho * volume;
      const float da = d * step;
      if (1.0f + da <= 0.0f) {
        acc.collapse.note(c, {double(i), double(w.j), double(w.k), double(da), double(rho),
                              double(e), double(pres[c]), 0.0});
        continue;
      }
      densg[c] = rho / (1.0f + da);
      const float work = 0.5f * pres[c] * da;
      etot[c] = (e - work) * volume;
      const float e_new = std::exp(-da) * e - work;
      enrg[c] = e_new > 0.0f ? e_new : 0.0f;
    }
  });
  rg(kCfdEnergyFirst + 2) -= all.released;
  if (all.collapse.cell >= 0) {
    const std::array<double, 8>& v = all.collapse.values;
    stop_at_cell(
        int64_t(v[0]), int64_t(v[1]), int64_t(v[2]), "the step compresses the gas to nothing",
        {{"divergence times step", v[3]}, {"density", v[4]}, {"energy", v[5]}, {"pressure", v[6]}});
  }
  const float largest = all.largest_rate;
  rg(kCfdTimeStep) = all.nan_rate || !(largest >= 1e-6f) ? 1e5 : double(0.1f / largest);
}
