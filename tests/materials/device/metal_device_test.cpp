// The METAL and Mie-Grueneisen bodies launched as kernels on the host device
// give the CPU routines' results bit for bit (tabulated curves), on points in
// every branch: elastic and plastic, von Mises, Tresca and kinematic, with
// rate hardening, thermal softening and expansion; the equation of state in
// compression and tension with its viscous pressure.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/metal_kernels.h"
#include "materials/models/eos_gruneisen.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

// Has to stay a multiple of 8, because the equation-of-state test splits the points into elements
// of eight: 2000 points make 250 elements.
constexpr int kPoints = 2000;
// Passed as an argument on both paths here; no global time step is set.
constexpr double kDt = 3e-7;

// An exact comparison of bytes after the size check; no tolerance is allowed, so even a change in
// the last digit or in the sign of a zero fails.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Record 1 the hardening curve, record 2 a heat expansion curve.
const std::vector<int32_t> kIdat = {0, 1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 5, 6, 1, 0, 0, 0, 0, 0, 0};
// Argument and value pairs, one curve after the other. The second and third integers of each
// ten-integer record in kIdat give its first and last pair, counted from 1: pairs 1 to 4 are the
// hardening curve from 300e6 to 500e6, pairs 5 and 6 the expansion curve. Adding a pair means
// adjusting these ranges.
const std::vector<double> kVal = {0.0, 300e6, 0.02, 400e6, 0.1,    450e6,
                                  1.0, 500e6, 0.0,  0.0,   2000.0, 0.03};

// One surface variant. The test copies xi, tresca and c into the kinematic, Tresca and rate
// exponent slots. expansion_curve is a record number in kIdat counted from 1, so 2 picks the
// expansion curve, and cases without one pass 0.
struct MetalDeviceCase {
  double xi, tresca, c;
  int32_t expansion_curve;
};

class MetalDevice : public HostDeviceTest, public ::testing::WithParamInterface<MetalDeviceCase> {};

// Runs in two phases, each with its own comparison: the start-up from zero stress, then three
// updates from random stresses. The seed is fixed, so every case starts from the same random
// points and differs only in its record.
TEST_P(MetalDevice, MatchesCpuBitForBit) {
  const MetalDeviceCase c = GetParam();
  Record r = elastic_constants(7850.0, 200e9, 0.3);
  r[metal_slot::kCurve] = 1;
  r[metal_slot::kKinematic] = c.xi;
  r[metal_slot::kTresca] = c.tresca;
  r[metal_slot::kRateExponent] = c.c;
  r[metal_slot::kReferenceRate] = 1.0;
  r[metal_slot::kSofteningExponent] = 1.0;
  r[metal_slot::kSofteningStart] = 293.0;
  r[metal_slot::kMeltTemperature] = 1800.0;
  r[metal_slot::kSofteningLimit] = 0.1;
  r[metal_slot::kDamageStart] = 1e20;
  // Plastic strains are drawn from 0 to 0.6, so about one point in six starts above this limit of
  // 0.5.
  r[metal_slot::kPlasticStrainLimit] = 0.5;
  r[metal_slot::kExpansionCurve] = c.expansion_curve;
  r[mat_slot::kHeatExpansion] = 3e-5;
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  constexpr int nsv = metal_hist::kCount;
  std::mt19937_64 engine(11);
  std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints),
      hist(nsv * kPoints, 0.0), volume(kPoints);
  std::vector<int32_t> counter(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 6; ++k) {
      strain[6 * i + k] = 0.01 * unit(engine);
      deps[6 * i + k] = 4e-4 * unit(engine);
    }
    double* h = hist.data() + nsv * i;
    h[metal_hist::kTemperature] = 293.0 + 1000.0 * u01(engine);
    h[metal_hist::kPlasticStrain] = 0.6 * u01(engine);
    volume[i] = 1e-9;
  }
  const CpuCurves curves(kIdat.data(), kVal.data());
  // Start-up on the CPU and on the device, then stresses inside and outside
  // the surface.
  std::vector<double> dev_stress = stress, dev_hist = hist;
  for (int i = 0; i < kPoints; ++i)
    init_mat_metal_point(r.data(), stress.data() + 6 * i, hist.data() + nsv * i, nullptr, 0,
                         curves);
  // Uploads the copies made before the CPU start-up loop. stress itself has already been through
  // that loop, so uploading it would hide a difference in the start-up.
  DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(dev_stress), d_hist(dev_hist),
      d_rec(std::vector<double>(r.begin(), r.end())), d_val(kVal), d_volume(volume);
  DeviceArray<int32_t> d_idat(kIdat), d_counter(counter);
  metal_kernels::launch_init_mat_metal(kPoints, d_rec.get(), d_stress.get(), d_hist.get(),
                                       d_idat.get(), d_val.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));

  // The start-up saw zero stress; now each component is drawn within 600 MPa either way, against a
  // hardening curve that starts at 300 MPa. The history from the start-up is kept.
  for (int i = 0; i < 6 * kPoints; ++i) stress[i] = 600e6 * unit(engine);
  // Both phases are kept apart: the device restarts from the CPU's history, so a start-up mismatch
  // does not carry over into the update results. The upload must come after the new stresses and
  // before the first step changes them.
  DeviceArray<double> d_stress2(stress), d_hist2(hist);
  const std::vector<double> hist0 = hist;
  // Strain and increments are the same in each step, while stress and history carry on from the
  // step before. A difference in an early step can thus still show in the single comparison after
  // the third.
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_metal_point(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i, counter[i],
                      hist.data() + nsv * i, r.data(), volume[i], nullptr, 0, kDt, curves,
                      NoDamage{});
    metal_kernels::launch_mat_metal(kPoints, d_strain.get(), d_deps.get(), d_stress2.get(),
                                    d_counter.get(), d_hist2.get(), d_rec.get(), d_volume.get(),
                                    d_idat.get(), d_val.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress2.read(), stress));
  EXPECT_TRUE(same_bits(d_hist2.read(), hist));
  // Both branches were exercised.
  int plastic = 0;
  // Counts points whose plastic strain grew over the three steps together, measured from the
  // history before the first one.
  for (int i = 0; i < kPoints; ++i)
    plastic +=
        hist[nsv * i + metal_hist::kPlasticStrain] > hist0[nsv * i + metal_hist::kPlasticStrain];
  EXPECT_GT(plastic, kPoints / 10);
  EXPECT_LT(plastic, kPoints);
}
// The cases cover the plain surface, rate hardening with the expansion curve, half kinematic
// hardening, Tresca with exponent 6 and the expansion curve, Tresca with rate hardening, and full
// kinematic hardening with Tresca.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, MetalDevice,
    ::testing::Values(MetalDeviceCase{0.0, 0.0, 0.0, 0}, MetalDeviceCase{0.0, 0.0, 0.02, 2},
                      MetalDeviceCase{0.5, 0.0, 0.0, 0}, MetalDeviceCase{0.0, 6.0, 0.0, 2},
                      MetalDeviceCase{0.0, 1.0, 0.05, 0}, MetalDeviceCase{1.0, 4.0, 0.0, 0}));

class EosDevice : public HostDeviceTest {};

TEST_F(EosDevice, MatchesCpuBitForBit) {
  constexpr int elements = kPoints / 8;
  Record r = elastic_constants(8930.0, 1.33e11, 0.34);
  // Pcut -1 GPa: the expanded points are held there on both paths.
  const std::vector<double> eos = {1.49, 2.0, 0.0, -1e9};
  std::mt19937_64 engine(13);
  // The volume ratio is uniform between 0.6 and 1.2, so about two thirds of the points are
  // compressed and one third expanded.
  std::uniform_real_distribution<> unit(-1.0, 1.0), ratio(0.6, 1.2);
  // Stress, increments, volumes, energy and pressure are held per point, but bulk, xi and size per
  // element.
  std::vector<double> stress(6 * kPoints), deps(6 * kPoints), volume(kPoints), volume0(kPoints),
      energy(kPoints), pressure(kPoints, 0.0), bulk(elements), xi(elements), size(elements);
  for (int i = 0; i < 6 * kPoints; ++i)
    stress[i] = 1e9 * unit(engine), deps[i] = 1e-3 * unit(engine);
  for (int i = 0; i < kPoints; ++i) {
    volume0[i] = 1e-9;
    volume[i] = 1e-9 * ratio(engine);
    energy[i] = 1e-3 * unit(engine);
  }
  // Elements 0, 4, 8 and so on start with size zero, the others with 1e-3, so both kinds of start
  // value go through the routine.
  for (int e = 0; e < elements; ++e) size[e] = e % 4 == 0 ? 0.0 : 1e-3;
  // Uploaded before the CPU loop, which changes stress and pressure in place.
  DeviceArray<double> d_stress(stress), d_deps(deps), d_volume(volume), d_volume0(volume0),
      d_eos(eos), d_rec(std::vector<double>(r.begin(), r.end())), d_pressure(pressure),
      d_energy(energy), d_bulk(bulk), d_xi(xi), d_size(size);
  for (int e = 0; e < elements; ++e) {
    // Cleared once per element, not per point: the eight points that follow work on the same two
    // values, one after the other, and their order can affect the last bits.
    bulk[e] = xi[e] = 0.0;
    for (int p = 0; p < 8; ++p) {
      // Point p of element e sits at 8 * e + p: point 3 of element 2 is number 19, and its stress
      // starts at entry 114.
      const int k = 8 * e + p;
      eos_gruneisen_point(stress.data() + 6 * k, deps.data() + 6 * k, volume[k], volume0[k],
                          eos.data(), r.data(), pressure[k], energy[k], bulk[e], xi[e], size[e],
                          eos_pressure_cutoff(eos.data(), kNoPressureCutoff), kDt, true);
    }
  }
  metal_kernels::launch_eos_gruneisen(elements, d_stress.get(), d_deps.get(), d_volume.get(),
                                      d_volume0.get(), d_eos.get(), d_rec.get(), d_pressure.get(),
                                      d_energy.get(), d_bulk.get(), d_xi.get(), d_size.get(), kDt);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_pressure.read(), pressure));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  EXPECT_TRUE(same_bits(d_xi.read(), xi));
  EXPECT_TRUE(same_bits(d_size.read(), size));
}

}  // namespace
