// The FLUID and BATTERY bodies launched as kernels on the host device give the
// CPU routines' results bit for bit: the fluid with viscosity, artificial
// shear and its cut-off, the battery through its tabulated hardening curve
// in the elastic and plastic branches and through a thermal runaway. The
// TOLVA and FUNCTION_HYPER bodies (CPU only in the solver) compile for the
// device and answer there as on the host with the same function hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/function_materials_kernels.h"
#include "materials/models/mat_battery.h"
#include "materials/models/mat_fluid.h"
#include "materials/models/mat_function.h"
#include "materials/models/mat_function_hyper.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

constexpr int kPoints = 2000;
constexpr double kDt = 3e-7, kVolume = 1.25e-7;

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  // Equal length is checked before the bytes are. A byte comparison also tells 0.0 from -0.0,
  // which matters here because scaling random numbers by a zero stress size yields both.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Record 1: the hardening curve.
const std::vector<int32_t> kIdat = {0, 1, 3, 1, 0, 0, 0, 0, 0, 0};
// Three pairs, abscissa first: the curve climbs from 300e6 at 0 through 400e6 at 0.02 to 500e6 at
// 1.0.
const std::vector<double> kVal = {0.0, 300e6, 0.02, 400e6, 1.0, 500e6};

// Point arrays shared by the FLUID, BATTERY and TOLVA tests. The fixed seed gives them the same
// strains and increments; only the history length and the stress level differ.
struct Points {
  std::vector<double> strain, deps, stress, hist;
  Points(int nsv, double stress_size) : hist(nsv * kPoints, 0.0) {
    std::mt19937_64 engine(23);
    std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
    strain.resize(6 * kPoints), deps.resize(6 * kPoints), stress.resize(6 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
      // One factor scales all six stress components of a point. With a stress size of 300e6 and a
      // factor of 0.5 no component exceeds 150e6, so points spread from nearly unloaded to highly
      // loaded instead of clustering at one level.
      const double size = u01(engine);
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = 0.01 * unit(engine);
        deps[6 * i + k] = 4e-4 * unit(engine);
        stress[6 * i + k] = stress_size * size * unit(engine);
      }
    }
  }
};

class FunctionMaterialsDevice : public HostDeviceTest {};

TEST_F(FunctionMaterialsDevice, FluidMatchesCpuBitForBit) {
  // The braces set every slot to zero, so whatever is not assigned below is zero and not
  // undefined.
  Record r{};
  r[mat_slot::kDensity] = 1000.0;
  r[mat_slot::kBulkModulus] = 2.2e9;
  r[fluid_slot::kViscosity] = 1e-3;
  // The cut-off is a negative pressure, that is, a tension of 1e7. The count at the end of the
  // test uses the same number with the opposite sign.
  r[fluid_slot::kPressureCutoff] = -1e7;
  r[fluid_slot::kArtificialShear] = 1e6;
  Points p(fluid_hist::kCount, 0.0);
  DeviceArray<double> d_strain(p.strain), d_deps(p.deps), d_stress(p.stress), d_hist(p.hist),
      d_rec(std::vector<double>(r.begin(), r.end()));
  const function_materials_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                                  d_hist.get()};
  // The CPU loop writes into p.stress and is handed the history in place. This is harmless to the
  // device run because its copies were made above.
  for (int i = 0; i < kPoints; ++i)
    mat_fluid_point(p.strain.data() + 6 * i, p.deps.data() + 6 * i, p.stress.data() + 6 * i,
                    p.hist.data() + fluid_hist::kCount * i, r.data(), kDt);
  function_materials_kernels::launch_mat_fluid(kPoints, a, d_rec.get(), kDt);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  int cut = 0;  // points in tension beyond the cut-off
  // Bulk modulus times volume strain is the tension before any cut-off. It passes 1e7 once the
  // strain sum exceeds about 0.00455: a sum of 0.005 gives 1.1e7 and counts.
  for (int i = 0; i < kPoints; ++i)
    cut += 2.2e9 * (p.strain[6 * i] + p.strain[6 * i + 1] + p.strain[6 * i + 2]) > 1e7 ? 1 : 0;
  EXPECT_GT(cut, kPoints / 10);
}

TEST_F(FunctionMaterialsDevice, BatteryMatchesCpuBitForBit) {
  Record r = elastic_constants(2500.0, 2e10, 0.3);
  // Curve numbers are kept as doubles like every other slot; 1.0 selects record 1 of kIdat.
  r[battery_slot::kHardeningCurve] = 1.0;
  r[battery_slot::kTriggerPlasticStrain] = 1e-4;
  r[battery_slot::kThermalEnergy] = 1e8;
  r[battery_slot::kGasEnergy] = 1e7;
  r[battery_slot::kGasMass] = 5.0;
  // The four steps of 3e-7 span 1.2e-6, slightly more than this release time, so the release is
  // followed over several steps and not just at its start.
  r[battery_slot::kReleaseTime] = 1e-6;
  r[mat_slot::kHeatCapacity] = 900.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kHeatExpansion] = 3e-5;
  r[mat_slot::kReferenceTemperature] = 293.0;
  // The stress size equals the first ordinate of the hardening curve, so points start both well
  // inside the yield surface and near or beyond it.
  Points p(battery_hist::kCount, 300e6);
  for (int i = 0; i < kPoints; ++i)
    init_mat_battery_point(r.data(), p.hist.data() + battery_hist::kCount * i);
  DeviceArray<double> d_strain(p.strain), d_deps(p.deps), d_stress(p.stress), d_hist(p.hist),
      d_rec(std::vector<double>(r.begin(), r.end())), d_val(kVal);
  DeviceArray<int32_t> d_idat(kIdat);
  const function_materials_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                                  d_hist.get()};
  // The CPU side reads the curve through this hook, which points straight into kIdat and kVal. The
  // kernel gets device copies of the same two arrays.
  const CpuCurves curves{kIdat.data(), kVal.data()};
  // Counting from 1 makes the first call see t = 3e-7 and not zero.
  for (int step = 1; step <= 4; ++step) {
    const double t = step * kDt;
    for (int i = 0; i < kPoints; ++i)
      mat_battery_point(p.strain.data() + 6 * i, p.deps.data() + 6 * i, p.stress.data() + 6 * i,
                        p.hist.data() + battery_hist::kCount * i, r.data(), kVolume, kDt, t,
                        curves);
    function_materials_kernels::launch_mat_battery(kPoints, a, d_rec.get(), d_idat.get(),
                                                   d_val.get(), kVolume, kDt, t);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  EXPECT_TRUE(same_bits(d_hist.read(), p.hist));
  // Between a tenth of the points and all but one must have yielded, and at least one must have
  // released gas. Otherwise the elastic, plastic or runaway branch could drop out of the
  // comparison unseen.
  int plastic = 0, releasing = 0;
  for (int i = 0; i < kPoints; ++i) {
    plastic += p.hist[battery_hist::kCount * i + battery_hist::kPlasticStrain] > 0.0;
    releasing += p.hist[battery_hist::kCount * i + battery_hist::kGasEnergy] > 0.0;
  }
  EXPECT_GT(plastic, kPoints / 10);
  EXPECT_LT(plastic, kPoints);
  EXPECT_GT(releasing, 0);
}

TEST_F(FunctionMaterialsDevice, TolvaBodyMatchesTheHostBitForBit) {
  Record r = elastic_constants(7850.0, 2e11, 0.3);
  r[function_slot::kExponent] = 2.0;
  // Function numbers are stored as doubles. The CPU call below gets TolvaFunctions as its function
  // hook, so new numbers here need matching functions there.
  r[function_slot::kFlowFunctionFirst] = 1.0;
  r[function_slot::kStateFunctionFirst] = 2.0;
  r[function_slot::kStateTypeFirst] = 2.0;
  r[function_slot::kYoungFunction] = 3.0;
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  Points p(function_hist::kCount, 0.0);
  std::vector<int32_t> counter(kPoints, 0);
  // The initialisation writes into each point's history, so it has to run before d_hist is built
  // from it.
  for (int i = 0; i < kPoints; ++i)
    init_mat_function_temperature(r.data(), p.hist.data() + function_hist::kCount * i);
  DeviceArray<double> d_strain(p.strain), d_deps(p.deps), d_stress(p.stress), d_hist(p.hist),
      d_rec(std::vector<double>(r.begin(), r.end())), d_val(kVal);
  DeviceArray<int32_t> d_idat(kIdat), d_counter(counter);
  function_materials_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                            d_hist.get()};
  // The counter pointer is not among the four the initialiser list fills, so it is set separately,
  // and the struct cannot be const as in the tests above.
  a.counter = d_counter.get();
  const TabulatedCurves curves{kIdat.data(), kVal.data()};
  for (int step = 1; step <= 3; ++step) {
    const double t = step * kDt;
    for (int i = 0; i < kPoints; ++i) {
      // A fresh variable for every call: nothing in it is carried to the next point or step, and
      // it is not compared.
      double bulk = 0.0;
      mat_function_point(p.strain.data() + 6 * i, p.deps.data() + 6 * i, p.stress.data() + 6 * i,
                         p.hist.data() + function_hist::kCount * i, r.data(), counter[i], bulk, kDt,
                         t, function_materials_kernels::TolvaFunctions{}, curves, NoDamage{});
    }
    function_materials_kernels::launch_mat_function(kPoints, a, d_rec.get(), d_idat.get(),
                                                    d_val.get(), kDt, t);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  EXPECT_TRUE(same_bits(d_hist.read(), p.hist));
  // The points start without stress, so the plastic strain counted here comes from the three
  // repeated increments alone.
  int plastic = 0;
  for (int i = 0; i < kPoints; ++i)
    plastic += p.hist[function_hist::kCount * i + function_hist::kPlasticStrain] > 0.0;
  EXPECT_GT(plastic, kPoints / 10);
}

TEST_F(FunctionMaterialsDevice, FunctionHyperBodyMatchesTheHostBitForBit) {
  Record r{};
  r[function_hyper_slot::kEnergyFunction] = 1.0;
  std::mt19937_64 engine(29);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  std::vector<double> fmat(9 * kPoints), stress(6 * kPoints, 0.0);
  // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix. Diagonal entries stay at or above 0.8
  // while the other two in a row sum to at most 0.4 in size, so the determinant is always
  // positive.
  for (int i = 0; i < kPoints; ++i)
    for (int k = 0; k < 9; ++k) fmat[9 * i + k] = (k % 4 == 0 ? 1.0 : 0.0) + 0.2 * unit(engine);
  DeviceArray<double> d_fmat(fmat), d_stress(stress),
      d_rec(std::vector<double>(r.begin(), r.end()));
  // The CPU body below takes only the matrix, the stress, the record and the energy hook. Strain,
  // increment and history are therefore null, and the matrix pointer is added on the next line.
  function_materials_kernels::PointArrays a{nullptr, nullptr, d_stress.get(), nullptr};
  a.fmat = d_fmat.get();
  for (int i = 0; i < kPoints; ++i)
    mat_function_hyper_point(fmat.data() + 9 * i, stress.data() + 6 * i, r.data(),
                             function_materials_kernels::MooneyEnergy{});
  function_materials_kernels::launch_mat_function_hyper(kPoints, a, d_rec.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
}

}  // namespace
