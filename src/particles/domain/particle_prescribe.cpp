// Prescribed blast-gas states. At fixed intervals a PARTICLE_PRESCRIBE_STATE
// command imposes on the air particles inside its geometry the state behind
// the shock of its pressure curve's peak: their thermal velocities are
// rescaled to the shock temperature, particles are copied into free slots or
// removed until the particle gas has the curve's pressure, and all of them
// are scattered over the geometry again with the shock's flow velocity.
//
// The work is sequential: the draws of the run's generator follow the
// particle order, so a run gives the same state for any thread count.
#include "particles/domain/particle_prescribe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "input/expressions/expr_machine.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "units_system.h"

namespace pdomain {
namespace {

constexpr double kSphereFactor = 4.0 * std::numbers::pi / 3.0;
constexpr double kAmbientTemperature = 293.0;  // K, not converted
// Bounds of the searches: the ratio search runs in 0.1 % steps and the
// scatter redraws a point outside the geometry; neither may run on forever.
constexpr int32_t kRatioSteps = 200000;
constexpr int32_t kScatterDraws = 100000;

enum Mark : uint8_t { kNone = 0, kFree = 1, kInside = 2, kCopy = 3, kRemoved = 4 };

double packing_factor(double x) { return 1.0 + 2.4 * x + 18.0 * x * x + 15.0 * x * x * x; }

// Sums of the air particles inside the geometry.
struct Survey {
  int32_t inside = 0, free = 0;
  double mass = 0.0, momentum[3] = {0, 0, 0}, mv2 = 0.0, kinetic = 0.0, r3 = 0.0;
};

Survey survey(const PrescribeArrays& a, const PrescribeCommand& c, std::vector<uint8_t>& mark) {
  Survey s;
  for (int32_t i = 1; i <= a.n_air; ++i) {
    // Particles held by elements belong to their elements, whatever their flag.
    if (a.bound && a.bound(i)) continue;
    const int32_t flag = a.leak[i - 1];
    if (flag == kOutOfPlay) {
      mark[i - 1] = kFree;
      ++s.free;
      continue;
    }
    if (flag != kInPlay) continue;
    const float* x = a.coord + 4 * int64_t{i - 1};
    const double p[3] = {x[0], x[1], x[2]};
    if (!c.inside(p)) continue;
    mark[i - 1] = kInside;
    ++s.inside;
    const float* v = a.velo + 4 * int64_t{i - 1};
    const float m = a.mass[i - 1];
    const double v2 = double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2];
    s.mass += m;
    for (int q = 0; q < 3; ++q) s.momentum[q] += double{m} * v[q];
    s.mv2 += m * v2;
    s.kinetic += 0.5 * m * v2;
    s.r3 += double{x[3]} * x[3] * x[3];
  }
  return s;
}

// The number ratio s that gives the particle gas the pressure p: in 0.1 %
// steps, down while the scaled pressure is above p, then up while below.
double number_ratio(double p, double eta, double tau, double energy, double volume) {
  if (!(p > 0.0)) return 0.0;
  auto pressure = [&](double s) {
    return s * (2.0 / 3.0) * packing_factor(s * eta) * tau * energy / volume;
  };
  double s = 1.0;
  for (int32_t k = 0; k < kRatioSteps && p < pressure(s); ++k) s *= 0.999;
  for (int32_t k = 0; k < kRatioSteps && pressure(s) < p; ++k) s *= 1.001;
  return s;
}

// Copies particle `from` into slot `to` and puts it in play.
void copy_particle(const PrescribeArrays& a, int32_t from, int32_t to) {
  for (int q = 0; q < 4; ++q) {
    a.coord[4 * int64_t{to - 1} + q] = a.coord[4 * int64_t{from - 1} + q];
    a.velo[4 * int64_t{to - 1} + q] = a.velo[4 * int64_t{from - 1} + q];
  }
  a.mass[to - 1] = a.mass[from - 1];
  a.xi[to - 1] = a.xi[from - 1];
  a.eint[to - 1] = a.eint[from - 1];
  a.rad[to - 1] = a.rad[from - 1];
  if (a.tdeath != nullptr) a.tdeath[to - 1] = a.tdeath[from - 1];
  a.leak[to - 1] = kInPlay;
}

void adjust_count(const PrescribeArrays& a, const PrescribeCommand& c, double s,
                  const Survey& sv, std::vector<uint8_t>& mark) {
  if (s > 1.0) {
    const float limit = 1.0f + static_cast<float>(sv.free) / static_cast<float>(sv.inside);
    s = std::min(s, double{limit});
    const double e = s - 1.0;
    const int32_t k_max = static_cast<int32_t>(std::floor(e)) + 1;
    int32_t slot = 1;  // the upward scan of free slots of this application
    for (int32_t i = 1; i <= a.n_air; ++i) {
      if (mark[i - 1] != kInside) continue;
      for (int32_t k = 0; k < k_max; ++k) {
        const float r = c.draw();
        if (r > e - k) break;
        while (slot <= a.n_air && mark[slot - 1] != kFree) ++slot;
        if (slot > a.n_air) continue;  // no free slot left: the draw makes no copy
        copy_particle(a, i, slot);
        mark[slot - 1] = kCopy;
      }
    }
  } else if (s < 1.0) {
    for (int32_t i = 1; i <= a.n_air; ++i) {
      if (mark[i - 1] != kInside) continue;
      if (c.draw() <= 1.0 - s) {
        mark[i - 1] = kRemoved;
        a.leak[i - 1] = kOutOfPlay;
      }
    }
  }
}

// A point drawn uniformly in the sampling box until it lies in the geometry;
// false when none was found within the bound on draws.
bool scatter_point(const PrescribeCommand& c, double* p) {
  for (int32_t k = 0; k < kScatterDraws; ++k) {
    for (int q = 0; q < 3; ++q) p[q] = c.box[q] + c.draw() * (c.box[3 + q] - c.box[q]);
    if (c.inside(p)) return true;
  }
  return false;
}

}  // namespace

ShockState prescribed_shock_state(double p, double p_max, double p0, double kappa, double c0) {
  ShockState out;
  if (!(p_max > 0.0) || !(p0 > 0.0)) return out;
  const double P = p_max / p0;
  const double k = kappa;
  const double ratio = std::max(p, 0.0) / p_max;
  out.temperature = kAmbientTemperature * P * ((k - 1.0) * P + k + 1.0) /
                    ((k + 1.0) * P + k - 1.0) * std::pow(ratio, (k - 1.0) / k);
  // A peak at or below the ambient pressure drives no flow.
  if (p_max > p0)
    out.speed = c0 * std::sqrt((2.0 / k) * (P - 1.0) * (P - 1.0) / ((k + 1.0) * P + k - 1.0)) *
                std::max(0.0, p - p0) / (p_max - p0);
  return out;
}

double prescribed_kappa(double xi) { return 1.0 + 2.0 / (3.0 * (1.0 + xi)); }

double prescribed_gas_xi(std::span<const float> xi, std::span<const int32_t> leak, int32_t n_air,
                         double fallback) {
  const int64_t n = std::min<int64_t>({n_air, static_cast<int64_t>(xi.size()),
                                       static_cast<int64_t>(leak.size())});
  for (int64_t i = 0; i < n; ++i)
    if (leak[static_cast<size_t>(i)] != kOutOfPlay) return xi[static_cast<size_t>(i)];
  return fallback;
}

int32_t particle_domain_prescribe_apply_(const PrescribeArrays& a, const PrescribeCommand& c) {
  // No pressure is no state to impose: taken literally it would remove every
  // particle of the geometry (s = 0) and stop the rest (T* = 0), and an
  // empty geometry has nothing left to copy once the curve rises.
  if (a.n_air < 1 || !(c.volume > 0.0) || !(c.pressure > 0.0)) return 0;
  std::vector<uint8_t> mark(static_cast<size_t>(a.n_air), kNone);
  const Survey sv = survey(a, c, mark);
  if (sv.inside == 0 || !(sv.mass > 0.0)) return 0;
  auto energy_of = [&a](int32_t i) {
    const float* v = a.velo + 4 * int64_t{i - 1};
    return 0.5 * double{a.mass[i - 1]} *
               (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]) +
           double{a.eint[i - 1]};
  };
  double before = 0.0;
  if (a.flux != nullptr)
    for (int32_t i = 1; i <= a.n_air; ++i)
      if (mark[i - 1] == kInside) before += energy_of(i);
  const double length = std::sqrt(c.direction[0] * c.direction[0] +
                                  c.direction[1] * c.direction[1] +
                                  c.direction[2] * c.direction[2]);
  const ShockState shock = prescribed_shock_state(c.pressure, c.peak, c.p0, c.kappa, c.c0);
  double mean[3], mean2 = 0.0;
  for (int q = 0; q < 3; ++q) mean[q] = sv.momentum[q] / sv.mass, mean2 += mean[q] * mean[q];
  // The kinetic energy relative to the mean velocity.
  const double energy = sv.kinetic - 0.5 * sv.mass * mean2;
  const double temperature = (sv.mv2 / sv.mass - mean2) * c.molar_mass / (3.0 * c.gas_constant);
  const double eta = kSphereFactor * sv.r3 / c.volume;
  // A gas without thermal motion has no temperature to rescale: count and
  // velocities stay, the particles are only scattered.
  double scale = 1.0;
  if (energy > 0.0 && temperature > 0.0) {
    const double tau = shock.temperature / temperature;
    const double s = number_ratio(c.pressure, eta, tau, energy, c.volume);
    scale = std::sqrt(tau);
    for (int32_t i = 1; i <= a.n_air; ++i)
      if (mark[i - 1] == kInside)
        for (int q = 0; q < 3; ++q) a.velo[4 * int64_t{i - 1} + q] *= static_cast<float>(scale);
    adjust_count(a, c, s, sv, mark);
  }
  // The mean velocity after the rescale; the flow replaces it.
  double flow[3] = {0, 0, 0};
  if (length > 0.0)
    for (int q = 0; q < 3; ++q) flow[q] = shock.speed * c.direction[q] / length;
  for (int32_t i = 1; i <= a.n_air; ++i) {
    if (a.leak[i - 1] == kOutOfPlay) continue;
    if (mark[i - 1] != kInside && mark[i - 1] != kCopy) continue;
    double p[3];
    float* x = a.coord + 4 * int64_t{i - 1};
    if (scatter_point(c, p))
      for (int q = 0; q < 3; ++q) x[q] = static_cast<float>(p[q]);
    if (!(length > 0.0)) continue;
    float* v = a.velo + 4 * int64_t{i - 1};
    double thermal2 = 0.0;
    for (int q = 0; q < 3; ++q) {
      const double relative = v[q] - scale * mean[q];
      thermal2 += relative * relative;
      v[q] = static_cast<float>(relative + flow[q]);
    }
    a.eint[i - 1] = static_cast<float>(a.xi[i - 1] * 0.5 * a.mass[i - 1] * thermal2);
  }
  if (a.flux != nullptr) {
    // The gas left in play and the copies hold the energy after; the
    // removed particles' energy has left with them.
    double after = 0.0;
    for (int32_t i = 1; i <= a.n_air; ++i) {
      if (mark[i - 1] == kRemoved) a.eint[i - 1] = kEnergyMovedOut;
      if (mark[i - 1] == kInside || mark[i - 1] == kCopy) after += energy_of(i);
    }
    *a.flux += before - after;
  }
  return sv.inside;
}

// ---- Per cycle ------------------------------------------------------------------------------

void particle_domain_prescribe_() {
  const int32_t commands = ig(kPrescribedStateCount);
  if (commands < 1) return;
  const DbView<int32_t> ipresc = db_view(slot::ip_pdomain_ipresc);
  const DbView<double> rpresc = db_view(slot::ip_pdomain_rpresc);
  const DbView<int32_t> idata = db_view(slot::ip_pdomain_idata);
  if (ipresc.size() < int64_t{presc::kWords} * commands ||
      rpresc.size() < int64_t{presc::kWords} * commands || idata.size() < 1)
    return;
  PrescribeArrays a;
  a.n_air = idata(dint::kAirCount);
  if (a.n_air < 1) return;
  a.coord = db_view(slot::ip_pdomain_coord).data();
  a.velo = db_view(slot::ip_pdomain_velo).data();
  a.mass = db_view(slot::ip_pdomain_mass).data();
  a.leak = db_view(slot::ip_pdomain_leak).data();
  a.eint = db_view(slot::ip_pdomain_eint).data();
  a.xi = db_view(slot::ip_pdomain_xi).data();
  a.rad = db_view(slot::ip_pdomain_rad).data();
  a.flux = &rg(kParticleEnergyFirst + 2);
  const DbView<float> tdeath = db_view(slot::ip_pdomain_tdeath);
  if (tdeath.size() >= a.n_air) a.tdeath = tdeath.data();
  const DbView<int32_t> element = db_view(slot::ip_pdomain_element);
  if (element.size() >= int64_t{kElementWords} * a.n_air) {
    const int32_t* e = element.data();
    a.bound = [e](int32_t i) {
      const int32_t index = e[kElementWords * int64_t{i - 1}];
      return index != 0 && get_failure_flag_(index, e[kElementWords * int64_t{i - 1} + 1]) != 1;
    };
  }
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  auto factor = [](int32_t q) {
    const double f = rg(kModelScaleFactorFirst + q - 1);
    return f > 0.0 ? f : 1.0;
  };
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t* ir = ipresc.data() + int64_t{presc::kWords} * (k - 1) - 1;
    double* rr = rpresc.data() + int64_t{presc::kWords} * (k - 1) - 1;
    if (t > rr[presc::kEndTime]) continue;
    rr[presc::kCountdown] -= dt;
    if (rr[presc::kCountdown] > 0.0) continue;
    // A curve still at 0 prescribes no gas: the command waits for it to rise
    // and then applies at once.
    const double pressure = curve_value_(ir[presc::kCurve], t);
    if (!(pressure > 0.0)) continue;
    rr[presc::kCountdown] = rr[presc::kInterval];
    PrescribeCommand c;
    GeoRecord shape{};
    for (int w = 0; w < 16; ++w) shape[w] = rr[presc::kShapeRecord + w];
    const int32_t type = ir[presc::kShape];
    get_geo_volume_(shape, type, c.volume);
    c.pressure = pressure;
    c.peak = rr[presc::kPeak];
    c.kappa = rr[presc::kKappa];
    for (int q = 0; q < 3; ++q) c.direction[q] = rr[presc::kDirection + q];
    for (int q = 0; q < 6; ++q) c.box[q] = rr[presc::kBox + q];
    c.p0 = 101300.0 * factor(kQuantityStress);
    c.gas_constant = 8.3145 * factor(kQuantityEnergy);
    c.molar_mass = 0.029 * factor(kQuantityMass);
    c.c0 = 340.0 * factor(kQuantityVelocity);
    c.inside = [&shape, type](const double* p) {
      int32_t in = 0;
      geometry_inside_(std::span<const double, 3>(p, 3), shape, type, in, 0.0);
      return in == 1;
    };
    c.draw = [] {
      float r = 0.0f;
      expr::draw_uniform_floats(&r, 1);
      return r;
    };
    particle_domain_prescribe_apply_(a, c);
  }
}

}  // namespace pdomain

// ---- Set-up ------------------------------------------------------------------------------

void init_particle_domain_prescribe_() {
  using namespace pdomain;
  constexpr int32_t kw = kKeywordParticlePrescribeState;
  const int32_t commands = keyword_command_count(kw);
  ig(kPrescribedStateCount) = commands;
  if (commands < 1) return;
  const DbView<float> domain = db_view(slot::ip_pdomain_rdata);
  const DbView<float> xi = db_view(slot::ip_pdomain_xi);
  const DbView<int32_t> leak = db_view(slot::ip_pdomain_leak);
  const DbView<int32_t> idata = db_view(slot::ip_pdomain_idata);
  const double first_xi = xi.size() > 0 ? double{xi(1)} : 2.0 / 3.0;
  const double gas_xi =
      idata.size() >= 1 && xi.size() > 0 && leak.size() > 0
          ? prescribed_gas_xi(std::span<const float>(xi.data(), static_cast<size_t>(xi.size())),
                              std::span<const int32_t>(leak.data(), static_cast<size_t>(leak.size())),
                              idata(dint::kAirCount), first_xi)
          : first_xi;
  for (int32_t k = 1; k <= commands; ++k) {
    int32_t* ir = &db_at(slot::ip_pdomain_ipresc, int64_t{presc::kWords} * (k - 1) + 1) - 1;
    double* rr = &db_at(slot::ip_pdomain_rpresc, int64_t{presc::kWords} * (k - 1) + 1) - 1;
    ir[presc::kId] = tables::int_word(kw, k, 1);
    int32_t geometry = tables::int_word(kw, k, 2);
    const int32_t curve_id = tables::int_word(kw, k, 3);
    const int32_t curve = curve_u2i_(curve_id, 0);
    if (curve == 0) error1_(kw, k, 2, 2, kMsgInvalidCurveFunctionId, 1, curve_id, 0, 0);
    ir[presc::kCurve] = curve;
    int32_t type = 0;
    GeoRecord shape{};
    const int32_t asked = geometry;
    get_geo_data_(geometry, type, shape, 0);
    if (geometry < 0 || type == 0) error1_(kw, k, 2, 1, kMsgInvalidGeometryId, 1, asked, 0, 0);
    // Only these shapes have a volume, which the pressure of the particle gas needs.
    if (type != kGeoBox && type != kGeoSphere && type != kGeoPipe && type != kGeoPart &&
        type != kGeoEllipsoid)
      error1_(kw, k, 2, 1, kMsgInvalidGeometryType, 1, asked, 0, 0);
    ir[presc::kShape] = type;
    for (int w = 0; w < 16; ++w) rr[presc::kShapeRecord + w] = shape[w];
    std::array<float, 3> lower{}, upper{};
    get_geo_bounds_(shape, type, lower, upper, 0);
    bool empty = domain.size() < 6;
    for (int q = 0; q < 3 && !empty; ++q) {
      const double lo = std::isnan(lower[q]) ? domain(q + 1) : std::max<double>(lower[q], domain(q + 1));
      const double hi = std::isnan(upper[q]) ? domain(q + 4) : std::min<double>(upper[q], domain(q + 4));
      rr[presc::kBox + q] = lo;
      rr[presc::kBox + 3 + q] = hi;
      if (!(lo < hi)) empty = true;
    }
    // Scattering needs points of the geometry inside the domain.
    if (empty) error1_(kw, k, 2, 1, kMsgInvalidGeometryDefinition, 1, asked, 0, 0);
    const double end = tables::real_word(kw, k, 5);
    rr[presc::kCountdown] = 0.0;
    rr[presc::kInterval] = tables::real_word(kw, k, 4);
    rr[presc::kEndTime] = end == 0.0 ? 1e20 : end;
    rr[presc::kPeak] = std::max(curve_max_f_(curve), 0.0);
    for (int q = 0; q < 3; ++q) rr[presc::kDirection + q] = tables::real_word(kw, k, 1 + q);
    rr[presc::kKappa] = prescribed_kappa(gas_xi);
  }
}
