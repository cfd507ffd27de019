// The particle fields of a result frame: the output velocity (a smoothed
// flow velocity for the gas), the dense-gas pressure of air, HE and soil
// particles, the gas and SPH temperatures, the burn fraction of HE particles
// and the gas speed limit on the output velocity. They change only the output
// arrays and the velocity pass's work space, never the state of the step.
//
// Sums over particles run in particle order on one thread, so a frame is the
// same for any thread count; the per-particle interpolations run in parallel.
#include "particles/output/particle_fields.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "particles/particle_domain.h"
#include "particles/particle_records.h"

namespace pdomain {
namespace {

constexpr double kSphereFactor = 4.0 * std::numbers::pi / 3.0;

// A box widened on every side by 0.001 of its largest extent.
struct WidenedBox {
  double lower[3] = {0, 0, 0}, length[3] = {0, 0, 0}, e = 0.0;
};
WidenedBox widened_box(const float* box) {
  WidenedBox b;
  double extent = 0.0;
  for (int c = 0; c < 3; ++c) extent = std::max(extent, double{box[3 + c]} - double{box[c]});
  b.e = 0.001 * extent;
  for (int c = 0; c < 3; ++c) {
    b.lower[c] = box[c];
    b.length[c] = double{box[3 + c]} - double{box[c]} + 2.0 * b.e;
  }
  return b;
}

bool in_play(const int32_t* leak, int32_t i) { return leak == nullptr || leak[i - 1] != kOutOfPlay; }

// ---- Velocity grid ------------------------------------------------------------------
struct VelocityGrid {
  WidenedBox box;
  double h[3] = {1, 1, 1};
  int32_t m[3] = {1, 1, 1};
  // Position of a point along axis c in cell units (cell i covers i - 1 .. i).
  double xi(const float* x, int c) const { return (x[c] - box.lower[c] + box.e) / h[c]; }
  // 0-based cell of a point, false outside the grid (truncation toward zero).
  bool cell(const float* x, int32_t* ijk) const {
    for (int c = 0; c < 3; ++c) {
      const double q = xi(x, c);
      if (!(q > -1.0 && q < m[c])) return false;
      ijk[c] = static_cast<int32_t>(q);
    }
    return true;
  }
  int64_t index(int32_t i, int32_t j, int32_t k) const {
    return i + int64_t{m[0]} * (j + int64_t{m[1]} * k);
  }
};

VelocityGrid velocity_grid(const int32_t* idata, const float* domain_reals) {
  VelocityGrid g;
  g.m[0] = std::max(1, idata[dint::kGridX - 1] / 2);
  g.m[1] = std::max(1, idata[dint::kGridY - 1] / 2);
  g.m[2] = std::max(1, idata[dint::kGridZ - 1] / 2);
  g.box = widened_box(domain_reals + dreal::kBox - 1);
  for (int c = 0; c < 3; ++c) g.h[c] = g.box.length[c] / g.m[c];
  return g;
}

// The two cells (0-based, -1 or m when dropped) and the lower weight of one
// axis of the interpolation between cell centres.
struct AxisWeights {
  int32_t cell[2];
  double w[2];
  int count = 0;
};
AxisWeights axis_weights(double xi, int32_t m) {
  const int32_t i = static_cast<int32_t>(xi) + 1;  // 1-based cell of the point
  int32_t lower;
  double w;
  if (i - xi > 0.5) {
    lower = i - 1;
    w = i - xi - 0.5;
  } else {
    lower = i;
    w = i - xi + 0.5;
  }
  AxisWeights a;
  const int32_t cells[2] = {lower, lower + 1};
  const double weights[2] = {w, 1.0 - w};
  for (int s = 0; s < 2; ++s)
    if (cells[s] >= 1 && cells[s] <= m) {
      a.cell[a.count] = cells[s] - 1;
      a.w[a.count] = weights[s];
      ++a.count;
    }
  if (a.count == 1) a.w[0] = 1.0;
  return a;
}

// ---- Pressure grid ------------------------------------------------------------------
struct CellGrid {
  WidenedBox box;
  double d[3] = {1, 1, 1};
  int32_t n[3] = {1, 1, 1};
  int64_t cells() const { return int64_t{n[0]} * n[1] * n[2]; }
  int64_t nodes() const { return int64_t{n[0] + 1} * (n[1] + 1) * (n[2] + 1); }
  // 1-based cell along axis c, points outside in the border cells.
  int32_t cell(double x, int c) const {
    if (!(d[c] > 0.0)) return 1;
    const double q = (x - box.lower[c] + box.e) / d[c];
    if (!(q >= 0.0)) return 1;
    if (q >= n[c]) return n[c];
    return std::clamp(static_cast<int32_t>(q) + 1, 1, n[c]);
  }
  int64_t cell_index(const float* x) const {
    const int32_t i = cell(x[0], 0), j = cell(x[1], 1), k = cell(x[2], 2);
    return (i - 1) + int64_t{n[0]} * ((j - 1) + int64_t{n[1]} * (k - 1));
  }
  int64_t node_index(int32_t i, int32_t j, int32_t k) const {  // 0-based node
    return i + int64_t{n[0] + 1} * (j + int64_t{n[1] + 1} * k);
  }
};

CellGrid pressure_grid(const float* domain_reals, int32_t particles) {
  CellGrid g;
  g.box = widened_box(domain_reals + rdata::kBoxCopy - 1);
  const double target = std::round(particles / 50.0);
  const double volume = g.box.length[0] * g.box.length[1] * g.box.length[2];
  const double c = volume > 0.0 ? std::cbrt(target / volume) : 0.0;
  for (int a = 0; a < 3; ++a) {
    const double count = std::round(g.box.length[a] * c);
    g.n[a] = count >= 1.0 && count < 1e9 ? static_cast<int32_t>(count) : 1;
    g.d[a] = g.box.length[a] / g.n[a];
  }
  return g;
}

// Cell sums of the pressure grid.
struct CellSums {
  std::vector<double> momentum, gas_momentum;  // 3 per cell
  std::vector<double> gas_mass, other_mass, kinetic, gas_volume, solid_volume;
  std::vector<int32_t> gas_count;
  explicit CellSums(int64_t cells)
      : momentum(3 * cells, 0.0),
        gas_momentum(3 * cells, 0.0),
        gas_mass(cells, 0.0),
        other_mass(cells, 0.0),
        kinetic(cells, 0.0),
        gas_volume(cells, 0.0),
        solid_volume(cells, 0.0),
        gas_count(cells, 0) {}
};

CellSums cell_sums(const FieldArrays& a, const KindRanges& k, const CellGrid& g,
                   std::vector<int64_t>& cell_of) {
  CellSums s(g.cells());
  const int32_t n = k.total();
  cell_of.assign(static_cast<size_t>(n), 0);
#pragma omp parallel for schedule(static) if (n >= kParallelParticles)
  for (int32_t i = 1; i <= n; ++i) cell_of[i - 1] = g.cell_index(a.coord + 4 * int64_t{i - 1});
  for (int32_t i = 1; i <= n; ++i) {
    if (!in_play(a.leak, i)) continue;
    const int64_t c = cell_of[i - 1];
    const float* v = a.velo + 4 * int64_t{i - 1};
    const double m = a.mass[i - 1];
    const double r = a.coord[4 * int64_t{i - 1} + 3];
    for (int q = 0; q < 3; ++q) s.momentum[3 * c + q] += m * v[q];
    if (k.is_gas(i)) {
      for (int q = 0; q < 3; ++q) s.gas_momentum[3 * c + q] += m * v[q];
      s.gas_mass[c] += m;
      ++s.gas_count[c];
      s.kinetic[c] += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
      s.gas_volume[c] += r * r * r;
    } else {
      s.other_mass[c] += m;
      s.solid_volume[c] += r * r * r;
    }
  }
  return s;
}

// The share 1 - 1/N of the thermal motion of a cell's N gas particles that
// the cell mean leaves: with equal temperatures the kinetic energy about the
// mass-weighted mean is (N - 1)/N of the thermal energy, whatever the masses.
// 0 for a single particle. (A share from the masses, 1 - sum m^2 / M^2,
// holds for equal masses only: a light and a heavy particle would multiply
// the energy by the mass ratio.)
double kept_fraction(const CellSums& s, int64_t c) {
  const int32_t n = s.gas_count[c];
  return n > 1 ? 1.0 - 1.0 / n : 0.0;
}

// Thermal energy of a cell's gas: the kinetic energy relative to the cell's
// mean velocity (v2 its square), divided by the part of the motion the mean
// leaves, so that a cell of 50 particles does not read 2 % cold.
double thermal_energy(const CellSums& s, int64_t c, double v2) {
  const double relative = s.kinetic[c] - 0.5 * s.gas_mass[c] * v2;
  const double kept = kept_fraction(s, c);
  return kept > 1e-12 ? relative / kept : relative;
}

// Dense-gas pressure of every cell. A cell that soil fills leaves the gas a
// free volume of at least 1e-6 of the cell, so the pressure stays finite.
std::vector<double> cell_pressures(const CellSums& s, const CellGrid& g) {
  const int64_t cells = g.cells();
  const double vc = g.d[0] * g.d[1] * g.d[2];
  std::vector<double> p(static_cast<size_t>(cells), 0.0);
#pragma omp parallel for schedule(static) if (cells >= kParallelParticles)
  for (int64_t c = 0; c < cells; ++c) {
    const double vs = kSphereFactor * s.solid_volume[c];
    const double eta = vc > 0.0 ? kSphereFactor * s.gas_volume[c] / vc : 0.0;
    const double m = std::max(s.gas_mass[c] + s.other_mass[c], 1e-40);
    double v2 = 0.0;
    for (int q = 0; q < 3; ++q) v2 += (s.momentum[3 * c + q] / m) * (s.momentum[3 * c + q] / m);
    const double free = std::max(vc - vs, 1e-6 * vc);
    p[c] = free > 0.0 ? dense_gas_factor(eta) * (2.0 / 3.0) * thermal_energy(s, c, v2) / free : 0.0;
  }
  return p;
}

// Node pressures: the mean of the cells around each node, in cell order.
std::vector<double> node_pressures(const std::vector<double>& p, const CellGrid& g) {
  const int32_t nx = g.n[0], ny = g.n[1], nz = g.n[2];
  std::vector<double> out(static_cast<size_t>(g.nodes()), 0.0);
#pragma omp parallel for schedule(static) if (g.nodes() >= kParallelParticles)
  for (int32_t k = 0; k <= nz; ++k)
    for (int32_t j = 0; j <= ny; ++j)
      for (int32_t i = 0; i <= nx; ++i) {
        double sum = 0.0;
        int count = 0;
        for (int32_t ck = std::max(k - 1, 0); ck <= std::min(k, nz - 1); ++ck)
          for (int32_t cj = std::max(j - 1, 0); cj <= std::min(j, ny - 1); ++cj)
            for (int32_t ci = std::max(i - 1, 0); ci <= std::min(i, nx - 1); ++ci) {
              sum += p[ci + int64_t{nx} * (cj + int64_t{ny} * ck)];
              ++count;
            }
        out[g.node_index(i, j, k)] = sum / std::max(count, 1);
      }
  return out;
}

// Mean square thermal speed of each gas particle from its cell: the
// mass-weighted mean square of v minus the cell's gas velocity, over the
// kept fraction as the thermal energy.
std::vector<double> cell_thermal_speeds(const CellSums& s, const CellGrid& g) {
  const int64_t cells = g.cells();
  std::vector<double> v2(static_cast<size_t>(cells), 0.0);
  for (int64_t c = 0; c < cells; ++c) {
    const double m = s.gas_mass[c];
    if (!(m > 0.0)) continue;
    double mean2 = 0.0;
    for (int q = 0; q < 3; ++q) mean2 += (s.gas_momentum[3 * c + q] / m) * (s.gas_momentum[3 * c + q] / m);
    const double kept = kept_fraction(s, c);
    v2[c] = kept > 1e-12 ? std::max(2.0 * s.kinetic[c] / m - mean2, 0.0) / kept : 0.0;
  }
  return v2;
}

void gas_temperatures(const FieldArrays& a, const KindRanges& k, double speed_factor,
                      double mass_factor,
                      const std::vector<double>& cell_v2, const std::vector<int64_t>& cell_of) {
  const int32_t gas = k.last_gas();
#pragma omp parallel for schedule(static) if (gas >= kParallelParticles)
  for (int32_t p = 1; p <= gas; ++p) {
    const int32_t s = a.id[p - 1];
    if (s < 1 || s > a.rsub_records) continue;
    const double molar_mass =
        a.rsub[int64_t{kSubWords} * (s - 1) + rsub::kMolarMass - 1] / mass_factor;
    const double v2 = a.vthermal != nullptr ? double{a.vthermal[p - 1]} : cell_v2[cell_of[p - 1]];
    a.temp[p - 1] = static_cast<float>(kinetic_temperature(std::max(v2, 0.0), speed_factor, molar_mass));
  }
}

void interpolate_pressures(const FieldArrays& a, const KindRanges& k, const CellGrid& g,
                           const std::vector<double>& node_p) {
  const int32_t last = k.last_soil();
#pragma omp parallel for schedule(static) if (last >= kParallelParticles)
  for (int32_t p = 1; p <= last; ++p) {
    if (!in_play(a.leak, p)) continue;
    const float* x = a.coord + 4 * int64_t{p - 1};
    int32_t cell[3];
    double local[3];
    for (int c = 0; c < 3; ++c) {
      cell[c] = g.cell(x[c], c);
      const double q = g.d[c] > 0.0 ? (x[c] - g.box.lower[c] + g.box.e) / g.d[c] : cell[c] - 1.0;
      // Points outside the box take the border values, not an extrapolation.
      local[c] = std::clamp(cell[c] - q, 0.0, 1.0);
    }
    double sum = 0.0;
    for (int dk = 0; dk < 2; ++dk)
      for (int dj = 0; dj < 2; ++dj)
        for (int di = 0; di < 2; ++di) {
          const double w = (di == 0 ? local[0] : 1.0 - local[0]) *
                           (dj == 0 ? local[1] : 1.0 - local[1]) *
                           (dk == 0 ? local[2] : 1.0 - local[2]);
          sum += w * node_p[g.node_index(cell[0] - 1 + di, cell[1] - 1 + dj, cell[2] - 1 + dk)];
        }
    a.pres[p - 1] = static_cast<float>(sum);
  }
}

void burn_fractions(const FieldArrays& a, const KindRanges& k) {
  std::fill(a.bout, a.bout + k.total(), 0.0f);
  for (int32_t p = k.first_he(); p <= k.last_he(); ++p)
    a.bout[p - 1] = 1.0f - a.cinit[5 * int64_t{p - 1} + 2];
}

void limit_gas_speeds(const FieldArrays& a, const KindRanges& k, double limit) {
  if (!(limit > 0.0 && limit < 1e20)) return;
  for (int32_t p = 1; p <= k.last_gas(); ++p) {
    float* v = a.vout + 4 * int64_t{p - 1};
    const double speed = std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    if (!(speed > limit)) continue;
    const double f = limit / speed;
    for (int q = 0; q < 4; ++q) v[q] = static_cast<float>(v[q] * f);
  }
}

}  // namespace

int64_t velocity_grid_cells(const int32_t* idata) {
  return int64_t{std::max(1, idata[dint::kGridX - 1] / 2)} *
         std::max(1, idata[dint::kGridY - 1] / 2) * std::max(1, idata[dint::kGridZ - 1] / 2);
}

void particle_domain_velocity_output_1_(const FieldArrays& a, std::span<float> bukvelo,
                                        std::span<float> bukmass) {
  const KindRanges k = kind_ranges(a.idata);
  const VelocityGrid g = velocity_grid(a.idata, a.rdata);
  const int64_t cells = int64_t{g.m[0]} * g.m[1] * g.m[2];
  // Work space too small for the grid (a pressure grid without cells): own
  // storage for the call.
  std::vector<float> own_velo, own_mass;
  if (bukvelo.size() < size_t(4 * cells) || bukmass.size() < size_t(cells)) {
    own_velo.assign(size_t(4 * cells), 0.0f);
    own_mass.assign(size_t(cells), 0.0f);
    bukvelo = own_velo;
    bukmass = own_mass;
  }
  std::fill(bukvelo.begin(), bukvelo.begin() + 4 * cells, 0.0f);
  std::fill(bukmass.begin(), bukmass.begin() + cells, 0.0f);
  for (int32_t p = 1; p <= k.last_gas(); ++p) {
    if (!in_play(a.leak, p)) continue;
    int32_t ijk[3];
    if (!g.cell(a.coord + 4 * int64_t{p - 1}, ijk)) continue;
    const int64_t c = g.index(ijk[0], ijk[1], ijk[2]);
    const float m = a.mass[p - 1];
    const float* v = a.velo + 4 * int64_t{p - 1};
    bukmass[c] += m;
    for (int q = 0; q < 3; ++q) bukvelo[4 * c + q] += m * v[q];
  }
  for (int64_t c = 0; c < cells; ++c)
    if (bukmass[c] > 0.0f)
      for (int q = 0; q < 3; ++q) bukvelo[4 * c + q] /= bukmass[c];
  const int32_t gas = k.last_gas();
#pragma omp parallel for schedule(static) if (gas >= kParallelParticles)
  for (int32_t p = 1; p <= gas; ++p) {
    if (!in_play(a.leak, p)) continue;
    const float* x = a.coord + 4 * int64_t{p - 1};
    int32_t ijk[3];
    if (!g.cell(x, ijk)) continue;
    const AxisWeights wx = axis_weights(g.xi(x, 0), g.m[0]);
    const AxisWeights wy = axis_weights(g.xi(x, 1), g.m[1]);
    const AxisWeights wz = axis_weights(g.xi(x, 2), g.m[2]);
    double v[3] = {0, 0, 0};
    for (int kz = 0; kz < wz.count; ++kz)
      for (int ky = 0; ky < wy.count; ++ky)
        for (int kx = 0; kx < wx.count; ++kx) {
          const double w = wx.w[kx] * wy.w[ky] * wz.w[kz];
          const int64_t c = g.index(wx.cell[kx], wy.cell[ky], wz.cell[kz]);
          for (int q = 0; q < 3; ++q) v[q] += w * bukvelo[4 * c + q];
        }
    for (int q = 0; q < 3; ++q) a.vout[4 * int64_t{p - 1} + q] = static_cast<float>(v[q]);
  }
  for (int32_t p = k.first_soil(); p <= k.total(); ++p)
    for (int q = 0; q < 3; ++q) a.vout[4 * int64_t{p - 1} + q] = a.velo[4 * int64_t{p - 1} + q];
}

void particle_gas_pressure_1_(const FieldArrays& a, double speed_factor, double mass_factor,
                              double speed_limit) {
  const KindRanges k = kind_ranges(a.idata);
  const int32_t n = k.total();
  if (n <= 0) return;
  const CellGrid g = pressure_grid(a.rdata, n);
  std::vector<int64_t> cell_of;
  const CellSums sums = cell_sums(a, k, g, cell_of);
  std::vector<double> cell_v2;
  if (a.vthermal == nullptr) cell_v2 = cell_thermal_speeds(sums, g);
  gas_temperatures(a, k, speed_factor, mass_factor, cell_v2, cell_of);
  interpolate_pressures(a, k, g, node_pressures(cell_pressures(sums, g), g));
  // The output velocity stays as the velocity pass made it: adding the
  // node-interpolated mean velocity would count the flow twice.
  burn_fractions(a, k);
  limit_gas_speeds(a, k, speed_limit);
}

void particle_sph_temperature_1_(const int32_t* idata, const int32_t* isph, const float* hist,
                                 float* temp) {
  const KindRanges k = kind_ranges(idata);
  const int32_t rows = idata[dint::kSphSubdomains - 1];
  const int32_t base = k.last_soil();
  for (int32_t r = 1; r <= rows; ++r) {
    const int32_t* row = isph + 100 * int64_t{r - 1};
    const int32_t type = row[1];
    if (type != 3 && type != 41) continue;
    const int32_t first = std::max(row[2], 1), last = std::min(row[3], k.n_sph);
    for (int32_t s = first; s <= last; ++s)
      temp[base + s - 1] = hist[3 * int64_t{k.n_sph} + s - 1];
  }
}

}  // namespace pdomain
