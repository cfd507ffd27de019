// Gas states imposed by curves of time: the spherical state and source
// regions of CFD_STATE and CFD_SOURCE, and the inflow of the wind tunnel.
#include <algorithm>
#include <cmath>

#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_step.h"
#include "cfd/step/cfd_sweep.h"
#include "curves.h"
#include "globals.h"

using namespace cfd;
using namespace cfd::step;

namespace {

// The box of candidate cells of a sphere (centre cell within +- n_r, inside
// the grid) and the test of a cell's centre against the sphere.
struct Region {
  std::array<float, 3> centre{};
  float radius = 0.0f;
  std::array<int64_t, 3> lo{}, hi{};
  // The box reaches out by the radius counted in the smallest cell edge, plus one cell, so it
  // encloses the sphere along the coarser axes as well. Clamping to the grid can leave lo above hi
  // when the sphere lies outside; the loops of cells() then visit nothing.
  Region(const Grid& g, const float* domain_min, const float* centre_, float radius_)
      : radius(radius_) {
    const float h = std::min({g.size[0], g.size[1], g.size[2]});
    const int64_t reach = std::lround(radius / h) + 1;
    for (int a = 0; a < 3; ++a) {
      centre[a] = centre_[a];
      // The 1-based index of the cell holding the centre: with cell size 0.5 and the domain
      // starting at 0, a centre at 1.2 gives trunc(2.4) + 1 = 3, the cell from 1.0 to 1.5.
      const int64_t middle =
          static_cast<int64_t>(std::trunc((centre[a] - domain_min[a]) / g.size[a])) + 1;
      lo[a] = std::max<int64_t>(middle - reach, 1);
      hi[a] = std::min<int64_t>(middle + reach, g.count(a));
    }
  }
  // Calls visit(c) for every covered cell, in cell order.
  template <class Visit>
  void cells(const Grid& g, const float* domain_min, Visit visit) const {
    for (int64_t k = lo[2]; k <= hi[2]; ++k)
      for (int64_t j = lo[1]; j <= hi[1]; ++j)
        for (int64_t i = lo[0]; i <= hi[0]; ++i) {
          const int64_t index[3] = {i, j, k};
          float r2 = 0.0f;
          for (int a = 0; a < 3; ++a) {
            const float x =
                (static_cast<float>(index[a]) - 0.5f) * g.size[a] + domain_min[a] - centre[a];
            r2 += x * x;
          }
          // Only the cell centre counts, so a sphere smaller than a cell may cover none; callers
          // that divide by the number of covered cells must allow for zero.
          if (std::sqrt(r2) <= radius) visit(g.at(i, j, k));
        }
  }
};

double curve_at(int32_t curve, double t) {
  double value = 0.0;
  load_curve_(curve, t, value);
  return value;
}

}  // namespace

// Kind 1 imposes a state, kind 2 feeds in mass and energy at the rates the two curves give. Other
// kinds change no cell, but their visit time is still recorded.
void cfd_bc_(const int32_t* idata, const int32_t* ibc, float* rbc, const float* velo, float* pres,
             float* enrg, float* ebuf, float* densg, float* ohm, float* cv, int32_t nx, int32_t ny,
             int32_t nz, const float* cell_size, const float* domain_min) {
  const int32_t regions = word(idata, idata::kStateSourceCount);
  if (regions <= 0) return;
  const Grid g = cells_of(nx, ny, nz, cell_size);
  const float volume = cell_size[0] * cell_size[1] * cell_size[2];
  const double t = rg(kCurrentTime);
  for (int32_t region = 0; region < regions; ++region) {
    const int32_t* ib = ibc + int64_t{kBcRecordWords} * region;
    float* rb = rbc + int64_t{kBcRecordWords} * region;
    auto r = [&](int k) -> float& { return rb[k - 1]; };
    // Read before the next line overwrites it: a source integrates its rates over the time since
    // this visit.
    const double t_prev = r(rbc::kPreviousVisit);
    r(rbc::kPreviousVisit) = static_cast<float>(t);
    const float y1 = static_cast<float>(curve_at(word(ib, ibc::kCurve1), t));
    const float y2 = static_cast<float>(curve_at(word(ib, ibc::kCurve2), t));
    const Region sphere(g, domain_min, &r(rbc::kCentre), r(rbc::kRadius));
    const float omega = r(rbc::kOmega), gas_cv = r(rbc::kCv);
    const int32_t kind = word(ib, ibc::kKind);
    if (kind == 1) {
      // The energy the pressure asks for reaches the cell through its buffer.
      sphere.cells(g, domain_min, [&](int64_t c) {
        // With the ideal gas law p = omega E, a pressure of 1e5 at omega 0.4 asks for an energy of
        // 2.5e5 per volume; a cell holding 2e5 gets a buffer of 5e4. The buffer is set, not added
        // to, so repeated visits do not pile up energy.
        ohm[c] = omega, densg[c] = y1, pres[c] = y2;
        ebuf[c] = y2 / omega - enrg[c];
      });
    } else if (kind == 2) {
      const double dt = t - t_prev;
      const float dm = static_cast<float>(y1 * dt), de = static_cast<float>(y2 * dt);
      int64_t covered = 0;
      // A first pass counts the cells, because the share of each depends on the total covered
      // volume.
      sphere.cells(g, domain_min, [&](int64_t) { ++covered; });
      // Without a covered cell there is no volume to divide by, and the running totals below stay
      // as they are.
      if (covered == 0) continue;
      const float share = float(covered) * volume;
      const float drho = dm / share;
      sphere.cells(g, domain_min, [&](int64_t c) {
        const float rho = densg[c], mixed = rho + drho;
        // Omega and cv mix by mass, the old gas weighing rho and the new drho. A negative rate can
        // bring the density to zero or below, and the cell then keeps its old values.
        if (mixed > 0.0f) {
          ohm[c] = (omega * drho + ohm[c] * rho) / mixed;
          cv[c] = (gas_cv * drho + cv[c] * rho) / mixed;
        }
        densg[c] = mixed;
        const float* u = velo + 4 * c;
        // The velocity stays as it is, so the added gas moves with the cell. Its kinetic energy is
        // taken out of the energy supplied: 0.1 of density at speed 100 costs 500 per volume.
        enrg[c] += de / share - 0.5f * drho * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      });
      r(rbc::kMassIn) += dm;
      r(rbc::kEnergyIn) += de;
    }
  }
}

void cfd_wind_tunnel_(float* rdata, float* densg, float* enrg, float* ohm, float* velo, float* ebuf,
                      float* pres, const int32_t* block, int32_t curve, int32_t curve_2, int32_t nx,
                      int32_t ny, int32_t nz) {
  // Only the cell counts and numbering matter here, so unit cell sizes will do.
  const float unit[3] = {1.0f, 1.0f, 1.0f};
  const Grid g = cells_of(nx, ny, nz, unit);
  const double t = rg(kCurrentTime);
  // A reference into the record, which carries the inflow speed from one call to the next.
  float& previous_speed = rdata[rdata::kTunnelInflowSpeed - 1];
  const float v_in = static_cast<float>(curve_at(curve, t));
  const double p_unit = pressure_factor(), rho_unit = density_factor();
  double e_in = 2.5e5 * p_unit, rho_in = double(1.2f) * rho_unit;
  if (curve_2 != 0) {
    // Air compressed isentropically from 1.2 kg/m3 at 1e5 Pa.
    e_in = curve_at(curve_2, t);
    // The exponent is 1/1.4: doubling the energy multiplies the density by about 1.64.
    rho_in = double(1.2f) * rho_unit * std::pow(e_in / (2.5e5 * p_unit), 0.7142857142857143);
  }
  const float e = static_cast<float>(e_in), rho = static_cast<float>(rho_in);
  const float p = static_cast<float>(double(0.4f) * e_in);
  const float shift = v_in - previous_speed;
  const bool free_gas_follows = curve_2 == 0;
  sweep(g, [&](const Row& w) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      float* u = velo + 4 * c;
      // A change of inflow speed reaches all open cells at once: from 10 to 12, each gains 2 along
      // x.
      if (free_gas_follows && block[c] == 0) u[0] += shift;
      // The first two cells of a row hold the inflow state, and without a second curve the last
      // one does too. This comes after the shift and replaces its result there.
      if (i <= 2 || (free_gas_follows && i == g.nx)) {
        u[0] = v_in, densg[c] = rho, enrg[c] = e, pres[c] = p, ohm[c] = 0.4f, ebuf[c] = 0.0f;
      }
    }
  });
  // Stored after the shift has been formed from the old value; stored earlier, the shift would be
  // zero.
  previous_speed = v_in;
}
