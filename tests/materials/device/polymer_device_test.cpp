// The BB, BERGSTROM_BOYCE (both forms of the second network) and
// TISSUE_DISPERSED bodies launched as kernels on the host device give the CPU
// routines' results bit for bit, on random points over several steps:
// flowing and elastic network B, softening, both failure criteria, the flow
// stress curve, the smoothed dashpot, both fibre laws and both time-step
// options.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/polymer_kernels.h"
#include "materials/models/mat_bb.h"
#include "materials/models/mat_bergstrom_boyce.h"
#include "materials/models/mat_tissue_dispersed.h"

namespace {

// All three tests use the same number of points, which fixes the size of the arrays in Points.
constexpr int kPoints = 2000;
constexpr double kDt = 1e-5;

// Equality of raw bytes, used for double and int32_t vectors alike; vectors of different length
// are unequal without looking at their contents.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Curve 1: flow stress against viscous strain.
const std::vector<int32_t> kIdat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0};
const std::vector<double> kVal = {0.0, 1.0, 1.0e5, 3.0e5};

// Random points: gradients, their stretch tensors, strains, increments.
struct Points {
  // Nine values per point in fmat, six in the others. The same engine state and size give the same
  // points, and the caller's engine moves on with each draw.
  std::vector<double> strain, deps, fmat, umat;
  Points(std::mt19937_64& engine, double size)
      : strain(6 * kPoints), deps(6 * kPoints), fmat(9 * kPoints), umat(6 * kPoints) {
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int i = 0; i < kPoints; ++i) {
      double* f = fmat.data() + 9 * i;
      // k % 4 == 0 picks entries 0, 4 and 8, the diagonal, so f is the identity plus noise. With
      // size 0.3 the diagonal is at least 0.7 and the two others in a row add up to at most 0.6,
      // so f is diagonally dominant with a positive determinant. A size of 1/3 or more loses that
      // guarantee.
      for (int k = 0; k < 9; ++k) f[k] = (k % 4 == 0 ? 1.0 : 0.0) + size * unit(engine);
      // Only the stretch tensor is kept, in umat; the rotation and the inverse stretch are scratch
      // space.
      double r[9], u_inv[6];
      polar_decomposition_(f, r, umat.data() + 6 * i, u_inv);
      for (int k = 0; k < 6; ++k) {
        // Strains and increments are drawn on their own and do not follow from f. That is enough
        // here, because the two paths are compared with each other and not with a physical
        // solution.
        strain[6 * i + k] = 0.5 * size * unit(engine);
        deps[6 * i + k] = 2e-3 * unit(engine);
      }
    }
  }
};

class PolymerDevice : public HostDeviceTest {};

TEST_F(PolymerDevice, BbMatchesCpuBitForBit) {
  for (int variant = 0; variant < 2; ++variant) {
    // Value-initialised, so each slot not set below is zero, and nothing is carried from one
    // variant to the next.
    Record r{};
    r[mat_slot::kBulkModulus] = 2e9;
    r[bb_slot::kMuA] = 1e6, r[bb_slot::kLock] = 3.0, r[bb_slot::kMuB] = 4e6;
    r[bb_slot::kR] = 1.5, r[bb_slot::kM] = 1e4, r[bb_slot::kQ] = 0.2;
    r[bb_slot::kB0] = 2e5, r[bb_slot::kB1] = 1.0, r[bb_slot::kB2] = 0.5, r[bb_slot::kXi] = 0.1;
    r[bb_slot::kYield] = 1e5, r[bb_slot::kRate0] = 1.0;
    r[bb_slot::kWorkCritical] = 1e3, r[bb_slot::kLamFail] = 1.8, r[bb_slot::kErode] = 1.0;
    // The second variant names curve record 1 for the flow stress and sets kLamFail to zero, while
    // kWorkCritical stays at 1e3 in both variants.
    if (variant == 1) r[bb_slot::kYieldCurve] = 1, r[bb_slot::kLamFail] = 0.0;
    // Works on the record itself, so it runs after the last slot is set and before the record is
    // used by the start-up and copied to the device.
    bb_material_constants(r.data());
    std::mt19937_64 engine(31 + variant);
    std::uniform_real_distribution<> u01(0.0, 1.0);
    Points pts(engine, 0.3);
    std::vector<double> stress(6 * kPoints, 0.0), hist(bb_hist::kCount * kPoints, 0.0);
    std::vector<int32_t> counter(kPoints, 0);
    for (int i = 0; i < kPoints; ++i) {
      double* h = hist.data() + bb_hist::kCount * i;
      // The start-up hands back two values that this test does not use.
      double a, b;
      init_mat_bb_point(r.data(), h, a, b);
      // Written after the start-up call, which works on the same history and could otherwise
      // overwrite it. Every third point starts from zero, the others from a stored maximum of up
      // to 2e5.
      h[bb_hist::kMaxEnergy] = i % 3 == 0 ? 0.0 : 2e5 * u01(engine);
    }
    DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_f(pts.fmat), d_stress(stress),
        d_hist(hist), d_rec(std::vector<double>(r.begin(), r.end())), d_val(kVal);
    DeviceArray<int32_t> d_counter(counter), d_idat(kIdat);
    // Built on pointers to the same tables that d_idat and d_val upload, so both paths evaluate
    // the same curve.
    const TabulatedCurves curves{kIdat.data(), kVal.data()};
    // The deformation gradient stays fixed over the steps; what develops is the stress, the
    // history and the counter, each continued from the previous step on both sides.
    for (int step = 0; step < 3; ++step) {
      for (int i = 0; i < kPoints; ++i)
        mat_bb_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i, stress.data() + 6 * i,
                     pts.fmat.data() + 9 * i, hist.data() + bb_hist::kCount * i, r.data(), 1.0,
                     counter[i], kDt, curves);
      polymer_kernels::launch_mat_bb(kPoints, d_strain.get(), d_deps.get(), d_stress.get(),
                                     d_f.get(), d_hist.get(), d_rec.get(), d_counter.get(),
                                     d_idat.get(), d_val.get(), kDt);
    }
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress)) << variant;
    EXPECT_TRUE(same_bits(d_hist.read(), hist)) << variant;
    EXPECT_TRUE(same_bits(d_counter.read(), counter)) << variant;
    // Equal bits prove little if no point reaches the branch in question. Each variant must
    // therefore show at least one point with softening, one with viscous strain and one with
    // damage.
    int softened = 0, flowed = 0, damaged = 0;
    for (int i = 0; i < kPoints; ++i) {
      const double* h = hist.data() + bb_hist::kCount * i;
      softened += h[bb_hist::kSoftening] > 0.0;
      flowed += h[bb_hist::kViscousStrain] > 0.0;
      damaged += h[bb_hist::kDamage] > 0.0;
    }
    EXPECT_GT(softened, 0) << variant;
    EXPECT_GT(flowed, 0) << variant;
    EXPECT_GT(damaged, 0) << variant;
  }
}

TEST_F(PolymerDevice, BergstromBoyceMatchesCpuBitForBit) {
  // The slots above the branch are common to the three variants; each branch then fills its own
  // group and leaves the rest at zero.
  for (int variant = 0; variant < 3; ++variant) {
    Record r{};
    r[mat_slot::kDensity] = 1100.0;
    r[mat_slot::kBulkModulus] = 2e9;
    r[mat_slot::kShearModulus] = 1e6;
    r[bbl_slot::kMu] = 1e6, r[bbl_slot::kLock] = 3.0;
    r[bbl_slot::kA0] = 1.0, r[bbl_slot::kA1] = 1.0, r[bbl_slot::kVfMax] = 0.3;
    r[bbl_slot::kRate0] = 1.0, r[bbl_slot::kXi] = 0.1, r[bbl_slot::kDecay] = 1e-4;
    r[bbl_slot::kWorkCritical] = 1e3, r[bbl_slot::kLamFail] = 1.8, r[bbl_slot::kErode] = 1.0;
    if (variant == 0) {  // dashpot, flow law 1
      r[bbl_slot::kB0] = 2e5, r[bbl_slot::kB1] = 1.0, r[bbl_slot::kB2] = 0.5;
    } else if (variant == 1) {  // dashpot, flow law 2
      r[bbl_slot::kTau0] = 1e5, r[bbl_slot::kQ] = 5e4, r[bbl_slot::kC] = 2.0;
      r[bbl_slot::kM] = 3.0, r[bbl_slot::kB] = 1.5;
    } else {  // second network
      // The only variant with a nonzero kMuB. Its kB0, kB1 and kB2 are those of variant 0, so
      // these two differ in that one slot and in the seed.
      r[bbl_slot::kMuB] = 4e6, r[bbl_slot::kB0] = 2e5, r[bbl_slot::kB1] = 1.0,
      r[bbl_slot::kB2] = 0.5;
    }
    bergstrom_boyce_material_constants(r.data());
    std::mt19937_64 engine(41 + variant);
    Points pts(engine, 0.3);
    std::vector<double> stress(6 * kPoints, 0.0), hist(bbl_hist::kCount * kPoints, 0.0),
        bfac(kPoints, 0.0);
    std::vector<int32_t> counter(kPoints, 0);
    for (int i = 0; i < kPoints; ++i) {
      double a, b, c;
      // Run on the CPU only; the device gets the resulting history below, so this test compares
      // the updates and not the start-up.
      init_mat_bergstrom_boyce_point(r.data(), hist.data() + bbl_hist::kCount * i, a, b, c);
    }
    DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_f(pts.fmat), d_stress(stress),
        d_hist(hist), d_bfac(bfac), d_rec(std::vector<double>(r.begin(), r.end()));
    DeviceArray<int32_t> d_counter(counter);
    // bfac is handed to each of the three updates and compared at the end along with stress,
    // history and counter.
    for (int step = 0; step < 3; ++step) {
      for (int i = 0; i < kPoints; ++i)
        mat_bergstrom_boyce_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i,
                                  stress.data() + 6 * i, pts.fmat.data() + 9 * i,
                                  hist.data() + bbl_hist::kCount * i, r.data(), 1.0, bfac[i],
                                  counter[i], kDt);
      polymer_kernels::launch_mat_bergstrom_boyce(kPoints, d_strain.get(), d_deps.get(),
                                                  d_stress.get(), d_f.get(), d_hist.get(),
                                                  d_rec.get(), d_bfac.get(), d_counter.get(), kDt);
    }
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress)) << variant;
    EXPECT_TRUE(same_bits(d_hist.read(), hist)) << variant;
    EXPECT_TRUE(same_bits(d_bfac.read(), bfac)) << variant;
    EXPECT_TRUE(same_bits(d_counter.read(), counter)) << variant;
    // Shows that the viscous flow took place in each variant, so that every flow law was really at
    // work in the comparison.
    int viscous = 0;
    for (int i = 0; i < kPoints; ++i)
      viscous += hist[bbl_hist::kCount * i + bbl_hist::kViscousStrain] > 0.0;
    EXPECT_GT(viscous, 0) << variant;
  }
}

TEST_F(PolymerDevice, TissueDispersedMatchesCpuBitForBit) {
  // The four variants combine two choices: even ones use fibre law 1 and odd ones law 2, while 0
  // and 1 have one fibre family and 2 and 3 have two. Variant 2, for example, is law 1 with two
  // families.
  for (int variant = 0; variant < 4; ++variant) {
    Record r{};
    r[tissue_slot::kMu] = 2e3, r[tissue_slot::kKappa] = 5e5;
    r[tissue_slot::kZeta] = 0.3, r[tissue_slot::kInPlaneShare] = 0.4;
    r[tissue_slot::kLaw] = variant % 2 == 0 ? 1.0 : 2.0;
    // kA and kB depend on the law, 0.1 and 0.02 for law 1 but 300 and 3 for law 2, so they must
    // switch together with kLaw.
    r[tissue_slot::kA] = variant % 2 == 0 ? 0.1 : 300.0;
    r[tissue_slot::kB] = variant % 2 == 0 ? 0.02 : 3.0;
    r[tissue_slot::kFibreModulus] = 1e5;
    r[tissue_slot::kFamilies] = variant < 2 ? 1.0 : 2.0;
    r[tissue_slot::kTheta] = 0.5;
    // Only variant 1 sets this option, so one variant runs with it and three without.
    r[tissue_slot::kStiffness] = variant == 1 ? 1.0 : 0.0;
    std::mt19937_64 engine(51 + variant);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    Points pts(engine, 0.25);
    std::vector<double> stress(6 * kPoints, 0.0), hist(tissue_hist::kCount * kPoints, 0.0),
        gmax(kPoints, 0.0), kmax(kPoints, 0.0);
    for (int i = 0; i < kPoints; ++i) {
      double* h = hist.data() + tissue_hist::kCount * i;
      // Six random values go into the history first, because the start-up reads its input there.
      // It reports success through its return value, and the test stops at the first point that
      // fails.
      for (int k = 0; k < 6; ++k) h[k] = unit(engine);
      ASSERT_TRUE(init_mat_tissue_dispersed_point(h, r.data()));
    }
    DeviceArray<double> d_f(pts.fmat), d_u(pts.umat), d_stress(stress), d_hist(hist),
        d_gmax(gmax), d_kmax(kmax), d_rec(std::vector<double>(r.begin(), r.end()));
    // A single update without a time step. It starts after the device arrays are filled, as
    // stress, gmax and kmax are written in place.
    for (int i = 0; i < kPoints; ++i)
      mat_tissue_dispersed_point(stress.data() + 6 * i, pts.fmat.data() + 9 * i,
                                 pts.umat.data() + 6 * i, hist.data() + tissue_hist::kCount * i,
                                 r.data(), gmax[i], kmax[i]);
    polymer_kernels::launch_mat_tissue_dispersed(kPoints, d_stress.get(), d_f.get(), d_u.get(),
                                                 d_hist.get(), d_rec.get(), d_gmax.get(),
                                                 d_kmax.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress)) << variant;
    EXPECT_TRUE(same_bits(d_gmax.read(), gmax)) << variant;
    EXPECT_TRUE(same_bits(d_kmax.read(), kmax)) << variant;
  }
}

}  // namespace
