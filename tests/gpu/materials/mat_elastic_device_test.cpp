// The elastic model on the host device: its kernel runs the CPU stage's
// element body over a group, so with the CPU arithmetic it gives the CPU
// stage's stresses, history, stiffness words, status, point energies and
// per-block energy sums bit for bit (tetl and hexl groups, damage on and off,
// failed, eroded and over-limit elements); with the device variant of the
// effective strain it stays within 1e-6; and single elements follow linear
// elasticity in uniaxial strain, shear, hydrostatic strain and under a rigid
// rotation of the strain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "globals.h"
#include "gpu/kernel_energy_blocks.h"
#include "gpu/kernel_mat_elastic.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/element_update.h"
#include "materials/mat_elastic.h"
#include "materials/material_record.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kShear = 80e9, kBulk = 160e9;

// The CPU stage's elastic point call.
struct CpuElastic {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_elastic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.acc[0],
                      c.acc[1], c.acc[3], c.dt, CpuDamage{});
  }
};

struct Case {
  const char* name;
  int32_t element_class;
  int32_t elements;
  double a, b, viscosity;
  int32_t damage_model;  // 0: none; 5: strain damage, failure mode 1
};

void PrintTo(const Case& k, std::ostream* out) {
  *out << k.name;
}

std::vector<double> elastic_record(const Case& k) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 7800.0;
  r[kYoungsModulus] = 9.0 * kBulk * kShear / (3.0 * kBulk + kShear);
  r[kShearModulus] = kShear;
  r[kBulkModulus] = kBulk;
  r[kElasticA] = k.a;
  r[kElasticB] = k.b;
  r[kElasticViscosity] = k.viscosity;
  r[kElasticFilterTime] = 3e-6;
  r[kHeatExpansion] = 3.6e-5;
  r[kReferenceTemperature] = 293.0;
  if (k.damage_model != 0) {
    r[kDamageModel] = k.damage_model;
    r[kFailureMode] = 1.0;
    r[kDamageParameterFirst] = 0.012;  // geometric strain at failure
  }
  return r;
}

// A group's host arrays, point-major.
struct Group {
  int32_t nip = 0, ne = 0;
  std::vector<double> stress, strain, deps, volume, fmat, umat, volume0, history, size, stiffness;
  std::vector<int32_t> status;
  std::vector<float> eint;
  std::vector<double> adds;

  Group(int32_t cls, int32_t elements, uint64_t seed) : nip(kClassPoints[cls]), ne(elements) {
    const size_t n = static_cast<size_t>(nip) * ne;
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<> u(-1.0, 1.0), u01(0.0, 1.0);
    auto fill = [&](std::vector<double>& v, size_t count, double scale, double offset = 0.0) {
      v.resize(count);
      for (double& x : v) x = offset + scale * u(engine);
    };
    fill(stress, 6 * n, 2e8);
    fill(strain, 6 * n, 0.008);
    fill(deps, 6 * n, 1e-4);
    fill(volume, n, 1e-7, 1.01e-6);
    fill(fmat, 9 * n, 0.0, 1.0);
    fill(umat, 6 * n, 0.0, 1.0);
    fill(volume0, n, 0.0, 1e-6);
    fill(history, 10 * n, 50.0);
    for (size_t p = 0; p < n; ++p)
      history[10 * p + hist_slot::kElasticTemperature] = 293.0 + 400.0 * u01(engine);
    for (size_t p = 0; p < n; ++p) history[10 * p + hist_slot::kElasticDamage] = 0.5 * u01(engine);
    fill(size, ne, 0.0, 1e-2);
    fill(stiffness, 6 * ne, 1e9, 2e9);
    status.assign(ne, 0);
    eint.assign(n, 0.0f);
    for (size_t p = 0; p < n; ++p) eint[p] = static_cast<float>(1e-3 * u01(engine));
    adds.assign(n, 0.0);
    if (ne > 7) {
      status[2] = 1;            // failed: loses its stress
      status[4] = 4;            // eroded before the update this cycle
      deps[6 * nip * 6] = 2.0;  // over the increment limit
    }
  }
  GroupArrays arrays() {
    return GroupArrays{stress.data(),    strain.data(),
                       deps.data(),      volume.data(),
                       fmat.data(),      umat.data(),
                       volume0.data(),   history.data(),
                       status.data(),    size.data(),
                       stiffness.data(), eint.data(),
                       nullptr,          0,
                       adds.data()};
  }
};

ElementUpdateContext context(const Case& k, const std::vector<double>& record) {
  ElementUpdateContext c;
  c.dt = kDt;
  c.time = 1e-3;
  c.start_time = 0.0;
  c.previous_dt = 0.9 * kDt;
  c.row = material_routine_row(1);
  c.record = record.data();
  c.nip = kClassPoints[k.element_class];
  c.nsv = hist_slot::kElasticCount;
  c.element_class = k.element_class;
  c.energy = true;
  c.limit = 0.5;
  c.stress_range = 1e22;
  return c;
}

// The CPU stage's loop over a run: blocks of kEnergyBlock elements, the
// codes of the increment check and of the update into the status. The host
// erodes an element at once when a criterion or the Jacobian pass flags it,
// so the update sees every flagged element as failed (state 1).
std::vector<double> cpu_run(Group& g, const ElementUpdateContext& c) {
  rg(kTimeStep) = c.dt;
  const GroupArrays a = g.arrays();
  std::vector<double> sums;
  for (int32_t first = 0; first < g.ne; first += kEnergyBlock) {
    double sum = 0.0;
    for (int32_t e = first; e < std::min(g.ne, first + kEnergyBlock); ++e) {
      const ElementData d = group_element(a, e, c.nip, c.nsv);
      int32_t checked = 0;
      const int32_t code = element_update_(c, d, *d.fail > 0 ? 1 : 0, sum, checked, CpuElastic{});
      if (checked != 0) {
        for (int k = 0; k < 6 * c.nip; ++k) d.stress[k] = 0.0;
        *d.fail = checked;
      } else if (code != 0) {
        *d.fail = code;
      }
    }
    sums.push_back(sum);
  }
  return sums;
}

// The device run of the group through runMatElastic, and its energy block
// sums from the stress pass's kernel.
std::vector<double> device_run(Group& g, const Case& k, const std::vector<double>& record) {
  DeviceArray<double> stress(g.stress), strain(g.strain), deps(g.deps), volume(g.volume),
      fmat(g.fmat), umat(g.umat), volume0(g.volume0), history(g.history), size(g.size),
      stiffness(g.stiffness), adds(g.adds);
  DeviceArray<int32_t> status(g.status);
  DeviceArray<float> eint(std::vector<float>(g.eint));
  MatArray m;
  m.props = record.data();
  m.elementStatus = status.get();
  m.strain = strain.get();
  m.strainIncrement = deps.get();
  m.stress = stress.get();
  m.volume = volume.get();
  m.volumeInitial = volume0.get();
  m.history = history.get();
  m.defGrad = fmat.get();
  m.strainTotal = umat.get();
  m.elementSize = size.get();
  m.elementStiffness = stiffness.get();
  m.pointEnergy = eint.get();
  m.energyAdds = adds.get();
  const ElementUpdateContext c = context(k, record);
  MatParam p;
  p.ngp = c.nip;
  p.numElements = g.ne;
  p.elementType = k.element_class;
  p.numPoints = static_cast<uint64_t>(g.ne) * c.nip;
  p.dt = c.dt;
  p.dtPrev = c.previous_dt;
  p.time = c.time;
  p.startTime = c.start_time;
  p.incrementLimit = c.limit;
  p.stressRange = c.stress_range;
  runMatElastic(m, p, nullptr);
  DeviceArray<double> sums(energyBlockCount(g.ne));
  kernelEnergyBlockSums(adds.get(), sums.get(), g.ne, c.nip, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  g.stress = stress.read();
  g.history = history.read();
  g.stiffness = stiffness.read();
  g.status = status.read();
  g.eint = eint.read();
  g.adds = adds.read();
  return sums.read();
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The largest difference of a value of a point (`width` values) relative to
// the point's largest magnitude.
double largest_relative(const std::vector<double>& a, const std::vector<double>& b, int width) {
  double worst = 0.0;
  for (size_t p = 0; p + width <= a.size(); p += width) {
    double scale = 1e-30, diff = 0.0;
    for (int i = 0; i < width; ++i) {
      scale = std::max(scale, std::fabs(a[p + i]));
      diff = std::max(diff, std::fabs(a[p + i] - b[p + i]));
    }
    worst = std::max(worst, diff / scale);
  }
  return worst;
}

const Case kCases[] = {
    {"tetl_plain", kTetl, 300, 0.0, 0.0, 0.0, 0},
    {"tetl_nonlinear_viscous_damage", kTetl, 600, 30.0, -400.0, 2e3, 5},
    {"hexl_nonlinear_viscous", kHexl, 40, 30.0, -400.0, 2e3, 0},
    {"hexl_damage", kHexl, 40, 0.0, 0.0, 0.0, 5},
    {"hexl_one_element", kHexl, 1, 30.0, -400.0, 2e3, 5},
};

class ElasticDevice : public HostDeviceTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ElasticDevice, CpuArithmeticGivesTheCpuStageBitForBit) {
  setenv("KESTROM_GPU_CPU_ARITHMETIC", "1", 1);
  ASSERT_TRUE(gpuCpuArithmetic());
  const Case& k = GetParam();
  const std::vector<double> record = elastic_record(k);
  Group cpu(k.element_class, k.elements, 17), dev(k.element_class, k.elements, 17);
  const std::vector<double> cpu_sums = cpu_run(cpu, context(k, record));
  const std::vector<double> dev_sums = device_run(dev, k, record);
  EXPECT_TRUE(same_bits(cpu.stress, dev.stress));
  EXPECT_TRUE(same_bits(cpu.history, dev.history));
  EXPECT_TRUE(same_bits(cpu.stiffness, dev.stiffness));
  EXPECT_TRUE(same_bits(cpu.eint, dev.eint));
  EXPECT_EQ(cpu.status, dev.status);
  EXPECT_TRUE(same_bits(cpu_sums, dev_sums));
  if (k.elements > 7) {
    EXPECT_EQ(dev.status[2], 1);  // failed before: its stress cleared
    for (int i = 0; i < 6 * kClassPoints[k.element_class]; ++i)
      EXPECT_EQ(dev.stress[6 * kClassPoints[k.element_class] * 2 + i], 0.0);
    // Eroded this cycle: updated as failed, its code kept for the host.
    EXPECT_EQ(dev.status[4], 4);
    for (int i = 0; i < 6 * kClassPoints[k.element_class]; ++i)
      EXPECT_EQ(dev.stress[6 * kClassPoints[k.element_class] * 4 + i], 0.0);
    EXPECT_EQ(dev.status[6], kErosionLargeStrainIncrement);
  }
  if (k.damage_model != 0 && k.elements > 7) {
    int failed = 0;
    for (int32_t s : dev.status) failed += s == kErosionMaterialFailure ? 1 : 0;
    EXPECT_GT(failed, 1);  // the strain damage fails elements of the group
  }
}

TEST_P(ElasticDevice, DeviceEffectiveStrainStaysWithinOneMillionth) {
  unsetenv("KESTROM_GPU_CPU_ARITHMETIC");
  ASSERT_FALSE(gpuCpuArithmetic());
  const Case& k = GetParam();
  const std::vector<double> record = elastic_record(k);
  Group cpu(k.element_class, k.elements, 29), dev(k.element_class, k.elements, 29);
  cpu_run(cpu, context(k, record));
  device_run(dev, k, record);
  EXPECT_LT(largest_relative(cpu.stress, dev.stress, 6), 1e-6);
  EXPECT_LT(largest_relative(cpu.history, dev.history, 10), 1e-6);
  if (k.a != 0.0) EXPECT_FALSE(same_bits(cpu.stress, dev.stress));  // the variant is in use
}

TEST_F(HostDeviceTest, DamageNumberOutsideTheInstancesLaunchesNothing) {
  // Model 25 has no instance: stress, history and status stay as they were.
  const Case k{"no_instance", kHexl, 10, 0.0, 0.0, 0.0, 25};
  const std::vector<double> record = elastic_record(k);
  Group g(kHexl, 10, 5);
  const std::vector<double> stress = g.stress, history = g.history;
  const std::vector<int32_t> status = g.status;
  device_run(g, k, record);
  EXPECT_EQ(g.stress, stress);
  EXPECT_EQ(g.history, history);
  EXPECT_EQ(g.status, status);
}

INSTANTIATE_TEST_SUITE_P(Groups, ElasticDevice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One tetl element from zero stress through one step of strain eps (deps =
// eps), linear elasticity: sigma = K tr(eps) I + 2 G dev(eps), tensor shear
// G gamma; the point energy 1/2 sigma : eps V.
struct Single {
  std::vector<double> stress;
  float energy;
};
Single single_step(const double* eps) {
  const Case k{"single", kTetl, 1, 0.0, 0.0, 0.0, 0};
  std::vector<double> record = elastic_record(k);
  record[mat_slot::kHeatExpansion] = 0.0;
  Group g(kTetl, 1, 3);
  g.stress.assign(6, 0.0);
  g.strain.assign(eps, eps + 6);
  g.deps.assign(eps, eps + 6);
  g.volume.assign(1, 2e-6);
  g.history.assign(10, 0.0);
  g.eint.assign(1, 0.0f);
  device_run(g, k, record);
  return {g.stress, g.eint[0]};
}

TEST_F(HostDeviceTest, ElasticElementFollowsLinearElasticity) {
  const double e = 1e-3, lambda = kBulk - 2.0 * kShear / 3.0;
  const struct {
    const char* name;
    double eps[6];
    double sigma[6];
  } rows[] = {
      {"uniaxial strain", {e, 0, 0, 0, 0, 0}, {(lambda + 2 * kShear) * e, lambda * e, lambda * e}},
      {"shear", {0, 0, 0, 2 * e, 0, 0}, {0, 0, 0, 2 * kShear * e, 0, 0}},
      {"hydrostatic", {e, e, e, 0, 0, 0}, {3 * kBulk * e, 3 * kBulk * e, 3 * kBulk * e}},
  };
  for (const auto& row : rows) {
    const Single s = single_step(row.eps);
    double work = 0.0;
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(s.stress[i], row.sigma[i], 1e-9 * kBulk * e) << row.name << " " << i;
      work += row.sigma[i] * row.eps[i];
    }
    EXPECT_NEAR(s.energy, 0.5 * work * 2e-6, 1e-6 * 0.5 * work * 2e-6) << row.name;
  }
}

TEST_F(HostDeviceTest, ElasticStressTurnsWithARigidRotationOfTheStrain) {
  // eps' = Q eps Q^T gives sigma' = Q sigma Q^T (isotropy), tensor shears
  // turned, engineering shears handed in.
  const double c = std::cos(0.7), s = std::sin(0.7);
  const double q[3][3] = {{c, -s, 0}, {s * 0.6, c * 0.6, 0.8}, {-s * 0.8, -c * 0.8, 0.6}};
  const double t[3][3] = {{1e-3, 2e-4, -3e-4}, {2e-4, -5e-4, 1e-4}, {-3e-4, 1e-4, 7e-4}};
  auto turn = [&](const double m[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        out[i][j] = 0.0;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) out[i][j] += q[i][a] * m[a][b] * q[j][b];
      }
  };
  auto voigt = [](const double m[3][3], double shear_factor, double* v) {
    v[0] = m[0][0], v[1] = m[1][1], v[2] = m[2][2];
    v[3] = shear_factor * m[0][1], v[4] = shear_factor * m[1][2], v[5] = shear_factor * m[0][2];
  };
  auto tensor = [](const double* v, double m[3][3]) {
    m[0][0] = v[0], m[1][1] = v[1], m[2][2] = v[2];
    m[0][1] = m[1][0] = v[3], m[1][2] = m[2][1] = v[4], m[0][2] = m[2][0] = v[5];
  };
  double turned[3][3], eps[6], eps_turned[6];
  turn(t, turned);
  voigt(t, 2.0, eps);
  voigt(turned, 2.0, eps_turned);
  const Single base = single_step(eps), rotated = single_step(eps_turned);
  double sigma[3][3], expected[3][3], expected_v[6];
  tensor(base.stress.data(), sigma);
  turn(sigma, expected);
  voigt(expected, 1.0, expected_v);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(rotated.stress[i], expected_v[i], 1e-9 * kBulk * 1e-3);
  EXPECT_NEAR(rotated.energy, base.energy, 1e-6 * base.energy);
}

}  // namespace
