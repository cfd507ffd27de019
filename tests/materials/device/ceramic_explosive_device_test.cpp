// The JH ceramic, ceramic, initiation explosive and Lee-Tarver bodies
// launched as kernels on the host device give the CPU routines' results bit
// for bit, on points in every branch: elastic, yielding, damaged and failed
// ceramics with bulking and spall (the CPU side through the damage driver),
// burning and quiet explosive points, and Lee-Tarver points unreacted,
// igniting, in equilibrium and fully reacted.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "globals.h"
#include "materials/material_test_support.h"
#include "materials/damage/damage.h"
#include "materials/kernels/ceramic_explosive_kernels.h"
#include "materials/models/mat_ceramic.h"
#include "materials/models/mat_jhc.h"
#include "materials/models/mat_lee_tarver.h"
#include "materials/models/mat_undetonated_explosive.h"

namespace {

// Every array in the tests is sized by this count, and the checks at their ends use fractions of
// it: kPoints / 10 is 200 points, kPoints / 4 is 500.
constexpr int kPoints = 2000;
constexpr double kDt = 1e-8;

// Compares the stored bytes rather than the values, so 0.0 and -0.0 count as different and two
// NaNs with the same bits as equal. The size test comes first and keeps memcmp from reading past
// the shorter vector.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Takes a snapshot of the record for upload, so it has to be called after all slots, including
// those an init routine derives, have been filled.
std::vector<double> as_vector(const Record& r) {
  return std::vector<double>(r.begin(), r.end());
}

// Random strains and increments of the given sizes, compressive on average
// by `squeeze`.
struct Points {
  // Six components per point, point i starting at index 6 * i; the first three are the normal
  // components and the last three the shears.
  std::vector<double> strain, deps;
  // The engine is taken by reference, so these draws advance the caller's sequence. Changing their
  // number or order changes every random start value drawn afterwards.
  Points(std::mt19937_64& engine, double size, double step, double squeeze)
      : strain(6 * kPoints), deps(6 * kPoints) {
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int i = 0; i < kPoints; ++i)
      for (int k = 0; k < 6; ++k) {
        // Only normal components are shifted. With size 0.02 and squeeze 0.01 they lie between
        // -0.03 and 0.01, while the shears lie between -0.02 and 0.02.
        strain[6 * i + k] = size * unit(engine) - (k < 3 ? squeeze : 0.0);
        // The increments have their own fixed bias of a tenth of the step: for step 2e-3 the
        // normal ones run from -2.2e-3 to 1.8e-3.
        deps[6 * i + k] = step * unit(engine) - (k < 3 ? 0.1 * step : 0.0);
      }
  }
};

class CeramicExplosiveDevice : public HostDeviceTest {};

TEST_F(CeramicExplosiveDevice, JhCeramicMatchesCpuBitForBit) {
  using namespace jhc_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 90e9;
  r[kA] = 0.93, r[kB] = 0.31, r[kC] = 0.01, r[kM] = 0.6, r[kN] = 0.6, r[kReferenceRate] = 1.0;
  r[kTensilePressure] = 0.2e9, r[kHelPressure] = 2.8e9, r[kHelStrength] = 6e9, r[kBeta] = 1.0;
  r[kD1] = 0.005, r[kD2] = 1.0, r[kK1] = 130e9, r[kK2] = 100e9, r[kK3] = 500e9;
  r[kErode] = 1.0, r[kFilterRate] = 1e7;
  std::mt19937_64 engine(20);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.02, 2e-3, 0.01);
  std::vector<double> stress(6 * kPoints, 0.0), hist(jhc_hist::kCount * kPoints, 0.0),
      volume(kPoints), volume0(kPoints, 1e-9), bulk(kPoints, 0.0);
  std::vector<int32_t> fail(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    double* h = hist.data() + jhc_hist::kCount * i;
    h[jhc_hist::kVolumeRatio] = 1.0;
    // Every fourth point, 500 in all, starts undamaged; the others start anywhere from 0 up to 1,
    // which spreads the points over the intact and damaged branches.
    h[jhc_hist::kDamage] = i % 4 == 0 ? 0.0 : u01(engine);
    h[jhc_hist::kBulkingPressure] = 0.1e9 * u01(engine);
    h[jhc_hist::kFilteredStress] = 3e9 * u01(engine);
    // Gives volume / volume0 between 0.944 and 1.024, so about 70 percent of the points are
    // compressed and the rest expanded.
    volume[i] = 1e-9 * (1.0 + 0.08 * (u01(engine) - 0.7));
  }
  // The device copies must be made before the loop, because the CPU routine updates stress, hist,
  // bulk and fail in place and both sides have to start from the same state.
  DeviceArray<double> d_deps(pts.deps), d_stress(stress), d_hist(hist), d_v(volume), d_v0(volume0),
      d_bulk(bulk), d_rec(as_vector(r));
  DeviceArray<int32_t> d_fail(fail);
  // Each side feeds its own results into its next step, and the two are compared only after the
  // third.
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_jhc_point(pts.deps.data() + 6 * i, stress.data() + 6 * i, fail[i],
                    hist.data() + jhc_hist::kCount * i, r.data(), volume[i], volume0[i], bulk[i],
                    kDt);
    ceramic_explosive_kernels::launch_mat_jhc(kPoints, d_deps.get(), d_stress.get(), d_fail.get(),
                                              d_hist.get(), d_rec.get(), d_v.get(), d_v0.get(),
                                              d_bulk.get(), kDt);
  }
  // Waits for the launched kernels and reports any error they raised. As an ASSERT it ends the
  // test before results of a failed launch are compared.
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  EXPECT_TRUE(same_bits(d_fail.read(), fail));
  // Equal bits would say little if all points took the same branch, so these counts require both
  // failed and unfailed points and plastic strain in more than 200 of them.
  int failed = 0, plastic = 0;
  for (int i = 0; i < kPoints; ++i) {
    failed += fail[i];
    plastic += hist[jhc_hist::kCount * i + jhc_hist::kPlasticStrain] > 0.0;
  }
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kPoints);
  EXPECT_GT(plastic, kPoints / 10);
}

TEST_F(CeramicExplosiveDevice, CeramicWithSpallMatchesCpuBitForBit) {
  using namespace ceramic_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 90e9;
  r[kA0] = 2e9, r[kB0] = 1.0, r[kAf] = 0.2e9, r[kBf] = 0.5, r[kFailureStrain] = 0.01;
  r[kSpallStrength] = 0.3e9, r[kK1] = 130e9, r[kK2] = 100e9, r[kK3] = 500e9;
  r[18] = 1e20, r[kIntactCap] = 6e9, r[kFailedCap] = 3e9, r[kFailureType] = 1.0;
  r[mat_slot::kDamageModel] = 8, r[mat_slot::kFailureMode] = 1;
  r[81] = 2e9, r[82] = 1e20, r[83] = 1e-7, r[84] = 2.0;
  // Runs after the input slots are set and before as_vector copies the record, so both sides work
  // with the same constants.
  init_mat_ceramic_cmat_(r.data());
  // The kernel receives kDt as an argument, whereas mat_ceramic_point has no time step parameter;
  // the two values must agree for the results to match.
  rg(kTimeStep) = kDt;  // the CPU damage step reads the global time step
  std::mt19937_64 engine(31);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.02, 3e-3, 0.0);
  std::vector<double> stress(6 * kPoints, 0.0), hist(ceramic_hist::kCount * kPoints, 0.0),
      bulk(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    double* h = hist.data() + ceramic_hist::kCount * i;
    // Every fifth point starts fully damaged, the others below 0.5.
    h[ceramic_hist::kDamage] = i % 5 == 0 ? 1.0 : 0.5 * u01(engine);
    // Keeps plastic strain consistent with damage through the failure strain of 0.01 set above:
    // damage 0.3 goes with 0.003, damage 1 with 0.01.
    h[ceramic_hist::kPlasticStrain] = 0.01 * h[ceramic_hist::kDamage];
    h[ceramic_hist::kBulkingStrain] = 0.12 * u01(engine);
    // Starts below 0.5 at every point, so a value above 0.5 in the count at the end can only come
    // from the updates.
    h[ceramic_hist::kSpall] = 0.5 * u01(engine);
  }
  DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_stress(stress), d_hist(hist),
      d_bulk(bulk), d_rec(as_vector(r));
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_ceramic_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i, stress.data() + 6 * i,
                        hist.data() + ceramic_hist::kCount * i, r.data(), bulk[i], CpuDamage{});
    ceramic_explosive_kernels::launch_mat_ceramic(kPoints, d_strain.get(), d_deps.get(),
                                                  d_stress.get(), d_hist.get(), d_rec.get(),
                                                  d_bulk.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  int spalled = 0, bulking_stopped = 0;
  for (int i = 0; i < kPoints; ++i) {
    spalled += hist[ceramic_hist::kCount * i + ceramic_hist::kSpall] > 0.5;
    // About a sixth of the points already start at or above 0.1, since the start values reach up
    // to 0.12.
    bulking_stopped += hist[ceramic_hist::kCount * i + ceramic_hist::kBulkingStrain] >= 0.1;
  }
  EXPECT_GT(spalled, 0);
  EXPECT_GT(bulking_stopped, 0);
}

TEST_F(CeramicExplosiveDevice, InitiationExplosiveMatchesCpuBitForBit) {
  using namespace explosive_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 3.5e9, r[mat_slot::kBulkModulus] = 10e9;
  r[kYieldStress] = 0.1e9, r[kHardening] = 0.3e9, r[kExponent] = 0.5;
  r[kBurnPressure] = 0.2e9, r[kBurnTime] = 1e-7, r[kBurnExponent] = 1.5;
  std::mt19937_64 engine(68);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.02, 1e-3, 0.0);
  std::vector<double> stress(6 * kPoints, 0.0), hist(explosive_hist::kCount * kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    hist[explosive_hist::kCount * i + explosive_hist::kBurnFraction] = u01(engine);
    // Three separate draws give a deviatoric part as well as a pressure. The pressure lies between
    // 0 and 0.4e9, on both sides of the burn pressure 0.2e9: draws of 0.25, 0.5 and 0.75 give
    // exactly 0.2e9.
    for (int k = 0; k < 3; ++k) stress[6 * i + k] = -0.4e9 * u01(engine);
  }
  DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_stress(stress), d_hist(hist),
      d_rec(as_vector(r));
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_undetonated_explosive_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i,
                                      stress.data() + 6 * i,
                                      hist.data() + explosive_hist::kCount * i, r.data(), kDt);
    ceramic_explosive_kernels::launch_mat_undetonated_explosive(
        kPoints, d_strain.get(), d_deps.get(), d_stress.get(), d_hist.get(), d_rec.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  int burning = 0, out = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double f = hist[explosive_hist::kCount * i + explosive_hist::kBurnFraction];
    // The start fractions are below 1, so a point found at exactly 1.0 got there during the steps.
    burning += f == 1.0;
    out += f == 0.0;
  }
  EXPECT_GT(burning, 0);
  EXPECT_GT(out, 0);
}

TEST_F(CeramicExplosiveDevice, LeeTarverMatchesCpuBitForBit) {
  using namespace lee_tarver_slot;
  const double unreacted[5] = {7.781e13, -5.031e9, 11.3, 1.13, 0.8938};
  const double products[5] = {6.5467e11, 7.1236e9, 4.45, 1.2, 0.35};
  Record r{};
  r[mat_slot::kDensity] = 1903.0, r[mat_slot::kShearModulus] = 3.54e9;
  r[kA] = 0.2e9, r[kB] = 0.1e9, r[kN] = 0.5;
  // Each set of five coefficients occupies consecutive slots, in the order of the arrays above.
  for (int j = 0; j < 5; ++j) r[kUnreacted + j] = unreacted[j], r[kProducts + j] = products[j];
  r[kReleasedEnergy] = 6.9e9, r[kIgnitionMu] = 0.02, r[kExpB] = 0.667, r[kExpC] = 0.667;
  r[kExpD] = 0.333, r[kExpE] = 0.667, r[kExpG] = 0.333, r[kIgnitionRate] = 4.4e7, r[kExpX] = 4.0;
  r[kExpY] = 2.0, r[kExpZ] = 2.0, r[kF1] = 0.3, r[kF2] = 0.9, r[kF3] = 0.5;
  r[kG1] = 8.5e-14, r[kG2] = 1e-15;
  init_mat_lee_tarver_cmat_(r.data());
  std::mt19937_64 engine(46);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  // Size 0 makes the strains zero; this body is driven by the increments alone.
  Points pts(engine, 0.0, 2e-3, 0.0);
  std::vector<double> stress(6 * kPoints, 0.0), hist(lee_tarver_hist::kCount * kPoints, 0.0),
      bulk(kPoints, 0.0);
  // Two counters per point: notes only supplies the zeros the device counter starts from, while
  // cpu_notes is raised by the callback of the CPU routine.
  std::vector<int32_t> notes(kPoints, 0), cpu_notes(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    double* h = hist.data() + lee_tarver_hist::kCount * i;
    // Comes before the assignments below so that the chosen state has the last word on the slots
    // it sets.
    init_mat_lee_tarver_point(r.data(), h, 1e-9, 1e-9, 1.25);
    const int kind = i % 4;  // unreacted, igniting, mixed, fully reacted
    const double f = kind == 0 ? 0.0 : kind == 1 ? 0.0005 : kind == 2 ? u01(engine) : 1.0;
    const double v_u = 0.7 + 0.3 * u01(engine), v_r = 0.8 + 1.5 * u01(engine);
    h[lee_tarver_hist::kReacted] = f;
    h[lee_tarver_hist::kIgnited] = kind == 0 ? 0.0 : 1.0;
    h[lee_tarver_hist::kVolumeUnreacted] = v_u;
    h[lee_tarver_hist::kVolumeProducts] = v_r;
    // The energies are weighted by the unreacted and reacted shares, so a phase that is absent
    // holds none: f = 1 gives zero here, f = 0 gives zero for the products. With f = 0.5 and v_r =
    // 2 the products hold 6.9e9.
    h[lee_tarver_hist::kEnergyUnreacted] = (1.0 - f) * v_u * 1e9 * u01(engine);
    h[lee_tarver_hist::kEnergyProducts] = f * v_r * 6.9e9;
  }
  DeviceArray<double> d_deps(pts.deps), d_stress(stress), d_hist(hist), d_bulk(bulk),
      d_rec(as_vector(r));
  DeviceArray<int32_t> d_notes(notes);
  // The flag step == 0 is true in the first step only and must be passed alike to both sides.
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_lee_tarver_point(pts.deps.data() + 6 * i, stress.data() + 6 * i,
                           hist.data() + lee_tarver_hist::kCount * i, r.data(), bulk[i], kDt,
                           step == 0, [&](const LeeTarverIteration&) { ++cpu_notes[i]; });
    ceramic_explosive_kernels::launch_mat_lee_tarver(kPoints, d_deps.get(), d_stress.get(),
                                                     d_hist.get(), d_rec.get(), d_bulk.get(), kDt,
                                                     step == 0, d_notes.get());
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  // Requires the same number of callback calls at each point, not just the same final state.
  EXPECT_TRUE(same_bits(d_notes.read(), cpu_notes));
  int reacted = 0, growing = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double f = hist[lee_tarver_hist::kCount * i + lee_tarver_hist::kReacted];
    reacted += f == 1.0;
    // The igniting and mixed kinds put 1000 points strictly between 0 and 1 at the start; more
    // than 500 must be there after three steps.
    growing += f > 0.0 && f < 1.0;
  }
  EXPECT_GT(reacted, 0);
  EXPECT_GT(growing, kPoints / 4);
}

}  // namespace
