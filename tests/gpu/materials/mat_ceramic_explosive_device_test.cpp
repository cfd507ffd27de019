// The fluid, ceramic, glass and explosive models on the host device: each
// kernel runs the CPU stage's element body over the model's CPU point body,
// so with the CPU arithmetic a one-element group driven along uniaxial,
// shear and hydrostatic strain paths and a path turned by 90 degrees gives
// the CPU stage's stresses, history, stiffness words, status, energies and
// equation-of-state pressures bit for bit (every damage instance of the
// ceramic). The device variants show their differences (the fluid's bulk
// viscosity and single-precision rates, the glass's decay factor from the
// record), each model meets its closed form on a hydrostatic path, the JWL
// functions their known answers, and a Lee-Tarver point without a finite
// pressure erodes its element with code 7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "device/device_test_support.h"
#include "globals.h"
#include "gpu/kernel_mat_ceramic.h"
#include "gpu/kernel_mat_fluid.h"
#include "gpu/kernel_mat_glass.h"
#include "gpu/kernel_mat_jh_ceramic.h"
#include "gpu/kernel_mat_lee_tarver.h"
#include "gpu/kernel_mat_undetonated_explosive.h"
#include "materials/damage/damage.h"
#include "materials/element_update.h"
#include "materials/material_record.h"
#include "materials/models/eos_gruneisen.h"
#include "materials/models/mat_ceramic.h"
#include "materials/models/mat_fluid.h"
#include "materials/models/mat_glass.h"
#include "materials/models/mat_jhc.h"
#include "materials/models/mat_lee_tarver.h"
#include "materials/models/mat_lee_tarver_cpu.h"
#include "materials/models/mat_undetonated_explosive.h"

namespace {

constexpr double kDt = 1e-7;
constexpr int32_t kSteps = 24;
constexpr int32_t kNip = kClassPoints[kHexl];
constexpr double kVolume0 = 1.25e-7;  // each point's initial volume

using Record = std::vector<double>;
using RunFunction = void (*)(MatArray, MatParam, cudaStream_t);

// The CPU stage's call lines of the six types (material_stage.cpp).
void cpu_fluid(PointCall& c) {
  mat_fluid_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt);
}
void cpu_jhc(PointCall& c) {
  mat_jhc_point(c.deps, c.stress, *c.fail, c.history, c.record, *c.volume, *c.volume0, c.acc[1],
                c.dt);
}
void cpu_ceramic(PointCall& c) {
  mat_ceramic_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], CpuDamage{});
}
void cpu_glass(PointCall& c) {
  mat_glass_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[3], c.dt);
}
void cpu_lee_tarver(PointCall& c) {
  // Class 0: a note (never reached here) looks up no element ID.
  mat_lee_tarver_point(c.deps, c.stress, c.history, c.record, c.acc[1], c.dt,
                       c.time == c.start_time, LeeTarverCpuNotes{c.time, c.element, c.point, 0});
}
void cpu_explosive(PointCall& c) {
  mat_undetonated_explosive_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt);
}

struct CpuPoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void (*call)(PointCall&);
  void operator()(PointCall& c) const { call(c); }
};

// The material records, as start-up leaves them (derived slots included).
Record base_record(double rho, double young, double nu) {
  using namespace mat_slot;
  Record r(kRecordWidth, 0.0);
  r[kDensity] = rho;
  r[kYoungsModulus] = young;
  r[kPoissonsRatio] = nu;
  r[kShearModulus] = young / (2.0 * (1.0 + nu));
  r[kBulkModulus] = young / (3.0 * (1.0 - 2.0 * nu));
  r[41] = r[kShearModulus];
  return r;
}

Record fluid_record() {
  Record r = base_record(1000.0, 1.0e6, 0.3);
  r[mat_slot::kBulkModulus] = 2.2e9;
  r[fluid_slot::kViscosity] = 50.0;
  r[fluid_slot::kPressureCutoff] = -2.0e6;
  r[fluid_slot::kArtificialShear] = 1.0e5;
  r[mat_slot::kHeatExpansion] = 2.0e-4;
  r[mat_slot::kReferenceTemperature] = 293.0;
  return r;
}

Record jhc_record() {
  Record r = base_record(3700.0, 220.0e9, 0.22);
  const double card[19] = {0.93,   0.31,   0.007,  0.6,   0.64,  1.0, 0.2e9,
                           1.0,    2.79e9, 1.46e9, 1.0,   0.005, 1.0, 130.95e9,
                           40.0e9, 90.0e9, 1.0,    2.0e6, 0.0};
  for (int k = 0; k < 19; ++k) r[6 + k] = card[k];
  r[jhc_slot::kHelStrength] = 1.5 * (r[jhc_slot::kHel] - r[jhc_slot::kHelPressure]);
  return r;
}

Record ceramic_record(int32_t damage_model) {
  Record r = base_record(3700.0, 220.0e9, 0.22);
  const double card[6] = {2.0e9, 1.0, 0.2e9, 0.5, 0.01, 0.3e9};
  for (int k = 0; k < 6; ++k) r[6 + k] = card[k];
  r[ceramic_slot::kK1] = 130.0e9;
  r[ceramic_slot::kK2] = 100.0e9;
  r[ceramic_slot::kK3] = 500.0e9;
  r[ceramic_slot::kBeta] = 1.0;
  r[ceramic_slot::kIntactCap] = 5.0e9;
  r[ceramic_slot::kFailedCap] = 1.5e9;
  r[ceramic_slot::kBulkingLimit] = 0.05;
  if (damage_model != 0) {
    using namespace mat_slot;
    r[kDamageModel] = damage_model;
    r[kFailureMode] = 1.0;
    const double p[12] = {0.3e9, 0.02, 0.5, 0.1, 2.0, 0.05, 1.0, 0.2, 3.0, 0.01, 0.5, 1.0};
    for (int k = 0; k < 12; ++k) r[kDamageParameterFirst + k] = p[k];
  }
  return r;
}

Record glass_record() {
  Record r = base_record(2500.0, 70.0e9, 0.22);
  const double card[6] = {2.0e3, 3.0e-7, 40.0e6, 0.75e6, 2.0e-5, 16.0};
  for (int k = 0; k < 6; ++k) r[6 + k] = card[k];
  return r;
}

Record lee_tarver_record() {
  Record r = base_record(1842.0, 9.0e9, 0.27);
  r[mat_slot::kShearModulus] = 3.54e9;
  const double card[15] = {0.2e9,    0.1e9,    0.5, 6.969e12, -1.727e11, 7.8,     3.9, 0.8578,
                           8.524e11, 1.802e10, 4.6, 1.3,      0.38,      1.02e10, 1.0};
  const double reaction[15] = {0.01, 0.667, 0.667, 0.333, 0.667, 0.333,   4.4e7,  4.0,
                               2.0,  2.0,   0.3,   1.0,   1.0,   8.5e-14, 2.0e-15};
  for (int k = 0; k < 15; ++k) r[6 + k] = card[k];
  for (int k = 0; k < 15; ++k) r[22 + k] = reaction[k];
  return r;
}

Record explosive_record() {
  Record r = base_record(1800.0, 2.6e9, 0.3);
  r[mat_slot::kShearModulus] = 1.0e9;
  r[mat_slot::kBulkModulus] = 10.0e9;
  // gamma, A, B, n, ohm, e_b, eps, xi, p_b, t_b, alpha, ...
  const double card[17] = {0.0,    1.0e7, 2.0e8, 0.5, 0.0, 4.0e9, 0.0, 0.0, 2.0e7,
                           1.0e-5, 1.5,   0.0,   0.0, 0.0, 0.0,   0.0, 0.0};
  for (int k = 0; k < 17; ++k) r[7 + k] = card[k];
  return r;
}

// A Mie-Grueneisen record of the part (S, Gamma, L, Pcut).
std::vector<double> gruneisen() {
  std::vector<double> e(eos_slot::kRecordWidth, 0.0);
  e[eos_slot::kSlope] = 1.79;
  e[eos_slot::kGruneisen] = 1.65;
  e[eos_slot::kViscousLength] = 0.0;
  e[eos_slot::kPressureCutoff] = -1.0e6;
  return e;
}

// Start-up of a point's history from its record.
void start_fluid(const Record& r, double* h) {
  h[fluid_hist::kTemperature] = 331.0;
  const double s0[6] = {-1.0e5, -1.0e5, -1.0e5, 0.0, 0.0, 0.0};
  init_mat_fluid_point(r.data(), s0, h, kNip * kVolume0);
}
void start_jhc(const Record&, double* h) {
  init_mat_jhc_point(h);
}
void start_none(const Record&, double*) {}
void start_glass(const Record& r, double* h) {
  h[glass_hist::kFlawDepth] = 2.0e-5;
  h[glass_hist::kFlawNormal + 2] = 1.0;  // along z: the 90-degree turn is about z
  h[glass_hist::kFlawFactor] = 0.5;
  double g, k, d;
  init_mat_glass_point(r.data(), h, g, k, d);
}
void start_lee_tarver(const Record& r, double* h) {
  init_mat_lee_tarver_point(r.data(), h, kVolume0, kNip * kVolume0, 1.0);
}
void start_explosive(const Record& r, double* h) {
  init_mat_undetonated_explosive_point(r.data(), h, kNip * kVolume0, 1.0, kVolume0);
}

struct Model {
  const char* name;
  int32_t type, nsv;
  Record record;
  void (*start)(const Record&, double*);
  void (*cpu)(PointCall&);
  RunFunction run;
  double strain;  // the path's strain increment per step
  bool eos;       // the part names an equation of state
};

void PrintTo(const Model& m, std::ostream* out) {
  *out << m.name;
}

std::vector<Model> models() {
  std::vector<Model> list = {
      {"fluid", 8, 3, fluid_record(), start_fluid, cpu_fluid, runMatFluid, 2e-5, false},
      {"fluid_eos", 8, 3, fluid_record(), start_fluid, cpu_fluid, runMatFluid, 2e-5, true},
      {"jh_ceramic", 20, 6, jhc_record(), start_jhc, cpu_jhc, runMatJHCeramic, 1e-3, false},
      {"glass", 47, 15, glass_record(), start_glass, cpu_glass, runMatGlass, 1e-4, false},
      {"lee_tarver", 46, 15, lee_tarver_record(), start_lee_tarver, cpu_lee_tarver, runMatLeeTarver,
       2e-3, false},
      {"explosive", 68, 11, explosive_record(), start_explosive, cpu_explosive,
       runMatUndetonatedExplosive, 1e-3, false},
      {"explosive_eos", 68, 11, explosive_record(), start_explosive, cpu_explosive,
       runMatUndetonatedExplosive, 1e-3, true},
  };
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int32_t d = 0; d < 20; ++d) n.push_back("ceramic_damage_" + std::to_string(d));
    return n;
  }();
  for (int32_t d = 0; d < 20; ++d)
    list.push_back({names[d].c_str(), 31, 6, ceramic_record(d), start_none, cpu_ceramic,
                    runMatCeramic, 1e-3, false});
  return list;
}

// The strain paths: a constant increment per step (engineering shears).
enum class Path { kUniaxial, kShear, kHydrostatic, kUniaxialTurned, kTension };

const char* path_name(Path p) {
  switch (p) {
    case Path::kUniaxial:
      return "uniaxial";
    case Path::kShear:
      return "shear";
    case Path::kHydrostatic:
      return "hydrostatic";
    case Path::kTension:
      return "tension";
    default:
      return "turned";
  }
}

// The increment of a path: uniaxial compression along x with shear in the
// xz plane on the uniaxial path, pure xy shear, equal compression; the
// turned path is the uniaxial one after a rotation by 90 degrees about z
// (x -> y, y -> -x: xx and yy swap, xz becomes yz); the tension path pulls
// along x with a little shear (where the damage models act).
void increment(Path p, double e, double* d) {
  for (int i = 0; i < 6; ++i) d[i] = 0.0;
  switch (p) {
    case Path::kUniaxial:
      d[kXX] = -e;
      d[kXZ] = 0.3 * e;
      break;
    case Path::kShear:
      d[kXY] = 2.0 * e;
      break;
    case Path::kHydrostatic:
      d[kXX] = d[kYY] = d[kZZ] = -e;
      break;
    case Path::kUniaxialTurned:
      d[kYY] = -e;
      d[kYZ] = 0.3 * e;
      break;
    case Path::kTension:
      d[kXX] = 0.25 * e;
      d[kXY] = 0.1 * e;
      break;
  }
}

// One element of a group, point-major, with its per-point and per-element
// arrays.
struct Element {
  std::vector<double> stress, strain, deps, volume, volume0, history, size, stiffness, pressure,
      adds;
  std::vector<float> eint;
  std::vector<int32_t> status;

  Element(const Model& m)
      : stress(6 * kNip, 0.0),
        strain(6 * kNip, 0.0),
        deps(6 * kNip, 0.0),
        volume(kNip, kVolume0),
        volume0(kNip, kVolume0),
        history(static_cast<size_t>(m.nsv) * kNip, 0.0),
        size(1, 5.0e-3),
        stiffness(6, 0.0),
        pressure(2 * kNip, 0.0),
        adds(kNip, 0.0),
        eint(kNip, 0.0f),
        status(1, 0) {
    for (int p = 0; p < kNip; ++p) {
      m.start(m.record, history.data() + p * m.nsv);
      pressure[kNip + p] = 2.0e4 * kVolume0;  // the points' internal energy
    }
  }
  // The next step's increment at every point; the strain and volume follow.
  void advance(const double* d) {
    for (int p = 0; p < kNip; ++p) {
      double ev = 0.0;
      for (int i = 0; i < 6; ++i) {
        deps[6 * p + i] = d[i];
        strain[6 * p + i] += d[i];
      }
      for (int i = 0; i < 3; ++i) ev += strain[6 * p + i];
      volume[p] = kVolume0 * std::exp(ev);
    }
  }
  GroupArrays arrays(bool eos) {
    return GroupArrays{stress.data(),
                       strain.data(),
                       deps.data(),
                       volume.data(),
                       nullptr,
                       nullptr,
                       volume0.data(),
                       history.data(),
                       status.data(),
                       size.data(),
                       stiffness.data(),
                       eint.data(),
                       eos ? pressure.data() : nullptr,
                       eos ? kNip : 0,
                       adds.data()};
  }
};

ElementUpdateContext cpu_context(const Model& m, const std::vector<double>& eos, int32_t step,
                                 double dt) {
  ElementUpdateContext c;
  c.dt = dt;
  c.time = step * dt;
  c.start_time = 0.0;
  c.previous_dt = dt;
  c.row = material_routine_row(m.type);
  c.record = m.record.data();
  c.nip = kNip;
  c.nsv = m.nsv;
  c.element_class = kHexl;
  c.energy = true;
  c.limit = 0.5;
  c.stress_range = 1e22;
  if (m.eos) {
    c.eos_record = eos.data();
    c.eos_cutoff =
        eos_pressure_cutoff(eos.data(), m.type == kFluidType ? m.record[fluid_slot::kPressureCutoff]
                                                             : kNoPressureCutoff);
  }
  return c;
}

// One step of the CPU stage on the element: the codes of the increment check
// and of the update into the status, as the stage books them.
void cpu_step(Element& el, const Model& m, const std::vector<double>& eos, int32_t step,
              double dt = kDt) {
  rg(kTimeStep) = dt;
  const ElementUpdateContext c = cpu_context(m, eos, step, dt);
  const GroupArrays a = el.arrays(m.eos);
  const ElementData d = group_element(a, 0, kNip, m.nsv);
  double sum = 0.0;
  int32_t checked = 0;
  const int32_t code = element_update_(c, d, *d.fail > 0 ? 1 : 0, sum, checked, CpuPoint{m.cpu});
  if (checked != 0) {
    for (int k = 0; k < 6 * kNip; ++k) d.stress[k] = 0.0;
    *d.fail = checked;
  } else if (code != 0) {
    *d.fail = code;
  }
}

// One step through the model's run function on the host device.
void device_step(Element& el, const Model& m, const std::vector<double>& eos, int32_t step,
                 RunFunction run = nullptr, double dt = kDt) {
  DeviceArray<double> stress(el.stress), strain(el.strain), deps(el.deps), volume(el.volume),
      volume0(el.volume0), history(el.history), size(el.size), stiffness(el.stiffness),
      pressure(el.pressure), adds(el.adds), rate(std::vector<double>(kNip, 0.0)),
      temperature(std::vector<double>(kNip, 0.0));
  DeviceArray<int32_t> status(el.status), failed(std::vector<int32_t>(kNip, 0));
  DeviceArray<float> eint(el.eint), damage(std::vector<float>(kNip, 0.0f)),
      plastic(std::vector<float>(kNip, 0.0f));
  MatArray a;
  a.props = m.record.data();
  a.eosProps = m.eos ? eos.data() : nullptr;
  a.pointFailed = failed.get();
  a.elementStatus = status.get();
  a.strainRate = rate.get();
  a.eosRate = rate.get();
  a.strain = strain.get();
  a.strainIncrement = deps.get();
  a.stress = stress.get();
  a.volumeInitial = volume0.get();
  a.volume = volume.get();
  a.history = history.get();
  a.pressure = pressure.get();
  a.elementSize = size.get();
  a.elementStiffness = stiffness.get();
  a.temperature = temperature.get();
  a.damageOut = damage.get();
  a.plasticStrainOut = plastic.get();
  a.pointEnergy = eint.get();
  a.energyAdds = adds.get();
  MatParam p;
  p.eosId = m.eos ? 1 : 0;
  p.extractDamage = 1;
  p.ngp = kNip;
  p.numElements = 1;
  p.elementType = kHexl;
  p.numPoints = kNip;
  p.numPointsTotal = kNip;
  p.dt = dt;
  p.dtPrev = dt;
  p.time = step * dt;
  p.startTime = 0.0;
  p.incrementLimit = 0.5;
  p.stressRange = 1e22;
  (run != nullptr ? run : m.run)(a, p, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  el.stress = stress.read();
  el.history = history.read();
  el.stiffness = stiffness.read();
  el.status = status.read();
  el.eint = eint.read();
  el.pressure = pressure.read();
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The fluid's run with the CPU routine's terms and with the device's, and
// the glass with the record's decay factor: what the run functions choose
// by KESTROM_GPU_CPU_ARITHMETIC.
void run_fluid(MatArray a, MatParam p, FluidVariant v) {
  const DeviceEos eos = deviceEosAfter(a, p, kFluidType);
  kernelMatFluid(deviceGroupArrays(a, p, eos.on != 0), matFluidParams(a.props, p.dt, 0),
                 deviceUpdateContext(a, p, kFluidType, fluid_hist::kCount), eos, v, p.ngp,
                 p.numPoints, nullptr);
}
void fluid_cpu_terms(MatArray a, MatParam p, cudaStream_t) {
  run_fluid(a, p, FluidVariant{});
}
void fluid_device_terms(MatArray a, MatParam p, cudaStream_t) {
  run_fluid(a, p, FluidVariant{true, true});
}
void glass_record_decay(MatArray a, MatParam p, cudaStream_t) {
  kernelMatGlass(deviceGroupArrays(a, p, false), matGlassParams(a.props, p.dt),
                 deviceUpdateContext(a, p, 47, glass_hist::kCount), true, p.ngp, p.numPoints,
                 nullptr);
}

// The run of a model with the CPU routine's terms: the fluid's terms
// chosen here (the run function reads KESTROM_GPU_CPU_ARITHMETIC once, the
// fixture has it read again for every test); the other models have no device terms in their stress.
RunFunction cpu_terms(const Model& m) {
  return m.type == kFluidType ? fluid_cpu_terms : m.run;
}

class CeramicExplosiveDevice : public HostDeviceTest,
                               public ::testing::WithParamInterface<Model> {};

TEST_P(CeramicExplosiveDevice, CpuArithmeticGivesTheCpuStageBitForBit) {
  const Model& m = GetParam();
  const std::vector<double> eos = gruneisen();
  for (Path path :
       {Path::kUniaxial, Path::kShear, Path::kHydrostatic, Path::kUniaxialTurned, Path::kTension}) {
    SCOPED_TRACE(path_name(path));
    Element cpu(m), dev(m);
    double d[6];
    increment(path, m.strain, d);
    for (int32_t step = 0; step < kSteps; ++step) {
      SCOPED_TRACE(step);
      cpu.advance(d);
      dev.advance(d);
      cpu_step(cpu, m, eos, step);
      device_step(dev, m, eos, step, cpu_terms(m));
      ASSERT_TRUE(same_bits(cpu.stress, dev.stress));
      ASSERT_TRUE(same_bits(cpu.history, dev.history));
      ASSERT_TRUE(same_bits(cpu.stiffness, dev.stiffness));
      ASSERT_TRUE(same_bits(cpu.eint, dev.eint));
      ASSERT_EQ(cpu.status, dev.status);
      if (m.eos) ASSERT_TRUE(same_bits(cpu.pressure, dev.pressure));
    }
    // The path does work on the element: its stress is not left at zero.
    double largest = 0.0;
    for (double s : cpu.stress) largest = std::max(largest, std::fabs(s));
    if (cpu.status[0] == 0) EXPECT_GT(largest, 0.0);
  }
}

// The 90-degree turn about z maps the uniaxial path's stress onto the turned
// path's: xx and yy swap, zz stays, xz becomes yz (the flaw of the glass lies
// along z). Isotropic models give the turned stress to rounding.
TEST_P(CeramicExplosiveDevice, TurnedPathGivesTheTurnedStress) {
  const Model& m = GetParam();
  const std::vector<double> eos = gruneisen();
  Element base(m), turned(m);
  double d[6], t[6];
  increment(Path::kUniaxial, m.strain, d);
  increment(Path::kUniaxialTurned, m.strain, t);
  for (int32_t step = 0; step < kSteps; ++step) {
    base.advance(d);
    turned.advance(t);
    device_step(base, m, eos, step);
    device_step(turned, m, eos, step);
  }
  ASSERT_EQ(base.status, turned.status);
  double scale = 1.0;
  for (double s : base.stress) scale = std::max(scale, std::fabs(s));
  for (int p = 0; p < kNip; ++p) {
    const double* a = base.stress.data() + 6 * p;
    const double* b = turned.stress.data() + 6 * p;
    EXPECT_NEAR(b[kXX], a[kYY], 1e-9 * scale);
    EXPECT_NEAR(b[kYY], a[kXX], 1e-9 * scale);
    EXPECT_NEAR(b[kZZ], a[kZZ], 1e-9 * scale);
    EXPECT_NEAR(b[kXY], -a[kXY], 1e-9 * scale);
    EXPECT_NEAR(b[kYZ], a[kXZ], 1e-9 * scale);
    EXPECT_NEAR(b[kXZ], -a[kYZ], 1e-9 * scale);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, CeramicExplosiveDevice, ::testing::ValuesIn(models()),
                         [](const auto& info) { return std::string(info.param.name); });

const Model& model(const char* name) {
  static const std::vector<Model> list = models();
  for (const Model& m : list)
    if (std::string(m.name) == name) return m;
  return list.front();
}

// Steps of a path from start-up on the device (the first at the start
// time); the element after them.
Element one_step(const Model& m, Path path, RunFunction run, double dt = kDt, int32_t steps = 1) {
  Element el(m);
  double d[6];
  increment(path, m.strain, d);
  for (int32_t step = 0; step < steps; ++step) {
    el.advance(d);
    device_step(el, m, gruneisen(), step, run, dt);
  }
  return el;
}

double fluid_bulk_pressure(const Model& m, const Element& el) {
  // p = -K (eps_v - alpha (T - T0) + offset) at point 0.
  const Record& r = m.record;
  const double* h = el.history.data();
  const double ev = el.strain[0] + el.strain[1] + el.strain[2];
  return -r[mat_slot::kBulkModulus] *
         (ev -
          r[mat_slot::kHeatExpansion] *
              (h[fluid_hist::kTemperature] - r[mat_slot::kReferenceTemperature]) +
          h[fluid_hist::kVolumeOffset]);
}

TEST_F(HostDeviceTest, FluidBulkViscosityOfTheDeviceTermsMeetsItsClosedForm) {
  // Hydrostatic compression: rate = tr(deps) / dt < 0, h = (8 V0)^(1/3),
  // c = sqrt(K / rho0); q = -rho0 h rate (1.5 h |rate| + 0.06 c) and
  // sigma_ii = -(q + p_bulk); every card value non-zero.
  const Model& m = model("fluid");
  const Element device = one_step(m, Path::kHydrostatic, fluid_device_terms);
  const Element cpu = one_step(m, Path::kHydrostatic, fluid_cpu_terms);
  const double rho0 = m.record[mat_slot::kDensity], k = m.record[mat_slot::kBulkModulus];
  const double h = std::cbrt(kNip * kVolume0);
  const double rate = -3.0 * m.strain / kDt;
  const double q = -rho0 * h * rate * (1.5 * h * -rate + 0.06 * std::sqrt(k / rho0));
  EXPECT_NEAR(q, 5.8795e5, 1e2);  // 1000 * 0.01 * 600 * (9 + 0.06 * 1483.24)
  const double p = fluid_bulk_pressure(m, cpu);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(device.stress[i], -(q + p), 1e-9 * std::fabs(q + p)) << i;
    EXPECT_NEAR(cpu.stress[i], -p, 1e-9 * std::fabs(p)) << i;
  }
  // In tension the rate term still acts, with the sound speed only.
  const Element pulled = one_step(m, Path::kTension, fluid_device_terms);
  const double r = 0.25 * m.strain / kDt;
  const double q_t = -rho0 * h * r * 0.06 * std::sqrt(k / rho0);
  const Element pulled_cpu = one_step(m, Path::kTension, fluid_cpu_terms);
  const double mean = (pulled.stress[0] + pulled.stress[1] + pulled.stress[2]) / 3.0;
  const double mean_cpu =
      (pulled_cpu.stress[0] + pulled_cpu.stress[1] + pulled_cpu.stress[2]) / 3.0;
  EXPECT_NEAR(mean - mean_cpu, -q_t, 1e-6 * std::fabs(q_t));
}

TEST_F(HostDeviceTest, FluidViscousStressOfTheDeviceTermsTakesSinglePrecisionRates) {
  // Pure shear: sigma_xy = mu float(gamma / dt) + Ga gamma, against the CPU
  // routine's (mu / dt) gamma + Ga gamma: equal to 1e-7, not bit for bit.
  const Model& m = model("fluid");
  const double dt = 3e-7;  // a rate that single precision rounds
  const Element device = one_step(m, Path::kShear, fluid_device_terms, dt);
  const Element cpu = one_step(m, Path::kShear, fluid_cpu_terms, dt);
  const double mu = m.record[fluid_slot::kViscosity], ga = m.record[fluid_slot::kArtificialShear];
  const double gamma = 2.0 * m.strain;
  const double expected = mu * static_cast<double>(static_cast<float>(gamma / dt)) + ga * gamma;
  EXPECT_EQ(device.stress[kXY], expected);
  EXPECT_NEAR(cpu.stress[kXY], mu * gamma / dt + ga * gamma, 1e-12 * expected);
  EXPECT_NE(device.stress[kXY], cpu.stress[kXY]);
  EXPECT_NEAR(device.stress[kXY], cpu.stress[kXY], 1e-7 * expected);
}

TEST_F(HostDeviceTest, FluidWithoutViscosityOrWithATinyStepHasNoViscousStress) {
  // Without the artificial shear: no viscous stress with mu = 0 or with
  // dt <= 1e-20, and no bulk viscosity with dt <= 1e-15 (dt = 1e-16 keeps
  // the viscous stress). The pressure is then the bulk law's alone.
  Model m = model("fluid");
  m.record[fluid_slot::kArtificialShear] = 0.0;
  Model still = m;
  still.record[fluid_slot::kViscosity] = 0.0;
  const struct {
    const Model* model;
    double dt;
    bool viscous;
  } rows[] = {{&still, kDt, false}, {&m, 1e-21, false}, {&m, 1e-20, false}, {&m, 1e-16, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dt);
    const Element shear = one_step(*row.model, Path::kShear, fluid_device_terms, row.dt);
    if (row.viscous)
      EXPECT_GT(std::fabs(shear.stress[kXY]), 0.0);
    else
      EXPECT_EQ(shear.stress[kXY], 0.0);
    if (row.dt > 1e-15) continue;
    const Element squeezed = one_step(*row.model, Path::kHydrostatic, fluid_device_terms, row.dt);
    const double p = fluid_bulk_pressure(*row.model, squeezed);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(squeezed.stress[i], -p, 1e-12 * std::fabs(p));
  }
}

TEST_F(HostDeviceTest, GlassDecayFactorComesFromTheStepAndIsZeroWithoutAFilterTime) {
  // exp(-dt / c_dec) = exp(-1/3) for c_dec = 3 dt; 0 for c_dec = 0. With
  // c_dec = 0 the viscous stress is the instantaneous c gamma-dot.
  Model m = model("glass");
  EXPECT_NEAR(matGlassParams(m.record.data(), kDt).decay, 0.7165313105737893, 1e-15);
  const Element filtered = one_step(m, Path::kShear, glass_record_decay);
  EXPECT_NEAR(filtered.stiffness[3], 0.7165313105737893, 1e-15);
  m.record[glass_slot::kFilterTime] = 0.0;
  EXPECT_EQ(matGlassParams(m.record.data(), kDt).decay, 0.0);
  const Element instant = one_step(m, Path::kShear, glass_record_decay);
  const double c = m.record[glass_slot::kViscosity], g = m.record[mat_slot::kShearModulus];
  const double gamma = 2.0 * m.strain;
  EXPECT_NEAR(instant.history[glass_hist::kViscous + 3], c * gamma / kDt, 1e-12 * c * gamma / kDt);
  EXPECT_NEAR(instant.stress[kXY], g * gamma + c * gamma / kDt, 1e-12 * g * gamma);
  EXPECT_EQ(instant.stiffness[3], 0.0);
}

// Hydrostatic compression in `steps` steps of the path's increment: the
// closed form of each model's mean stress at point 0.
TEST_F(HostDeviceTest, HydrostaticPathsMeetTheModelsClosedForms) {
  const int32_t steps = 6;
  auto polynomial = [](const Record& r, int k1, double mu) {
    return mu * (r[k1] + mu * (r[k1 + 1] + mu * r[k1 + 2]));
  };
  {  // Fluid, the CPU terms: sigma_ii = K (eps_v - alpha (T - T0) + offset).
    const Model& m = model("fluid");
    const Element el = one_step(m, Path::kHydrostatic, fluid_cpu_terms, kDt, steps);
    const double p = fluid_bulk_pressure(m, el);
    EXPECT_NEAR(p, 2.2e9 * (18 * 2e-5 + 2e-4 * 38.0 - el.history[1]), 1e-6 * p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(el.stress[i], -p, 1e-12 * p);
  }
  {  // JH ceramic below the HEL: mu = V0 / V - 1, p = K1 mu + K2 mu^2 + K3 mu^3.
    const Model& m = model("jh_ceramic");
    const Element el = one_step(m, Path::kHydrostatic, m.run, kDt, steps);
    const double mu = kVolume0 / el.volume[0] - 1.0;
    const double p = polynomial(m.record, jhc_slot::kK1, mu);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(el.stress[i], -p, 1e-12 * p);
    EXPECT_NEAR(el.history[jhc_hist::kVolumeRatio], 1.0 + mu, 1e-15);
  }
  {  // Ceramic: mu = exp(-eps_v) - 1 and the same polynomial.
    const Model& m = model("ceramic_damage_8");
    const Element el = one_step(m, Path::kHydrostatic, m.run, kDt, steps);
    const double mu = std::exp(3.0 * steps * m.strain) - 1.0;
    const double p = polynomial(m.record, ceramic_slot::kK1, mu);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(el.stress[i], -p, 1e-12 * p);
  }
  {  // Glass and the explosive without a state: sigma_ii = K eps_v.
    for (const char* name : {"glass", "explosive"}) {
      const Model& m = model(name);
      const Element el = one_step(m, Path::kHydrostatic, m.run, kDt, steps);
      const double s = -m.record[mat_slot::kBulkModulus] * 3.0 * steps * m.strain;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(el.stress[i], s, 1e-12 * std::fabs(s)) << name;
    }
  }
  {  // Lee-Tarver, unreacted and not ignited (1 - V < a): the JWL pressure
     // p = p_u(V, E / V) with the trapezoidal energy E = e0 - p (V - 1) / 2
     // (zero pressure at V = 1).
    const Model& m = model("lee_tarver");
    const Element el = one_step(m, Path::kHydrostatic, m.run, 1e-7, 1);
    const double* u = m.record.data() + lee_tarver_slot::kUnreacted;
    const double v = std::exp(-3.0 * m.strain);
    ASSERT_LT(1.0 - v, m.record[lee_tarver_slot::kIgnitionMu]);
    const double e0 = lee_tarver_initial_energy(m.record.data());
    EXPECT_NEAR(material::lee_tarver::jwl_pressure(u[0], u[1], u[2], u[3], u[4], 1.0, e0), 0.0,
                1e-3);
    const double p = -el.stress[0];
    const double e = el.history[lee_tarver_hist::kEnergyUnreacted];
    EXPECT_NEAR(e, e0 - 0.5 * p * (v - 1.0), 1e-9 * std::fabs(e0));
    EXPECT_NEAR(p, material::lee_tarver::jwl_pressure(u[0], u[1], u[2], u[3], u[4], v, e / v),
                1e-9 * p);
    EXPECT_EQ(el.history[lee_tarver_hist::kReacted], 0.0);
  }
}

TEST(LeeTarverJwl, PressureAndBulkStiffnessMeetTheirKnownAnswers) {
  // A 371.2, B 3.231 GPa, R1 4.15, R2 0.95, omega 0.3, E = 7 GPa (energy per
  // unit volume): 8.383695 GPa at V = 1 and 2.595868 GPa at V = 2.
  using material::lee_tarver::jwl_bulk;
  using material::lee_tarver::jwl_pressure;
  EXPECT_NEAR(jwl_pressure(371.2, 3.231, 4.15, 0.95, 0.3, 1.0, 7.0), 8.383695, 5e-7);
  EXPECT_NEAR(jwl_pressure(371.2, 3.231, 4.15, 0.95, 0.3, 2.0, 7.0), 2.595868, 5e-7);
  // The stiffness: at V = 1 with E1 = 7, E2 = 0 the two terms and omega E1;
  // never below 0.
  const double k = (4.15 - 0.3 - 0.3 / 4.15) * 371.2 * std::exp(-4.15) +
                   (0.95 - 0.3 - 0.3 / 0.95) * 3.231 * std::exp(-0.95) + 0.3 * 7.0;
  EXPECT_NEAR(jwl_bulk(371.2, 3.231, 4.15, 0.95, 0.3, 1.0, 7.0, 0.0), k, 1e-12);
  EXPECT_NEAR(k, 24.6238, 1e-4);
  EXPECT_EQ(jwl_bulk(0.0, 0.0, 4.15, 0.95, 0.3, 1.0, -7.0, 0.0), 0.0);
}

TEST_F(HostDeviceTest, LeeTarverPointWithAPressureThatIsNotANumberErodesWithCode7) {
  // A point whose phase energy is not a number (or infinite) has no finite
  // pressure: the element ends eroded with code 7 at its last sound stress,
  // on the device as on the CPU (not status 1, which the host never erodes).
  const Model& m = model("lee_tarver");
  for (double bad : {std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(bad);
    Element cpu(m), dev(m);
    double d[6];
    increment(Path::kUniaxial, m.strain, d);
    for (Element* el : {&cpu, &dev}) {
      el->advance(d);
      el->stress.assign(6 * kNip, -1.0e6);
      el->history[3 * m.nsv + lee_tarver_hist::kEnergyUnreacted] = bad;
    }
    const std::vector<double> sound = cpu.stress;
    cpu_step(cpu, m, gruneisen(), 1);
    device_step(dev, m, gruneisen(), 1);
    EXPECT_EQ(cpu.status[0], kErosionInvalidStress);
    EXPECT_EQ(dev.status[0], kErosionInvalidStress);
    EXPECT_EQ(kErosionInvalidStress, 7);
    EXPECT_TRUE(same_bits(dev.stress, sound));
    EXPECT_TRUE(same_bits(cpu.stress, dev.stress));
    EXPECT_TRUE(same_bits(cpu.history, dev.history));
  }
}

TEST_F(HostDeviceTest, FluidRunFunctionFollowsTheArithmeticSwitch) {
  // runMatFluid takes the CPU terms with KESTROM_GPU_CPU_ARITHMETIC, the
  // device's without.
  const Model& m = model("fluid");
  const Element run = one_step(m, Path::kUniaxial, runMatFluid, 3e-7);
  const Element expected =
      one_step(m, Path::kUniaxial, gpuCpuArithmetic() ? fluid_cpu_terms : fluid_device_terms, 3e-7);
  const Element other =
      one_step(m, Path::kUniaxial, gpuCpuArithmetic() ? fluid_device_terms : fluid_cpu_terms, 3e-7);
  EXPECT_TRUE(same_bits(run.stress, expected.stress));
  EXPECT_FALSE(same_bits(run.stress, other.stress));
}

TEST_F(HostDeviceTest, CeramicDamageNumberOutsideTheInstancesLaunchesNothing) {
  Model m = model("ceramic_damage_8");
  m.record[mat_slot::kDamageModel] = 25.0;
  Element el(m);
  double d[6];
  increment(Path::kUniaxial, m.strain, d);
  el.advance(d);
  const std::vector<double> stress = el.stress, history = el.history;
  device_step(el, m, gruneisen(), 1);
  EXPECT_EQ(el.stress, stress);
  EXPECT_EQ(el.history, history);
  EXPECT_EQ(el.status[0], 0);
}

}  // namespace
