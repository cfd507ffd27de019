// The transport half of the gas step: cell totals, donor-cell fluxes over the
// six faces scaled by the face density ratios, recovery of the cell state,
// the equation of state (ideal gas with the JWL terms of detonation
// products), the second half of the pressure work, the kinetic energy lost
// in the transport folded into internal energy, the gas totals and the gas
// time step.
#include <algorithm>
#include <cmath>

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_step.h"
#include "cfd/step/cfd_sweep.h"
#include "globals.h"

using namespace cfd;
using namespace cfd::step;

namespace cfd::step {

PressureAndSound jwl_state(float omega, float e, float rho, float eta, float v, float a, float b,
                           float r1, float r2) {
  const float e1 = std::exp(-r1 * v), e2 = std::exp(-r2 * v);
  const float p =
      omega * e + eta * (a * (1.0f - omega / (r1 * v)) * e1 + b * (1.0f - omega / (r2 * v)) * e2);
  const float c2 = (eta * ((r1 - omega / v - omega / (r1 * v * v)) * a * e1 +
                           (r2 - omega / v - omega / (r2 * v * v)) * b * e2) +
                    (omega + 1.0f) * omega * e) /
                   rho;
  return {p, c2};
}

}  // namespace cfd::step

namespace {

// The cell arrays of the stage.
struct Cells {
  float *pres, *velo, *enrg, *densg, *mom, *mass, *ekin, *eta, *etot;
  const float *sf, *tdet, *rate;
  float *ohm, *otot, *eoff, *echem;
};

struct Flux {
  double boundary = 0.0;
  void merge(const Flux& o) { boundary += o.boundary; }
};

// The totals of every cell (momentum, omega times mass, kinetic energy and
// the detonation energy its explosive still holds) less what its six faces
// let out; the energy that crosses the domain boundary is returned. The
// fluxes read only the state before the transport.
double transport(const Grid& g, const Cells& s, const std::array<bool, 6>& closed, float step) {
  const float area[3] = {g.size[1] * g.size[2], g.size[0] * g.size[2], g.size[0] * g.size[1]};
  const Flux all = fold(g, Flux{}, [&](const Row& w, Flux& acc) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      const std::array<int64_t, 6> off = offsets(g, w, i);
      const std::array<bool, 6> face = on_faces(g, w, i);
      const float m = s.mass[2 * c] + s.mass[2 * c + 1];
      const float* uc3 = s.velo + 4 * c;
      // What leaves through each face (negative: enters), summed per
      // direction first so that mirrored cells see the same sums.
      float dm1[6] = {}, dm2[6] = {}, dmx[6] = {}, dmy[6] = {}, dmz[6] = {}, det[6] = {},
            dot[6] = {}, dek[6] = {}, dch[6] = {};
      float out_volume = 0.0f;  // volume leaving through domain faces
      for (int f = 0; f < 6; ++f) {
        if (face[f] && closed[f]) continue;
        const int d = f / 2;
        const int64_t n = face[f] ? c : c + off[f];
        const float uc = s.velo[4 * c + d];
        const float wf = face[f] ? uc : 0.5f * (uc + s.velo[4 * n + d]);
        const bool outflow = (f & 1) ? wf > 0.0f : wf < 0.0f;
        const int64_t donor = outflow ? c : n;
        const float ratio = outflow ? s.sf[6 * c + f] : s.sf[6 * n + (f ^ 1)];
        float q = std::fabs(wf) * ratio * area[d] * step;
        if (!outflow) q = -q;
        const float dm = s.densg[donor] * q;
        const float* u = s.velo + 4 * donor;
        const float x = s.eta[donor];
        dmx[f] = u[0] * dm, dmy[f] = u[1] * dm, dmz[f] = u[2] * dm;
        det[f] = s.enrg[donor] * q;
        dot[f] = s.ohm[donor] * dm;
        dm1[f] = (1.0f - x) * dm;
        dm2[f] = x * dm;
        dek[f] = 0.5f * dm * squared(u);
        dch[f] = s.eoff[donor] * dm2[f];
        if (face[f]) out_volume += q;
      }
      auto leaving = [](const float* v) { return (v[0] + v[1]) + (v[2] + v[3]) + (v[4] + v[5]); };
      s.echem[c] = s.eoff[c] * s.mass[2 * c + 1] - leaving(dch);
      s.mass[2 * c] -= leaving(dm1), s.mass[2 * c + 1] -= leaving(dm2);
      s.mom[3 * c] = uc3[0] * m - leaving(dmx);
      s.mom[3 * c + 1] = uc3[1] * m - leaving(dmy);
      s.mom[3 * c + 2] = uc3[2] * m - leaving(dmz);
      s.etot[c] -= leaving(det);
      s.otot[c] = s.ohm[c] * m - leaving(dot);
      s.ekin[c] = 0.5f * m * squared(uc3) - leaving(dek);
      if (out_volume != 0.0f)
        acc.boundary +=
            double((0.5f * s.densg[c] * squared(s.velo + 4 * c) + s.enrg[c]) * out_volume);
    }
  });
  return all.boundary;
}

struct State {
  float largest_c2 = 0.0f, largest_u2 = 0.0f;
  bool pending = false, dense = false;  // a lighting pending; dense products
  double released = 0.0;  // detonation energy of explosive carried into lit cells
  double kinetic = 0.0, internal = 0.0;
  std::array<double, 3> momentum{};
  Fault bad;
  void merge(const State& o) {
    if (o.largest_c2 > largest_c2) largest_c2 = o.largest_c2;
    if (o.largest_u2 > largest_u2) largest_u2 = o.largest_u2;
    pending = pending || o.pending;
    dense = dense || o.dense;
    released += o.released;
    kinetic += o.kinetic, internal += o.internal;
    for (int d = 0; d < 3; ++d) momentum[d] += o.momentum[d];
    bad.merge(o.bad);
  }
};

struct Products {
  float rho0, a, b, r1, r2;
};

// A lighting time of a lit cell: -1 after the gas step lit it, between
// -1e10 and 0 when it was lit before the start.
inline bool lit(float t_d) {
  return t_d <= 0.0f && t_d > -1e10f;
}

// Velocity from the momentum; the kinetic energy lost in the transport
// becomes internal energy.
inline void velocity_of(const Cells& s, int64_t c, float volume, State& acc) {
  const float m = s.densg[c] * volume;
  float* u = s.velo + 4 * c;
  for (int d = 0; d < 3; ++d) u[d] = s.mom[3 * c + d] / m;
  const float u2 = squared(u);
  const float k = 0.5f * s.densg[c] * volume * u2;
  const float en = std::max(s.enrg[c] + (s.ekin[c] - k) / volume, 0.0f);
  s.enrg[c] = en;
  acc.kinetic += k;
  acc.internal += double(en) * volume;
  for (int d = 0; d < 3; ++d) acc.momentum[d] += s.mom[3 * c + d];
  if (u2 > acc.largest_u2) acc.largest_u2 = u2;
}

// Cell state from the totals, the pressure, the second half of the work and
// the velocity.
State recover(const Grid& g, const Cells& s, const Products& he, float vacuum, float dense,
              float step) {
  const float volume = g.size[0] * g.size[1] * g.size[2];
  return fold(g, State{}, [&](const Row& w, State& acc) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      const float m = s.mass[2 * c] + s.mass[2 * c + 1];
      if (!(m > 0.0f)) {
        // Transport emptied the cell: it stays as vacuum at rest.
        s.eta[c] = s.ohm[c] = s.enrg[c] = s.pres[c] = s.eoff[c] = 0.0f;
        s.densg[c] = vacuum;
        s.mom[3 * c] = s.mom[3 * c + 1] = s.mom[3 * c + 2] = 0.0f;
        s.ekin[c] = 0.0f;
        velocity_of(s, c, volume, acc);
        continue;
      }
      float e = std::max(s.etot[c] / volume, 0.0f), rho = m / volume;
      const float m2 = s.mass[2 * c + 1];
      const float x = m2 / m, omega = s.otot[c] / m;
      // The detonation energy moves with the explosive; explosive carried
      // into burnt gas burns there at once.
      const float chemical = std::max(s.echem[c], 0.0f);
      const float t_d = s.tdet[c];
      if (chemical > 0.0f && lit(t_d)) {
        e += chemical / volume;
        acc.released += chemical;
        s.eoff[c] = 0.0f;
      } else {
        s.eoff[c] = m2 > 0.0f ? chemical / m2 : 0.0f;
      }
      if (omega == 0.0f) e = 0.0f, rho = vacuum;
      float p = omega * e, c2 = (omega + 1.0f) * omega * e / rho, v = 0.0f;
      if (he.rho0 != 0.0f && t_d < 0.0f) {
        v = he.rho0 / rho;
        if (v < 1000.0f) {
          const PressureAndSound eos = jwl_state(omega, e, rho, x, v, he.a, he.b, he.r1, he.r2);
          p = eos.p, c2 = eos.c2;
        }
      }
      if (c2 > acc.largest_c2) acc.largest_c2 = c2;
      if (!(p > -1e-10f && p < 1e11f))
        acc.bad.note(c, {double(i), double(w.j), double(w.k), double(v), double(omega), double(p),
                         double(e), double(rho)});
      if (t_d > 0.0f) acc.pending = true;
      if (x > 0.0f && rho > dense) acc.dense = true;
      e = std::max(e - 0.5f * p * s.rate[c] * step, 0.0f);
      s.enrg[c] = e, s.densg[c] = rho, s.pres[c] = p, s.eta[c] = x, s.ohm[c] = omega;
      velocity_of(s, c, volume, acc);
    }
  });
}

}  // namespace

void cfd_advection_(const int32_t* idata, float* rdata, float* pres, float* velo, float* enrg,
                    float* densg, float* mom, float* mass, float* ekin, float* eta, float* etot,
                    const float* sf, const float* tdet, const float* rate, float* ohm, float* otot,
                    float* eoff, float* echem, int32_t nx, int32_t ny, int32_t nz,
                    const float* cell_size, float step) {
  const Grid g = cells_of(nx, ny, nz, cell_size);
  auto r = [&](int k) -> float& { return rdata[k - 1]; };
  const Cells s{pres, velo, enrg, densg, mom, mass, ekin, eta,
                etot, sf,   tdet, rate,  ohm, otot, eoff, echem};
  rg(kCfdEnergyFirst + 3) += transport(g, s, faces_with_code(idata, 1), step);

  const Products he{r(rdata::kHeDensity), r(rdata::kJwlA), r(rdata::kJwlB), r(rdata::kJwlR1),
                    r(rdata::kJwlR2)};
  const float vacuum = r(rdata::kAmbientDensity) / 1.3f * 1e-6f;
  const State state = recover(g, s, he, vacuum, 10.0f * r(rdata::kAmbientDensity), step);
  rg(kCfdEnergyFirst + 2) -= state.released;
  if (state.bad.cell >= 0) {
    const std::array<double, 8>& v = state.bad.values;
    const int64_t c = state.bad.cell;
    stop_at_cell(int64_t(v[0]), int64_t(v[1]), int64_t(v[2]),
                 "the gas pressure leaves the range (-1e-10, 1e11)",
                 {{"relative volume", v[3]},
                  {"omega", v[4]},
                  {"pressure", v[5]},
                  {"energy", v[6]},
                  {"density", v[7]},
                  {"cell energy", double(etot[c])},
                  {"cell volume", double(g.size[0] * g.size[1] * g.size[2])}});
  }
  float largest_c2 = state.largest_c2;
  float factor = 1.0f;
  // A pending lighting shortens the step to a fifth of the detonation's
  // crossing time; so do dense products just released, which drive the air
  // beside them at speeds the still gas does not show yet, until they have
  // expanded.
  if (state.pending || state.dense) {
    const float det = r(rdata::kDetVelocity);
    largest_c2 = std::max(largest_c2, det * det);
    factor = 0.2f;
  }
  const float c_max = std::sqrt(largest_c2);

  rg(kCfdEnergyFirst + 1) = state.kinetic;
  rg(kCfdEnergyFirst) = state.internal;
  for (int d = 0; d < 3; ++d) r(rdata::kTotalMomentum + d) = static_cast<float>(state.momentum[d]);
  const float u_max = std::sqrt(state.largest_u2);

  const float h = std::min({g.size[0], g.size[1], g.size[2]});
  const float speed = 8.0f * u_max > 2.0f * c_max ? 8.0f * u_max : 2.0f * c_max;
  const float limit = h * factor / speed;
  if (double(limit) < rg(kCfdTimeStep)) rg(kCfdTimeStep) = limit;
  r(rdata::kMaxSoundSpeed) = c_max;
  r(rdata::kMaxGasSpeed) = u_max;
}
