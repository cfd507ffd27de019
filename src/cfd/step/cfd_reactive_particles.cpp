// Reactive particles in the gas: after each gas step every active particle
// is dragged by the gas of its cell (and drags it back), moves by two half
// steps held off blocked neighbours, and once ignited burns at its rate
// curve, releasing its burnt mass and reaction energy into the open cells of
// the 3 x 3 x 3 block around it. Particles run one after another, each seeing
// the gas the earlier ones left; arithmetic in double, stored single.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_reactive_particle.h"
#include "cfd_entry.h"
#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "numerics.h"
#include "units.h"

namespace {

using namespace cfd::reactive;

constexpr int kVarRelativeSpeed = 169;  // vtang
constexpr double kSphere = 4.0 * std::numbers::pi / 3.0;

// The gas grid in double precision and the host cell arrays.
struct Gas {
  int64_t n[3] = {0, 0, 0};
  double lower[3] = {0, 0, 0}, size[3] = {0, 0, 0}, volume = 0.0;
  float *densg, *velo, *enrg, *ohm;
  const float *pres, *cv;
  const int32_t* block;
  int64_t at(const int64_t* i) const { return i[0] - 1 + n[0] * ((i[1] - 1) + n[1] * (i[2] - 1)); }
};

Gas gas_arrays() {
  Gas g;
  for (int a = 0; a < 3; ++a) {
    g.n[a] = db_at(slot::ip_cfd_idata, cfd::idata::kCellsX + a);
    g.lower[a] = db_at(slot::ip_cfd_rdata, cfd::rdata::kDomainMin + a);
    const double upper = db_at(slot::ip_cfd_rdata, cfd::rdata::kDomainMax + a);
    g.size[a] = (upper - g.lower[a]) / double(g.n[a]);
  }
  g.volume = g.size[0] * g.size[1] * g.size[2];
  g.densg = db_view(slot::ip_cfd_densg).data();
  g.velo = db_view(slot::ip_cfd_velo).data();
  g.enrg = db_view(slot::ip_cfd_enrg).data();
  g.ohm = db_view(slot::ip_cfd_ohm).data();
  g.pres = db_view(slot::ip_cfd_pres).data();
  g.cv = db_view(slot::ip_cfd_cv).data();
  g.block = db_view(slot::ip_cfd_block).data();
  return g;
}

// Blocked face neighbours of a cell, x-, x+, y-, y+, z-, z+; outside the
// grid counts as open.
std::array<bool, 6> blocked_neighbours(const Gas& g, const int64_t* i) {
  std::array<bool, 6> blocked{};
  for (int a = 0; a < 3; ++a)
    for (int side = 0; side < 2; ++side) {
      int64_t j[3] = {i[0], i[1], i[2]};
      j[a] += side == 0 ? -1 : 1;
      blocked[2 * a + side] = j[a] >= 1 && j[a] <= g.n[a] && g.block[g.at(j)] != 0;
    }
  return blocked;
}

// A velocity component into a blocked neighbour is dropped.
void hold_off_walls(double* v, const std::array<bool, 6>& blocked) {
  for (int a = 0; a < 3; ++a)
    if ((v[a] < 0.0 && blocked[2 * a]) || (v[a] > 0.0 && blocked[2 * a + 1])) v[a] = 0.0;
}

struct Command {
  double rho, radius, drag, omega, energy;
  int32_t rate, ignition;
};

double curve_now(int32_t index) {
  double value = 0.0;
  load_curve_(index, rg(kCurrentTime), value);
  return value;
}

// Burns particle p (radius r) in cell i over dt when it is lit; returns the
// new radius. Releases into the open cells of the block; a block without one
// keeps the particle unburnt for this step.
double burn(const Gas& g, const Command& k, float* p, const int64_t* i, double r, double dt,
            double rho_g, double* vg) {
  int64_t open[27];
  int e = 0;
  for (int64_t dz = -1; dz <= 1; ++dz)
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx) {
        const int64_t j[3] = {i[0] + dx, i[1] + dy, i[2] + dz};
        bool inside = true;
        for (int a = 0; a < 3; ++a) inside = inside && j[a] >= 1 && j[a] <= g.n[a];
        if (inside && g.block[g.at(j)] == 0) open[e++] = g.at(j);
      }
  if (e == 0) return r;
  const double rate = curve_now(k.rate);
  const double r_new = r - dt * rate;
  const double burnt = kSphere * (r * r * r - std::pow(std::max(r_new, 0.0), 3)) * k.rho;
  const double d_energy = k.energy * burnt, d_rho = burnt / g.volume;
  // An empty cell with nothing burnt has no gas to mix.
  const double rho_new = rho_g + d_rho, f = rho_new > 0.0 ? d_rho / rho_new : 0.0;
  for (int m = 0; m < e; ++m) {
    const int64_t q = open[m];
    g.enrg[q] = static_cast<float>(double(g.enrg[q]) + d_energy / (e * g.volume));
    g.densg[q] = static_cast<float>(double(g.densg[q]) + d_rho / e);
    g.ohm[q] = static_cast<float>((1.0 - f / e) * double(g.ohm[q]) + k.omega * f / e);
  }
  const double scale = rho_new > 0.0 ? std::sqrt(rho_g / rho_new) : 1.0;
  for (int a = 0; a < 3; ++a) vg[a] *= scale;
  if (r_new > 0.0) return r_new;
  p[state::kBurntOut - 1] = 1.0f;
  return 0.0;
}

// One particle over the gas step dt.
void advance(const Gas& g, const Command& k, float* p, double dt) {
  double x[3], v[3];
  for (int a = 0; a < 3; ++a)
    x[a] = p[state::kPosition - 1 + a], v[a] = p[state::kVelocity - 1 + a];
  const double r = p[state::kRadius - 1];
  const double m = kSphere * r * r * r * k.rho;
  int64_t i[3];
  for (int a = 0; a < 3; ++a) {
    const double t = std::trunc((x[a] - g.lower[a]) / g.size[a]) + 1.0;
    i[a] = static_cast<int64_t>(std::clamp(t, 1.0, double(g.n[a])));
  }
  const int64_t c = g.at(i);
  const std::array<bool, 6> blocked = blocked_neighbours(g, i);
  hold_off_walls(v, blocked);
  for (int a = 0; a < 3; ++a) x[a] += 0.5 * v[a] * dt;
  // Drag, capped so that one step takes at most half the relative velocity.
  const double rho_g = g.densg[c];
  double vg[3], w[3], speed = 0.0;
  for (int a = 0; a < 3; ++a) vg[a] = g.velo[4 * c + a], w[a] = vg[a] - v[a];
  normalize_(w, speed);
  if (rho_g > 0.0 && m > 0.0) {
    const double force =
        std::min(0.5 * std::numbers::pi * rho_g * r * r * k.drag * speed, 0.5 * m / dt) * speed;
    for (int a = 0; a < 3; ++a) {
      v[a] += w[a] * force * dt / m;
      vg[a] -= w[a] * force * dt / (g.volume * rho_g);
    }
  }
  hold_off_walls(v, blocked);
  for (int a = 0; a < 3; ++a) {
    x[a] += 0.5 * v[a] * dt;
    p[state::kPosition - 1 + a] = static_cast<float>(x[a]);
    p[state::kVelocity - 1 + a] = static_cast<float>(v[a]);
  }
  if (k.energy > 0.0) {
    expression_variable(kVarRelativeSpeed) = speed;
    expression_variable(kVarPressure) = g.pres[c];
    expression_variable(kVarTemperature) =
        rho_g > 0.0 ? double(g.enrg[c]) / (double(g.cv[c]) * rho_g) : 0.0;
    float& lit = p[state::kIgnited - 1];
    if (lit == 0.0f && k.ignition != 0 && curve_now(k.ignition) > 0.0) lit = 1.0f;
    if (lit == 1.0f) p[state::kRadius - 1] = static_cast<float>(burn(g, k, p, i, r, dt, rho_g, vg));
  }
  for (int a = 0; a < 3; ++a) g.velo[4 * c + a] = static_cast<float>(vg[a]);
}

}  // namespace

void cfd_reactive_particle_(float step) {
  const auto ids = db_view(slot::ip_cfd_rp_id);
  if (ids.size() == 0) return;
  const Gas g = gas_arrays();
  const double dt = step;
  const int64_t commands = db_view(slot::ip_cfd_rp_idata).size() / kWords;
  for (int64_t n = 0; n < commands; ++n) {
    const int32_t* iw = &db_at(slot::ip_cfd_rp_idata, kWords * n + 1);
    float* rw = &db_at(slot::ip_cfd_rp_rdata, kWords * n + 1);
    const Command k{rw[rdata::kDensity - 1],      rw[rdata::kRadius - 1],
                    rw[rdata::kDrag - 1],         rw[rdata::kOmega - 1],
                    rw[rdata::kEnergy - 1],       iw[idata::kBurnRateCurve - 1],
                    iw[idata::kIgnitionCurve - 1]};
    double mass = 0.0, energy = 0.0, moment[3] = {0.0, 0.0, 0.0};
    for (int32_t q = iw[idata::kFirst - 1]; q <= iw[idata::kLast - 1]; ++q) {
      float* p = &db_at(slot::ip_cfd_rp_state, int64_t{kWords} * (q - 1) + 1);
      if (p[state::kBurntOut - 1] == 1.0f) continue;
      const double r = p[state::kRadius - 1];
      const double m = kSphere * r * r * r * k.rho;
      mass += m, energy += k.energy * m;
      for (int a = 0; a < 3; ++a) moment[a] += m * double(p[state::kPosition - 1 + a]);
      advance(g, k, p, dt);
    }
    rw[rdata::kMass - 1] = static_cast<float>(mass);
    rw[rdata::kChemicalEnergy - 1] = static_cast<float>(energy);
    if (mass > 0.0)
      for (int a = 0; a < 3; ++a) rw[rdata::kCentre - 1 + a] = static_cast<float>(moment[a] / mass);
  }
}

void cfd_reactive_particle_ascii_() {
  // Without log files the file was never opened.
  if (db_view(slot::ip_cfd_rp_id).size() == 0 || !unit_is_open(kUnit)) return;
  const int64_t commands = db_view(slot::ip_cfd_rp_idata).size() / kWords;
  for (int64_t n = 0; n < commands; ++n) {
    const float* rw = &db_at(slot::ip_cfd_rp_rdata, kWords * n + 1);
    std::string row = fort_e(rg(kCurrentTime), 13, 6) +
                      fort_i(db_at(slot::ip_cfd_rp_idata, kWords * n + idata::kCommandId), 10);
    row += fort_e(rw[rdata::kMass - 1], 13, 5) + fort_e(rw[rdata::kChemicalEnergy - 1], 13, 5);
    for (int a = 0; a < 3; ++a) row += fort_e(rw[rdata::kCentre - 1 + a], 13, 5);
    unit_write_line(kUnit, row);
  }
}
