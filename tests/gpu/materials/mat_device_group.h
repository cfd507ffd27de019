// One material group of the device model tests: the host arrays of a few
// elements of one class, driven cycle by cycle along a strain path, either
// through the CPU stage's element body with the model's CPU point call or
// through the model's device run function on the host device.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "device/device_test_support.h"
#include "element_classes.h"
#include "globals.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/material_record.h"
#include "materials/models/eos_gruneisen.h"

using MatRun = void (*)(MatArray, MatParam, cudaStream_t);

// The run functions read the switch once (the fixture has it read again for
// every test): a test takes one of the two arithmetics.
inline void use_cpu_arithmetic(bool cpu) {
  if (cpu)
    setenv("KESTROM_GPU_CPU_ARITHMETIC", "1", 1);
  else
    unsetenv("KESTROM_GPU_CPU_ARITHMETIC");
  ASSERT_EQ(gpuCpuArithmetic(), cpu);
}

struct MatGroup {
  int32_t type, nsv, cls, nip, ne;
  std::vector<double> record;  // the material's 200 words
  std::vector<double> eos;     // the part's 50 words; empty: no equation of state
  std::vector<double> stress, strain, deps, volume, volume0, history, size, stiffness, pressure,
      adds;
  std::vector<int32_t> status, failed;
  std::vector<float> eint, damage_out, plastic_out;
  std::vector<float> regularized;  // the regularised strain of each element
  std::vector<int32_t> idat;       // the curve tables
  std::vector<double> val;
  std::vector<double> umat;  // 6 per point (right stretch tensor); empty: none
  std::vector<double> fmat;  // 9 per point (deformation gradient, columns); empty: none
  double dt = 1e-6, time = 1e-3, start_time = 0.0;

  MatGroup(int32_t type_, int32_t nsv_, std::vector<double> record_, int32_t cls_ = kHexl,
           int32_t ne_ = 1)
      : type(type_),
        nsv(nsv_),
        cls(cls_),
        nip(kClassPoints[cls_]),
        ne(ne_),
        record(std::move(record_)) {
    const size_t n = points();
    stress.assign(6 * n, 0.0);
    strain.assign(6 * n, 0.0);
    deps.assign(6 * n, 0.0);
    volume.assign(n, 1e-6);
    volume0.assign(n, 1e-6);
    history.assign(nsv * n, 0.0);
    size.assign(ne, 1e-2);
    stiffness.assign(6 * ne, 0.0);
    pressure.assign(2 * n, 0.0);
    adds.assign(n, 0.0);
    status.assign(ne, 0);
    failed.assign(n, 0);
    eint.assign(n, 0.0f);
    damage_out.assign(n, 0.0f);
    plastic_out.assign(n, 0.0f);
    regularized.assign(ne, 0.0f);
  }
  size_t points() const { return static_cast<size_t>(nip) * ne; }
  double* hist(size_t p) { return history.data() + nsv * p; }

  // A tabulated curve; returns its record number.
  int32_t add_curve(const std::vector<std::pair<double, double>>& pairs) {
    const int32_t number = static_cast<int32_t>(idat.size() / 10) + 1;
    idat.resize(idat.size() + 10, 0);
    int32_t* w = idat.data() + 10 * (number - 1);
    w[1] = static_cast<int32_t>(val.size() / 2) + 1;  // first and last point
    for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
    w[2] = static_cast<int32_t>(val.size() / 2);
    w[3] = 1;  // tabulated
    return number;
  }

  // One cycle's increment: point p of element e gets deps * (1 + 0.01 p +
  // 0.003 e), added to its strain.
  void step(const double* d) {
    for (size_t q = 0; q < points(); ++q) {
      const double f =
          1.0 + 0.01 * static_cast<double>(q % nip) + 0.003 * static_cast<double>(q / nip);
      for (int i = 0; i < 6; ++i) {
        deps[6 * q + i] = d[i] * f;
        strain[6 * q + i] += deps[6 * q + i];
      }
    }
    time += dt;
  }

  GroupArrays arrays() {
    return GroupArrays{stress.data(),
                       strain.data(),
                       deps.data(),
                       volume.data(),
                       fmat.empty() ? nullptr : fmat.data(),
                       umat.empty() ? nullptr : umat.data(),
                       volume0.data(),
                       history.data(),
                       status.data(),
                       size.data(),
                       stiffness.data(),
                       eint.data(),
                       eos.empty() ? nullptr : pressure.data(),
                       static_cast<int64_t>(points()),
                       adds.data(),
                       nullptr};
  }

  // The CPU stage's context of the group's part run.
  ElementUpdateContext context() const {
    ElementUpdateContext c;
    c.dt = dt;
    c.time = time;
    c.start_time = start_time;
    c.previous_dt = dt;
    c.lc_idat = idat.data();
    c.lc_val = val.data();
    c.row = material_routine_row(type);
    c.record = record.data();
    if (!eos.empty()) {
      c.eos_record = eos.data();
      c.eos_cutoff = eos_pressure_cutoff(eos.data(), kNoPressureCutoff);
    }
    c.nip = nip;
    c.nsv = nsv;
    c.element_class = cls;
    c.energy = true;
    c.limit = 0.5;
    c.stress_range = 1e22;
    return c;
  }
};

// One cycle of the CPU stage over the group: the element body with the CPU
// point call, the codes into the status words (the energy halves kept per
// point, as the device keeps them).
template <class Point>
void cpu_cycle(MatGroup& g, Point point) {
  rg(kTimeStep) = g.dt;
  const ElementUpdateContext c = g.context();
  const GroupArrays a = g.arrays();
  for (int32_t e = 0; e < g.ne; ++e) {
    const ElementData d = group_element(a, e, c.nip, c.nsv);
    double* adds = g.adds.data() + static_cast<size_t>(e) * g.nip;
    for (int32_t p = 0; p < g.nip; ++p) adds[p] = 0.0;
    PointEnergyAdds sum{adds};
    int32_t checked = 0;
    const int32_t code = element_update_(c, d, *d.fail > 0 ? 1 : 0, sum, checked, point);
    if (checked != 0) {
      for (int k = 0; k < 6 * c.nip; ++k) d.stress[k] = 0.0;
      *d.fail = checked;
    } else if (code != 0) {
      *d.fail = code;
    }
  }
}

// One cycle of the device run function over the group (eosId: the part's
// equation of state number, 0 none), its results read back.
inline void device_cycle(MatGroup& g, MatRun run, int32_t eos_id = 0, int32_t extract = 1) {
  DeviceArray<double> stress(g.stress), strain(g.strain), deps(g.deps), volume(g.volume),
      volume0(g.volume0), history(g.history), size(g.size), stiffness(g.stiffness),
      pressure(g.pressure), adds(g.adds), scratch(std::vector<double>(5 * g.points())),
      val(g.val.empty() ? std::vector<double>(2, 0.0) : g.val),
      umat(g.umat.empty() ? std::vector<double>(6, 0.0) : g.umat),
      fmat(g.fmat.empty() ? std::vector<double>(9, 0.0) : g.fmat);
  DeviceArray<int32_t> status(g.status), failed(g.failed),
      idat(g.idat.empty() ? std::vector<int32_t>(10, 0) : g.idat);
  DeviceArray<float> eint(g.eint), damage(g.damage_out), plastic(g.plastic_out),
      regularized(g.regularized);
  MatArray m;
  m.props = g.record.data();
  m.eosProps = g.eos.empty() ? nullptr : g.eos.data();
  m.pointFailed = failed.get();
  m.elementStatus = status.get();
  m.curveIndex = idat.get();
  m.curveValues = val.get();
  m.strainRate = m.eosRate = scratch.get();
  m.strain = strain.get();
  m.strainIncrement = deps.get();
  m.stress = stress.get();
  m.volumeInitial = volume0.get();
  m.volume = volume.get();
  m.history = history.get();
  m.strainTotal = g.umat.empty() ? nullptr : umat.get();
  m.defGrad = g.fmat.empty() ? nullptr : fmat.get();
  m.pressure = pressure.get();
  m.elementSize = size.get();
  m.elementStiffness = stiffness.get();
  m.shearStiffness = scratch.get() + g.points();
  m.bulkStiffness = scratch.get() + 2 * g.points();
  m.stiffnessSlot2 = scratch.get() + 3 * g.points();
  m.stiffnessSlot3 = scratch.get() + 4 * g.points();
  m.damageOut = damage.get();
  m.plasticStrainOut = plastic.get();
  m.regularizedStrain = regularized.get();
  m.pointEnergy = eint.get();
  m.energyAdds = adds.get();
  MatParam p;
  p.extractDamage = extract;
  p.eosId = eos_id;
  p.ngp = g.nip;
  p.numElements = g.ne;
  p.elementType = g.cls;
  p.numPoints = g.points();
  p.numPointsTotal = g.points();
  p.maxGridSize = 2147483647;
  p.dt = p.dtPrev = g.dt;
  p.time = g.time;
  p.startTime = g.start_time;
  p.incrementLimit = 0.5;
  p.stressRange = 1e22;
  run(m, p, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  g.stress = stress.read();
  g.history = history.read();
  g.stiffness = stiffness.read();
  g.status = status.read();
  g.failed = failed.read();
  g.pressure = pressure.read();
  g.adds = adds.read();
  g.eint = eint.read();
  g.damage_out = damage.read();
  g.plastic_out = plastic.read();
  g.regularized = regularized.read();
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The CPU and device groups hold the same bits in every result array.
inline void expect_same_group(const MatGroup& cpu, const MatGroup& dev, const char* where) {
  EXPECT_TRUE(same_bits(cpu.stress, dev.stress)) << where << ": stress";
  EXPECT_TRUE(same_bits(cpu.history, dev.history)) << where << ": history";
  EXPECT_TRUE(same_bits(cpu.stiffness, dev.stiffness)) << where << ": stiffness";
  EXPECT_TRUE(same_bits(cpu.pressure, dev.pressure)) << where << ": equation-of-state data";
  EXPECT_TRUE(same_bits(cpu.adds, dev.adds)) << where << ": energy halves";
  EXPECT_TRUE(same_bits(cpu.eint, dev.eint)) << where << ": point energies";
  EXPECT_EQ(cpu.status, dev.status) << where << ": status";
}

// The strain paths of the comparisons: uniaxial strain, simple shear,
// hydrostatic compression and a general increment turned by 90 degrees
// about the axis (1, 2, 2) / 3 (engineering shears).
struct StrainPath {
  const char* name;
  double deps[6];
};

inline std::vector<StrainPath> strain_paths(double e) {
  // Q = rotation by 90 degrees about n = (1, 2, 2) / 3: Q = n n^T + [n]x.
  const double n[3] = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
  double q[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q[i][j] = n[i] * n[j];
  q[0][1] -= n[2], q[1][0] += n[2], q[0][2] += n[1], q[2][0] -= n[1], q[1][2] -= n[0],
      q[2][1] += n[0];
  const double t[3][3] = {{e, 0.3 * e, 0.0}, {0.3 * e, -0.4 * e, 0.2 * e}, {0.0, 0.2 * e, 0.1 * e}};
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = 0.0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) r[i][j] += q[i][a] * t[a][b] * q[j][b];
    }
  return {{"uniaxial", {e, 0, 0, 0, 0, 0}},
          {"shear", {0, 0, 0, 2 * e, 0, 0}},
          {"hydrostatic", {-e, -e, -e, 0, 0, 0}},
          {"rotated", {r[0][0], r[1][1], r[2][2], 2 * r[0][1], 2 * r[1][2], 2 * r[0][2]}}};
}

// The volumes of a group follow its strains, so that a state sees them.
inline void follow_strain(MatGroup& g) {
  for (size_t q = 0; q < g.points(); ++q)
    g.volume[q] =
        g.volume0[q] * (1.0 + g.strain[6 * q] + g.strain[6 * q + 1] + g.strain[6 * q + 2]);
}

// The deformation gradients of a group follow its strains: F = s (I + eps)
// (tensor shears) with s such that det F = exp(tr eps), the volume ratio of
// the logarithmic strain; columns F(i, j) at i + 3 j.
inline void follow_gradient(MatGroup& g) {
  for (size_t q = 0; q < g.points(); ++q) {
    const double* e = g.strain.data() + 6 * q;
    double* f = g.fmat.data() + 9 * q;
    for (int i = 0; i < 3; ++i) f[4 * i] = 1.0 + e[i];
    f[1] = f[3] = 0.5 * e[3];
    f[5] = f[7] = 0.5 * e[4];
    f[2] = f[6] = 0.5 * e[5];
    const double det = f[0] * (f[4] * f[8] - f[5] * f[7]) - f[3] * (f[1] * f[8] - f[2] * f[7]) +
                       f[6] * (f[1] * f[5] - f[2] * f[4]);
    const double s = std::cbrt(std::exp(e[0] + e[1] + e[2]) / det);
    for (int k = 0; k < 9; ++k) f[k] *= s;
  }
}

// The part's Mie-Grueneisen state after the routine, as the CPU stage
// applies it (the CPU arithmetic): along every path the device run gives the
// CPU stage's bits, pressures and energies, and compression a pressure.
template <class MakeGroup, class Point>
void expect_state_after_routine(MakeGroup make, Point point, MatRun run, int cycles, double step) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(step)) {
    MatGroup cpu = make(), dev = make();
    for (MatGroup* g : {&cpu, &dev}) g->eos = {1.49, 2.02, 0.0, -2e9};
    for (int k = 0; k < cycles && !::testing::Test::HasFailure(); ++k) {
      for (MatGroup* g : {&cpu, &dev}) {
        g->step(path.deps);
        follow_strain(*g);
      }
      cpu_cycle(cpu, point);
      device_cycle(dev, run, 1);
      expect_same_group(cpu, dev, path.name);
    }
    if (std::string(path.name) == "hydrostatic") EXPECT_GT(dev.pressure[0], 0.0);
  }
}

// The damage parameters of the comparisons: values each damage model takes
// as a plausible card (strains, stresses in Pa, exponents), so that damage
// grows along the paths.
inline void set_damage(std::vector<double>& record, int32_t model, int32_t failure) {
  record[mat_slot::kDamageModel] = model;
  record[mat_slot::kFailureMode] = failure;
  const double params[12] = {0.05, 0.4, -1.5, 0.01, 0.2, 2e7, 0.3, 1.0, 0.02, 0.5, 3e8, 0.1};
  for (int k = 0; k < 12; ++k) record[mat_slot::kDamageParameterFirst + k] = params[k];
}
