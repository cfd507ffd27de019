// The device material models through the registry on the host device
// against the CPU material stage (mat_main_2_) on the same linear
// hexahedra, held as the model database holds them: METAL (3, with a
// tabulated hardening curve), Johnson-Cook (2), Zerilli-Armstrong (41),
// HSS (50) and hot forming (56), every point straining plastically; the
// 2021 and MM concretes (60, 61) and the Bergstrom-Boyce rubbers (40, 63)
// on the same increments, the rubbers' deformation gradients near the
// identity; every record and point started as the model build starts them;
// and the Mie-Grueneisen state
// (the device state kernel with its two stiffness reductions against the
// CPU stage's state after the routine, element by element, viscosity on).
// A model the registry does not run yet is skipped.
//   material_device_bench                                   all, 1 thread and all cores
//   material_device_bench --benchmark_filter=Metal/100000   one model and size
// Arguments: elements, thread count (0: all cores). Each iteration runs both
// sides once, alternately; the counters are the fastest of each (least
// disturbed by other load): us per point and cycle of the CPU stage and of
// the device, and the ratio device / CPU. Both sides run the same point
// bodies; the device runs them with its own variant unless
// KESTROM_GPU_CPU_ARITHMETIC=1, so only with that set is the ratio the cost
// of the device's launch and layout alone (Zerilli-Armstrong's variant, for
// one, takes about 2.5 times the rate passes of the CPU rule). On a shared
// machine run with OMP_WAIT_POLICY=passive.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bench_threads.h"
#include "class_arrays.h"
#include "database.h"
#include "db_put.h"
#include "device/runtime.h"
#include "element_classes.h"
#include "expressions.h"
#include "globals.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_eos.h"
#include "gpu/material_model.h"
#include "material_layout.h"
#include "materials/element_update.h"
#include "materials/mat_jc.h"
#include "materials/material_dispatch.h"
#include "materials/material_record.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_za.h"
#include "materials_entry.h"
#include "model_records.h"

namespace {

constexpr int32_t kNip = 8;
constexpr double kDt = 1e-7;

using bench_records::Record;

// A steel's moduli, density and thermal words.
Record steel() {
  Record r{};
  const double e = 200e9, nu = 0.3;
  r[mat_slot::kDensity] = 7850.0;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulusCard] = r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  return r;
}

// The hardening curve of METAL and HSS (curve 1 of the model).
constexpr std::array<int32_t, 10> kCurveDirectory{0, 1, 4, 1, 0, 0, 0, 0, 0, 0};
constexpr std::array<double, 8> kCurvePoints{0.0, 300e6, 0.02, 400e6, 0.1, 450e6, 1.0, 500e6};
const TabulatedCurves kCurve{kCurveDirectory.data(), kCurvePoints.data()};

Record record_of(int32_t type) {
  Record r = steel();
  switch (type) {
    case 2:
      r[mat_slot::kJcA] = 350e6, r[mat_slot::kJcB] = 275e6, r[mat_slot::kJcN] = 0.36;
      r[mat_slot::kJcC] = 0.022, r[mat_slot::kJcM] = 1.0;
      r[mat_slot::kJcRoomTemperature] = 293.0, r[mat_slot::kJcMeltTemperature] = 1793.0;
      r[mat_slot::kJcReferenceRate] = 1.0, r[mat_slot::kJcHeatCapacity] = 477.0;
      r[mat_slot::kJcHeatFraction] = 0.9;
      break;
    case 3:
      r[metal_slot::kCurve] = 1;
      r[metal_slot::kReferenceRate] = 1.0;
      r[metal_slot::kMeltTemperature] = r[metal_slot::kDamageStart] = 1e20;
      r[metal_slot::kPlasticStrainLimit] = 1e20;
      break;
    case 41: {
      using namespace za_slot;
      const double v[] = {40e6, 0.2e6, 1e-4, 100e6, 0.5, 200e6, 800e6};
      for (int s = 0; s < 7; ++s) r[kSigmaG + s] = v[s];
      r[kAlpha0] = 0.003, r[kAlpha1] = 0.0001, r[kBeta0] = 0.004, r[kBeta1] = 0.0002;
      r[kReferenceRate] = 1.0;
      r[kAthermal] = 60e6;
      break;
    }
    case 50:
      r[hss_slot::kA] = 300e6, r[hss_slot::kB] = 500e6, r[hss_slot::kN] = 0.3;
      r[hss_slot::kSofteningRate] = 1.0, r[hss_slot::kSofteningThreshold] = 0.01;
      r[hss_slot::kSofteningC] = 10.0, r[hss_slot::kSofteningMax] = 0.2;
      r[hss_slot::kViscosity] = 1e3, r[hss_slot::kFilterTime] = 1e-6;
      break;
    case 56:
      return bench_records::hot_forming(bench_records::HotForming::kHotForming);
    case 60:
      return bench_records::concrete_2021();
    case 61:
      return bench_records::mm_concrete();
    case 40:
      return bench_records::bergstrom_boyce(true);
    case 63:
      return bench_records::bb(true);
  }
  return r;
}

// The curve record 1 of the type: the MM concrete's compaction curve, else
// the hardening curve.
TabulatedCurves curves_of(int32_t type) {
  if (type == 61)
    return {bench_records::kMmCompactionDirectory.data(),
            bench_records::kMmCompactionPoints.data()};
  return kCurve;
}

// ne elements of one part of the type, increments of 1e-3 (plastic from the
// first cycle on), stresses at 2 GPa.
void build(int32_t ne, int32_t type, const Record& r) {
  db_reset_();
  set_global_defaults_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1024, pool);
  set_history_layout_();
  ig(kLogFilesFlag) = 0;
  rg(kTimeStep) = rg(kPreviousTimeStep) = kDt;
  rg(kCurrentTime) = 1e-6;
  put(slot::ip_part_matid, std::vector<int32_t>{1});
  put(slot::ip_part_eosid, std::vector<int32_t>{0});
  put(slot::ip_part_i2u, std::vector<int32_t>{1});
  put(slot::ip_mat_type, std::vector<int32_t>{type});
  put(slot::ip_mat_parm, std::vector<double>(r.begin(), r.end()));
  put(slot::ip_eos_parm, std::vector<double>(50, 0.0));
  const TabulatedCurves curves = curves_of(type);
  put(slot::ip_lc_idat, std::vector<int32_t>(curves.idat, curves.idat + 10));
  put(slot::ip_lc_val, std::vector<double>(curves.val, curves.val + 8));
  ig(kCurveRecordCount) = 1;
  std::vector<double> rdata(1000, 0.0);
  rdata[90] = 100.0;
  put(slot::ip_part_rdata, rdata);
  const int32_t nsv = std::max(1, number_of_state_variables_[type - 1]);
  const ClassArrays& s = class_arrays(kHexl);
  std::vector<int32_t> lochis;
  for (int32_t e = 1; e <= ne; ++e) lochis.push_back(1 + (e - 1) * kNip * nsv);
  put(s.pid, std::vector<int32_t>(ne, 1));
  std::vector<int32_t> i2u(ne);
  for (int32_t e = 0; e < ne; ++e) i2u[e] = e + 1;
  put(s.i2u, i2u);
  put(s.lochis, lochis);
  put(s.fail, std::vector<int32_t>(ne, 0));
  const int64_t n6 = 6LL * kNip * ne;
  std::vector<double> increments(n6), stress(n6);
  for (int64_t k = 0; k < n6; ++k) {
    increments[k] = 1e-3 * static_cast<double>(k % 7 - 3) / 3.0;
    stress[k] = 2e9 * static_cast<double>(k % 5 - 2) / 2.0;
  }
  put(slot::ip_hexl_deps, increments);
  put(s.strain, std::vector<double>(n6, 0.0));
  put(s.stress, stress);
  // Deformation gradients near the identity (the rubbers read them).
  std::vector<double> gradient(9LL * kNip * ne);
  for (int64_t k = 0; k < 9LL * kNip * ne; ++k)
    gradient[k] = (k % 9 % 4 == 0 ? 1.0 : 0.0) + 0.05 * static_cast<double>(k % 11 - 5) / 5.0;
  put(s.fmat, gradient);
  put(s.rmat, std::vector<double>(9LL * kNip * ne, 0.0));
  put(s.umat, std::vector<double>(n6, 0.0));
  put(s.esize, std::vector<double>(ne, 1.0));
  put(s.volume, std::vector<double>(kNip * ne, 0.125));
  put(s.inivol, std::vector<double>(kNip * ne, 0.125));
  put(s.history, std::vector<double>(int64_t{kNip} * nsv * ne + 1, 0.0));
  put(s.stiffness, std::vector<double>(6LL * ne, 0.0));
  put(s.eint, std::vector<float>(kNip * ne, 0.0f));
  put(s.gpu_dmg, std::vector<float>(kNip * ne, 0.0f));
  put(s.field, std::vector<double>(kNip * ne, 0.0));
  put(slot::ip_solid_group, std::vector<int32_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ne + 1});
  ig(kSolidCountFirst + kHexl - 1) = ne;
  ig(kSolidGroupFirst + kHexl - 1) = 1;
  ig(kMaterialCount) = 1;
  // The start-up of the records and of every point, as the model build runs it
  // (the MM concrete's strength scatter draws from the seeded generator).
  int32_t seed = 1;
  set_random_generator_seed_(seed);
  init_mat_main_();
}

// A device copy of a host array, freed with the benchmark.
template <class T>
struct Device {
  T* p = nullptr;
  explicit Device(const T* host, int64_t n) {
    allocateDeviceArray(p, static_cast<uint64_t>(n), "bench", __LINE__);
    uploadArray(host, p, static_cast<uint64_t>(n), "bench", __LINE__);
  }
  explicit Device(int64_t n) {
    allocateDeviceArray(p, static_cast<uint64_t>(n), "bench", __LINE__);
  }
  ~Device() { __freeDevice(p, "bench", __LINE__); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
};

void report(benchmark::State& state, double points, double cpu, double device) {
  state.counters["points"] = points;
  state.counters["cpu_us"] = cpu * 1e6 / points;
  state.counters["device_us"] = device * 1e6 / points;
  state.counters["device_over_cpu"] = device / cpu;
}

// The CPU stage of the class against the model's run function on a device
// copy of the same arrays.
void model(benchmark::State& state, int32_t type) {
  if (material.checkSupportedMaterialModel(type) == 0) {
    state.SkipWithError("the registry does not run this type on the device yet");
    return;
  }
  const int32_t ne = static_cast<int32_t>(state.range(0));
  const Threads threads(state.range(1));
  build(ne, type, record_of(type));
  Record r;
  std::copy_n(db_view(slot::ip_mat_parm).data(), r.size(), r.begin());
  const int64_t np = int64_t{kNip} * ne;
  const ClassArrays& s = class_arrays(kHexl);
  const int32_t nsv = std::max(1, number_of_state_variables_[type - 1]);
  Device<double> stress(db_view(s.stress).data(), 6 * np), strain(db_view(s.strain).data(), 6 * np),
      deps(db_view(slot::ip_hexl_deps).data(), 6 * np), old(6 * np),
      volume(db_view(s.volume).data(), np), volume0(db_view(s.inivol).data(), np),
      history(db_view(s.history).data(), nsv * np), size(db_view(s.esize).data(), ne),
      stiffness(6LL * ne), scratch(6 * np), fmat(db_view(s.fmat).data(), 9 * np), umat(6 * np),
      temperature(np), curves(curves_of(type).val, 8);
  Device<int32_t> status(db_view(s.fail).data(), ne), failed(np),
      directory(curves_of(type).idat, 10);
  Device<float> eint(np), damage(np), plastic(np), regularized(ne);
  MatArray a;
  a.props = r.data();
  a.pointFailed = failed.p;
  a.elementStatus = status.p;
  a.curveIndex = directory.p;
  a.curveValues = curves.p;
  a.strainRate = a.eosRate = scratch.p;
  a.strain = strain.p;
  a.strainIncrement = deps.p;
  a.strainIncrementOld = old.p;
  a.stress = stress.p;
  a.volumeInitial = volume0.p;
  a.volume = volume.p;
  a.history = history.p;
  a.defGrad = fmat.p;
  a.strainTotal = umat.p;
  a.elementSize = size.p;
  a.elementStiffness = stiffness.p;
  a.shearStiffness = scratch.p + np;
  a.bulkStiffness = scratch.p + 2 * np;
  a.stiffnessSlot3 = scratch.p + 3 * np;
  a.stiffnessSlot2 = scratch.p + 4 * np;
  a.temperature = temperature.p;
  a.damageOut = damage.p;
  a.plasticStrainOut = plastic.p;
  a.regularizedStrain = regularized.p;
  a.pointEnergy = eint.p;
  a.energyAdds = scratch.p + 5 * np;
  MatParam p;
  p.ngp = kNip;
  p.numElements = static_cast<uint64_t>(ne);
  p.elementType = kHexl;
  p.numPoints = p.numPointsTotal = static_cast<uint64_t>(np);
  p.maxGridSize = 2147483647;
  p.dtPrev = p.dt = kDt;
  p.time = rg(kCurrentTime);
  p.temperatureOnDevice = true;
  p.incrementLimit = 100.0;
  p.stressRange = material_stress_range();
  const MaterialClassArgs args = material_class_args(kHexl);
  double cpu = 1e30, device = 1e30;
  for (auto _ : state) {
    cpu = std::min(cpu, seconds_of([&] { mat_main_2_(args); }));
    device = std::min(device, seconds_of([&] {
                        material.runMaterialModel(type, a, p, nullptr);
                        cudaDeviceSynchronize();
                      }));
    benchmark::ClobberMemory();
  }
  report(state, static_cast<double>(np), cpu, device);
}

void BM_Metal(benchmark::State& state) {
  model(state, 3);
}
void BM_JohnsonCook(benchmark::State& state) {
  model(state, 2);
}
void BM_ZerilliArmstrong(benchmark::State& state) {
  model(state, 41);
}
void BM_Hss(benchmark::State& state) {
  model(state, 50);
}
void BM_HotForming(benchmark::State& state) {
  model(state, 56);
}
void BM_BergstromBoyce(benchmark::State& state) {
  model(state, 40);
}
void BM_BergstromBoyceClassic(benchmark::State& state) {
  model(state, 63);
}
void BM_Concrete2021(benchmark::State& state) {
  model(state, 60);
}
void BM_MmConcrete(benchmark::State& state) {
  model(state, 61);
}

// The state of copper points in compression with the viscosity on: the CPU
// stage's, element by element after the routine (the pressure into the
// mean stress, the element's largest stiffness values kept), against the
// device state kernel and its two per-element reductions.
void BM_State(benchmark::State& state) {
  const int32_t ne = static_cast<int32_t>(state.range(0));
  const Threads threads(state.range(1));
  const int64_t np = int64_t{kNip} * ne;
  Record r{};
  r[mat_slot::kDensity] = 8930.0;
  r[mat_slot::kYoungsModulus] = 120e9;
  r[mat_slot::kShearModulusCard] = 46e9;
  r[mat_slot::kBulkModulus] = 8930.0 * 3940.0 * 3940.0;
  const std::array<double, 4> eos{1.49, 2.02, 0.0, 0.0};
  std::vector<double> stress(6 * np), deps(6 * np), volume(np), volume0(np, 1e-6), size(ne, 0.01),
      stiffness(6LL * ne, 0.0), pressure(2 * np, 0.0), rate(np);
  for (int64_t q = 0; q < np; ++q) {
    volume[q] = 1e-6 * (0.9 + 0.05 * static_cast<double>(q % 3) / 2.0);
    for (int k = 0; k < 6; ++k) {
      stress[6 * q + k] = 1e8 * static_cast<double>((q + k) % 5 - 2);
      deps[6 * q + k] = k < 3 ? -1e-5 : 1e-6;
    }
    rate[q] = -3e-5;
    pressure[np + q] = 1e-3 * static_cast<double>(q % 11);
  }
  std::vector<int32_t> status(ne, 0);
  GroupArrays g{stress.data(),   nullptr, deps.data(),   volume.data(), nullptr,          nullptr,
                volume0.data(),  nullptr, status.data(), size.data(),   stiffness.data(), nullptr,
                pressure.data(), np,      nullptr,       nullptr};
  ElementUpdateContext c;
  c.dt = kDt;
  c.time = 1e-6;
  c.row = material_routine_row(3);
  c.record = r.data();
  c.eos_record = eos.data();
  c.nip = kNip;
  c.element_class = kHexl;
  Device<double> drate(rate.data(), np), dvolume(volume.data(), np), dvolume0(volume0.data(), np),
      dsize(size.data(), ne), dpressure(pressure.data(), 2 * np), dbulk(np), dxi(np),
      dstiffness(6LL * ne);
  Device<int32_t> dstatus(status.data(), ne);
  const GruneisenParams params{r[0], 46e9, r[mat_slot::kBulkModulus], eos[0], eos[1], eos[2], kDt,
                               1e-6, 0.0};
  double cpu = 1e30, device = 1e30;
  for (auto _ : state) {
    cpu = std::min(cpu, seconds_of([&] {
#pragma omp parallel for schedule(static)
                     for (int32_t e = 0; e < ne; ++e) {
                       double acc[4] = {};
                       element_eos_(c, group_element(g, e, kNip, 0), acc);
                     }
                   }));
    device = std::min(device, seconds_of([&] {
                        kernelEOSGruneisen(dstatus.p, drate.p, dvolume.p, dvolume0.p, dsize.p,
                                           dpressure.p, dbulk.p, dxi.p, dstiffness.p, params, np,
                                           kNip, np, kHexl, nullptr);
                        cudaDeviceSynchronize();
                      }));
    benchmark::ClobberMemory();
  }
  report(state, static_cast<double>(np), cpu, device);
}

}  // namespace

#define MATERIAL_DEVICE_BENCH(name)            \
  BENCHMARK(name)                              \
      ->ArgsProduct({{10000, 100000}, {1, 0}}) \
      ->Unit(benchmark::kMillisecond)          \
      ->UseRealTime()                          \
      ->MinTime(1.0)
MATERIAL_DEVICE_BENCH(BM_Metal);
MATERIAL_DEVICE_BENCH(BM_JohnsonCook);
MATERIAL_DEVICE_BENCH(BM_ZerilliArmstrong);
MATERIAL_DEVICE_BENCH(BM_Hss);
MATERIAL_DEVICE_BENCH(BM_HotForming);
MATERIAL_DEVICE_BENCH(BM_BergstromBoyce);
MATERIAL_DEVICE_BENCH(BM_BergstromBoyceClassic);
MATERIAL_DEVICE_BENCH(BM_Concrete2021);
MATERIAL_DEVICE_BENCH(BM_MmConcrete);
MATERIAL_DEVICE_BENCH(BM_State);
BENCHMARK_MAIN();
