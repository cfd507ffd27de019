// The particle-domain sensors. A discrete-particle sensor samples the gas in
// a sphere (halved at every domain face it sits on): densities by kind, the
// mean velocity and the dense-gas pressure above the ambient air; a
// Lagrangian one moves with the gas it holds. An SPH sensor averages the
// SPH state in a sphere, follows the highest SPH particle along an axis, or
// tracks the particle nearest to it at the start.
//
// Each sensor sums its particles in particle order, so the rows are the same
// for any thread count; sensors run in parallel.
#include "particles/output/particle_sensors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numerics.h"
#include "particles/particle_domain.h"
#include "particles/output/particle_fields.h"

namespace pdomain {
namespace {

// Turns particle arrays into sensor rows. The two entry points at the end build the kind ranges,
// run one worker per sensor in parallel and then gather the rows in sensor order. A
// discrete-particle sensor sums the particles in its sphere and derives densities, mean velocity
// and pressure from the sums. An SPH sensor picks its particles by sphere, by column along an axis
// or by a stored number, and adds them into one state record. The sensor records carry state
// between calls (moved centres, the reference point, the tracked number), so an SPH sensor that
// follows something relies on the call at the start time.
constexpr double kSphereFactor = 4.0 * std::numbers::pi / 3.0;
constexpr double kAmbientPressure = 101300.0;  // Pa
// Each worker leaves a record alone unless its kind word holds the worker's own value, so both
// entry points can walk the same sensor list.
constexpr int32_t kKindParticleSensor = 2, kKindSphSensor = 4;
// Sensor words.
constexpr int32_t kWordId = 1, kWordTracked = 3, kWordAxis = 18, kWordLagrangian = 19,
                  kWordKind = 20;
// Real words count from 1. The centre and reference words each begin three consecutive values, the
// stress word begins six.
constexpr int32_t kRealCentre = 1, kRealRadius = 4, kRealPressure = 11, kRealReference = 30,
                  kRealPlasticStrain = 39, kRealStress = 41, kRealDamage = 48,
                  kRealAppliedPressure = 51;

// Sensor and word numbers both count from 1: word 18 of sensor 3 sits at 20 * 2 + 17 = 57. The
// product is formed in 64 bits, so a long list cannot overflow. The returned reference writes
// straight into the stored record.
int32_t& iword(const SensorArrays& a, int32_t s, int32_t w) {
  return a.sensor_int[20 * int64_t{s - 1} + w - 1];
}
double& rword(const SensorArrays& a, int32_t s, int32_t w) {
  return a.sensor_real[100 * int64_t{s - 1} + w - 1];
}
bool in_play(const SensorArrays& a, int32_t i) { return a.leak == nullptr || a.leak[i - 1] != kOutOfPlay; }

// Sums of one discrete-particle sensor over its sphere.
struct SphereSums {
  // The arrays are indexed by kind_of. Momentum has no kind index, so the mean velocity made from
  // it also includes soil and SPH particles.
  double mass[4] = {}, kinetic[4] = {}, momentum[3] = {};
  double soil_volume = 0.0, particle_volume = 0.0;
  int32_t count = 0;
};

int kind_of(const KindRanges& k, int32_t i) {
  if (k.is_air(i)) return 0;
  if (k.is_he(i)) return 1;
  if (k.is_soil(i)) return 2;
  return 3;
}

SphereSums sphere_sums(const SensorArrays& a, const KindRanges& k, const double* c, double r) {
  SphereSums s;
  for (int32_t i = 1; i <= k.total(); ++i) {
    if (!in_play(a, i)) continue;
    const float* x = a.coord + 4 * int64_t{i - 1};
    const double dx = x[0] - c[0], dy = x[1] - c[1], dz = x[2] - c[2];
    // The strict test leaves out a particle lying exactly on the sphere, and its negated form also
    // drops one with a NaN position.
    if (!(dx * dx + dy * dy + dz * dz < r * r)) continue;
    ++s.count;
    const int kind = kind_of(k, i);
    const float* v = a.velo + 4 * int64_t{i - 1};
    const double m = a.mass[i - 1];
    s.mass[kind] += m;
    for (int q = 0; q < 3; ++q) s.momentum[q] += m * v[q];
    s.kinetic[kind] += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    // The fourth coord value is the particle radius. Soil volume is kept apart because it takes
    // room away from the gas, while the volume of the other kinds sets the packing ratio.
    const double volume = kSphereFactor * double{x[3]} * x[3] * x[3];
    (kind == 2 ? s.soil_volume : s.particle_volume) += volume;
  }
  return s;
}

// One discrete-particle sensor; false when it is skipped in this mode.
bool discrete_sensor(const SensorArrays& a, const KindRanges& k, const SensorClock& clock,
                     int32_t mode, int32_t s, ParticleSensorRow& row) {
  if (iword(a, s, kWordKind) != kKindParticleSensor) return false;
  const bool lagrangian = iword(a, s, kWordLagrangian) == 1;
  // Mode 2 only moves sensors, so a fixed one can leave before the costly pass over the particles.
  if (mode == 2 && !lagrangian) return false;
  double c[3] = {rword(a, s, kRealCentre), rword(a, s, kRealCentre + 1),
                 rword(a, s, kRealCentre + 2)};
  const double r = rword(a, s, kRealRadius);
  double volume = kSphereFactor * r * r * r;
  // A face counts when the centre lies within a tenth of the radius of it, and the halvings
  // multiply. With r = 10 the full volume is about 4189; a centre 0.5 away from two faces gets a
  // quarter of that, about 1047.
  for (int q = 0; q < 3; ++q) {
    if (std::abs(c[q] - double{a.rdata[dreal::kBox - 1 + q]}) < 0.1 * r) volume *= 0.5;
    if (std::abs(c[q] - double{a.rdata[dreal::kBox + 2 + q]}) < 0.1 * r) volume *= 0.5;
  }
  const SphereSums sums = sphere_sums(a, k, c, r);
  const double total = sums.mass[0] + sums.mass[1] + sums.mass[2] + sums.mass[3];
  double v[3] = {0, 0, 0};
  // An empty sphere keeps zero velocity instead of dividing by zero.
  if (total > 0.0)
    for (int q = 0; q < 3; ++q) v[q] = sums.momentum[q] / total;
  // Soil fills part of the sphere; a sphere full of it keeps 1e-6 of its
  // volume for the gas, so the pressure stays finite.
  const double free = std::max(volume - sums.soil_volume, 1e-6 * volume);
  const double eta = free > 0.0 ? sums.particle_volume / free : 0.0;
  const double phi = dense_gas_factor(eta);
  const double gas_mass = sums.mass[0] + sums.mass[1];
  const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Two thirds of the random kinetic energy per free volume, scaled by the dense-gas factor. The
  // energy of the mean motion is taken out first: two gas particles of mass 1 both moving at 100
  // hold 10000, and 0.5 * 2 * 10000 is subtracted, leaving no pressure. Moving at +100 and -100
  // they have zero mean velocity and keep the whole 10000.
  double p = free > 0.0 ? phi * (2.0 / 3.0) * (sums.kinetic[0] + sums.kinetic[1] - 0.5 * gas_mass * v2) / free
                        : 0.0;
  // Ambient pressure is given in Pa and converted to model units. It is subtracted only if the
  // domain has air particles, with the same dense-gas factor as the pressure itself.
  if (k.n_air > 0) p -= phi * kAmbientPressure * clock.pressure_factor;
  // Fewer than ten particles give too noisy a mean, so the sensor then stays where it is. The new
  // centre is stored for the next call, and the row reports it although the sums were taken around
  // the old one.
  if (lagrangian && sums.count > 9)
    for (int q = 0; q < 3; ++q) c[q] += clock.dt * v[q], rword(a, s, kRealCentre + q) = c[q];
  if (mode != 1) return false;
  rword(a, s, kRealPressure) = p;
  // The gas carries no shear here, so the three normal stresses are minus the pressure and the
  // shear words are left untouched.
  for (int q = 0; q < 3; ++q) rword(a, s, kRealStress + q) = -p;
  row.id = iword(a, s, kWordId);
  const double values[11] = {c[0], c[1], c[2], v[0], v[1], v[2], sums.mass[0] / volume,
                             sums.mass[1] / volume, sums.mass[2] / volume, sums.mass[3] / volume, p};
  std::copy(values, values + 11, row.values);
  row.count = sums.count;
  return true;
}

// The SPH state that a sensor reports: velocity, pressure, applied pressure,
// stress and history components 1, 3, 4, 10.
struct SphState {
  double v[3] = {}, p = 0.0, applied = 0.0, stress[6] = {}, h1 = 0.0, h3 = 0.0, h4 = 0.0,
         h10 = 0.0;
  // Two numberings meet here: velocity, pressure and applied pressure are indexed by the particle
  // number i = base + l, stress and history by the SPH-local number l. Mixing them up would read
  // another particle's data. Without a surfpres array the applied pressure adds zero.
  void add(const SensorArrays& a, int32_t base, int32_t n_sph, int32_t l) {
    const int32_t i = base + l;
    for (int q = 0; q < 3; ++q) v[q] += a.velo[4 * int64_t{i - 1} + q];
    p += a.pres[i - 1];
    applied += a.surfpres != nullptr ? a.surfpres[i - 1] : 0.0f;
    for (int q = 0; q < 6; ++q) stress[q] += a.stress[6 * int64_t{l - 1} + q];
    // History is stored component by component: with n_sph = 1000, component 3 of particle 5 is at
    // 2 * 1000 + 4 = 2004.
    auto h = [&](int32_t comp) { return double{a.hist[int64_t{comp - 1} * n_sph + l - 1]}; };
    h1 += h(1), h3 += h(3), h4 += h(4), h10 += h(10);
  }
  void scale(double f) {
    for (double& x : v) x *= f;
    for (double& x : stress) x *= f;
    p *= f, applied *= f, h1 *= f, h3 *= f, h4 *= f, h10 *= f;
  }
};

const float* sph_point(const SensorArrays& a, int32_t base, int32_t l) {
  return a.coord + 4 * int64_t{base + l - 1};
}

// One SPH sensor; false when it writes no row (a tracked particle that is
// gone, or none was found at the start).
bool sph_sensor(const SensorArrays& a, const KindRanges& k, const SensorClock& clock, int32_t s,
                SphSensorRow& row) {
  if (iword(a, s, kWordKind) != kKindSphSensor) return false;
  const int32_t base = k.last_soil(), n_sph = k.n_sph;
  const double r = rword(a, s, kRealRadius);
  // The exact comparison singles out the call made at the start time, the one that reads the
  // centre words as reference or chooses the tracked particle.
  const bool at_start = clock.time == clock.start;
  SphState st;
  double point[3], effective = 0.0;
  int32_t count = 0;
  // A positive radius selects the sphere and axis forms; zero or less selects the form that tracks
  // one particle.
  if (r > 0.0) {
    const int32_t from = at_start ? kRealCentre : kRealReference;
    double ref[3] = {rword(a, s, from), rword(a, s, from + 1), rword(a, s, from + 2)};
    const int32_t axis = iword(a, s, kWordAxis);
    if (axis < 1 || axis > 3) {
      for (int32_t l = 1; l <= n_sph; ++l) {
        if (!in_play(a, base + l)) continue;
        const float* x = sph_point(a, base, l);
        const double dx = x[0] - ref[0], dy = x[1] - ref[1], dz = x[2] - ref[2];
        if (!(dx * dx + dy * dy + dz * dz < r * r)) continue;
        st.add(a, base, n_sph, l);
        ++count;
      }
      // The sums become means. One particle needs no scaling, and an empty sphere keeps its zeros
      // rather than dividing by zero.
      if (count >= 2) st.scale(1.0 / count);
    } else {
      // The two directions across the axis follow cyclically: axis 2 gives ax = 1, u = 2, w = 0.
      // Particles are tested only across the axis, so the search region is an endless column of
      // radius r.
      const int ax = axis - 1, u = (ax + 1) % 3, w = (ax + 2) % 3;
      double best = -1e20;
      int32_t chosen = 0;
      for (int32_t l = 1; l <= n_sph; ++l) {
        if (!in_play(a, base + l)) continue;
        const float* x = sph_point(a, base, l);
        const double du = x[u] - ref[u], dw = x[w] - ref[w];
        if (!(du * du + dw * dw < r * r)) continue;
        // The strict comparison gives a tie to the lower particle number.
        if (x[ax] > best) best = x[ax], chosen = l;
      }
      if (chosen != 0) {
        st.add(a, base, n_sph, chosen);
        count = 1;
        // Only the component along the axis follows the particle, so the column stays in place. If
        // no particle is found, the reference words are not rewritten and the row reports the old
        // point with a count of 0.
        ref[ax] = best;
        for (int q = 0; q < 3; ++q) rword(a, s, kRealReference + q) = ref[q];
      }
    }
    // Computed from the averaged stress, which differs from averaging the particles' effective
    // stresses. The tracking form below reads history component 2 instead.
    effective = eff_mises_(st.stress);
    std::copy(ref, ref + 3, point);
  } else {
    int32_t& tracked = iword(a, s, kWordTracked);
    if (at_start) {
      double nearest = 0.0;
      int32_t chosen = 0;
      for (int32_t l = 1; l <= n_sph; ++l) {
        if (!in_play(a, base + l)) continue;
        const float* x = sph_point(a, base, l);
        double d2 = 0.0;
        for (int q = 0; q < 3; ++q) d2 += (x[q] - rword(a, s, kRealCentre + q)) * (x[q] - rword(a, s, kRealCentre + q));
        if (chosen == 0 || d2 < nearest) nearest = d2, chosen = l;
      }
      if (chosen != 0) {
        // The number is kept in the sensor record, so later calls follow the same particle without
        // searching again.
        tracked = chosen;
        const float* x = sph_point(a, base, chosen);
        // The centre is moved onto the chosen particle, so the displacement columns start at zero.
        for (int q = 0; q < 3; ++q) rword(a, s, kRealCentre + q) = x[q];
      }
    }
    const int32_t l = tracked;
    // No SPH particle was in play at the start, or the tracked one is gone.
    if (l < 1 || l > n_sph || !in_play(a, base + l)) return false;
    st.add(a, base, n_sph, l);
    effective = a.hist[int64_t{1} * n_sph + l - 1];
    count = 1;
    const float* x = sph_point(a, base, l);
    for (int q = 0; q < 3; ++q) point[q] = x[q];
  }
  rword(a, s, kRealPlasticStrain) = st.h1;
  // The pressure is subtracted from the three normal components to give total stress; the shear
  // components do not depend on it.
  for (int q = 0; q < 3; ++q) rword(a, s, kRealStress + q) = st.stress[q] - st.p;
  for (int q = 3; q < 6; ++q) rword(a, s, kRealStress + q) = st.stress[q];
  rword(a, s, kRealDamage) = st.h3;
  rword(a, s, kRealAppliedPressure) = st.applied;
  row.id = iword(a, s, kWordId);
  const double speed = std::sqrt(st.v[0] * st.v[0] + st.v[1] * st.v[1] + st.v[2] * st.v[2]);
  const double values[17] = {point[0],
                             point[1],
                             point[2],
                             point[0] - rword(a, s, kRealCentre),
                             point[1] - rword(a, s, kRealCentre + 1),
                             point[2] - rword(a, s, kRealCentre + 2),
                             st.v[0],
                             st.v[1],
                             st.v[2],
                             speed,
                             effective,
                             st.p,
                             st.h1,
                             st.h3,
                             st.h4,
                             st.h10,
                             st.applied};
  std::copy(values, values + 17, row.values);
  row.count = count;
  return true;
}

}  // namespace

void particle_domain_sensor_1_(const SensorArrays& a, const SensorClock& clock, int32_t mode,
                               std::vector<ParticleSensorRow>& rows) {
  rows.clear();
  const KindRanges k = kind_ranges(a.idata);
  std::vector<ParticleSensorRow> own(static_cast<size_t>(a.sensors));
  // One char per sensor gives each thread its own element to write. In a vector<bool> neighbouring
  // flags share a byte, and parallel writes to them would race.
  std::vector<char> written(static_cast<size_t>(a.sensors), 0);
#pragma omp parallel for schedule(dynamic) if (a.sensors > 1 && k.total() > 4096)
  for (int32_t s = 1; s <= a.sensors; ++s)
    written[s - 1] = discrete_sensor(a, k, clock, mode, s, own[s - 1]) ? 1 : 0;
  // Rows are gathered serially in sensor order, whatever order the threads finished in.
  for (int32_t s = 1; s <= a.sensors; ++s)
    if (written[s - 1] != 0) rows.push_back(own[s - 1]);
}

void particle_domain_sensor_sph_(const SensorArrays& a, const SensorClock& clock,
                                 std::vector<SphSensorRow>& rows) {
  rows.clear();
  const KindRanges k = kind_ranges(a.idata);
  std::vector<SphSensorRow> own(static_cast<size_t>(a.sensors));
  std::vector<char> written(static_cast<size_t>(a.sensors), 0);
#pragma omp parallel for schedule(dynamic) if (a.sensors > 1 && k.n_sph > 4096)
  for (int32_t s = 1; s <= a.sensors; ++s)
    written[s - 1] = sph_sensor(a, k, clock, s, own[s - 1]) ? 1 : 0;
  for (int32_t s = 1; s <= a.sensors; ++s)
    if (written[s - 1] != 0) rows.push_back(own[s - 1]);
}

}  // namespace pdomain
