// The YEOH, MOONEY_RIVLIN and MULTILAYER_ORTHOTROPIC bodies launched as
// kernels on the host device give the CPU routines' results bit for bit, on
// points in every branch: heat capacity and expansion curves, Mullins
// softening on and off the primary path, Prony terms and failure for the
// rubbers; turned layer axes, fibre failure, the increment check and the
// viscous stress for the laminate; and the start-up values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/rubber_kernels.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_ml_orthotropic.h"
#include "materials/models/mat_mooney_rivlin.h"
#include "materials/models/mat_yeoh.h"

namespace {

// Points per test; the limits on the branch counts at the end of the tests are fractions of it.
constexpr int kPoints = 2000;
constexpr double kDt = 2e-6;

// Byte comparison, stricter than == on doubles: a zero of the other sign fails, and NaNs pass if
// their bits agree. Unequal sizes fail before memcmp can read past the shorter array.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Record 1 a heat capacity curve, record 2 a heat expansion curve.
const std::vector<int32_t> kIdat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 3, 4, 1, 0, 0, 0, 0, 0, 0};
// Four (temperature, value) pairs shared by both records. Record 1 uses pairs 1-2, a heat capacity
// from 1500 to 2500, and record 2 uses pairs 3-4, an expansion from 0 to 0.01. Both span 0 to
// 1000, so the starting temperatures of 250 to 400 lie well inside.
const std::vector<double> kVal = {0.0, 1500.0, 1000.0, 2500.0, 0.0, 0.0, 1000.0, 0.01};

// Random points near the undeformed state: gradients, strains, increments.
struct Points {
  std::vector<double> strain, deps, fmat;
  Points(std::mt19937_64& engine, double size)
      : strain(6 * kPoints), deps(6 * kPoints), fmat(9 * kPoints) {
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int i = 0; i < kPoints; ++i) {
      // Entries 0, 4 and 8 are the diagonal, so this is the identity plus noise. With size 0.4 the
      // diagonal lies between 0.6 and 1.4 and the other entries between -0.4 and 0.4.
      for (int k = 0; k < 9; ++k) fmat[9 * i + k] = (k % 4 == 0 ? 1.0 : 0.0) + size * unit(engine);
      for (int k = 0; k < 6; ++k) {
        // Drawn independently of the gradient, so strain and gradient do not describe one
        // deformation. The comparison needs only the same input on both sides.
        strain[6 * i + k] = 0.2 * size * unit(engine);
        deps[6 * i + k] = 1e-3 * unit(engine);
      }
    }
  }
};

// The two curve slots hold record numbers of kIdat, counted from 1, so they must change together
// with that table.
void thermal(Record& r) {
  r[mat_slot::kReferenceTemperature] = 293.0;
  r[rubber_detail::kHeatCapacityCurve] = 1;
  r[metal_slot::kExpansionCurve] = 2;
}

// Adds nothing to the base fixture. The bodies take different arguments, so each test builds its
// own arrays and loops instead of sharing a check method.
class RubberDevice : public HostDeviceTest {};

// Fills a record and random points, copies them to the device, then runs three cycles on both
// sides with the strain, increment and gradient held fixed. Stress, history, shear, bfac and the
// failure counter carry over on each side separately, and are compared once at the end.
TEST_F(RubberDevice, YeohMatchesCpuBitForBit) {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  r[mat_slot::kBulkModulus] = 2e9;
  r[yeoh_slot::kC10] = 0.5e6, r[yeoh_slot::kC20] = 0.03e6, r[yeoh_slot::kC30] = 0.002e6;
  r[yeoh_slot::kMullinsR] = 1.5, r[yeoh_slot::kMullinsM] = 0.01e6, r[yeoh_slot::kMullinsQ] = 0.2;
  r[yeoh_slot::kFailureEnergy] = 0.3e6;
  // Four pairs, two of them incomplete: the second has a zero first value and the third a zero
  // second value, so the handling of such terms is compared too.
  const double prony[8] = {1e6, 1e-4, 0.0, 1e-3, 2e6, 0.0, 0.5e6, 3e-5};
  for (int k = 0; k < 8; ++k) r[yeoh_slot::kProny + k] = prony[k];
  thermal(r);
  std::mt19937_64 engine(21);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.4);
  std::vector<double> stress(6 * kPoints, 0.0), hist(yeoh_hist::kCount * kPoints, 0.0),
      shear(kPoints, 0.0), bfac(kPoints, 0.0);
  std::vector<int32_t> counter(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    double* h = hist.data() + yeoh_hist::kCount * i;
    h[yeoh_hist::kTemperature] = 250.0 + 150.0 * u01(engine);
    // Every third point, 667 of 2000, starts with no earlier peak energy. The others start with a
    // random peak of up to 1e6, which their present energy may stay below, as softening needs.
    h[yeoh_hist::kMaxEnergy] = i % 3 == 0 ? 0.0 : 1e6 * u01(engine);
  }
  // Copied before the CPU loop below changes the host arrays; otherwise the kernel would start one
  // or more cycles ahead.
  DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_f(pts.fmat), d_stress(stress),
      d_hist(hist), d_shear(shear), d_bfac(bfac), d_rec(std::vector<double>(r.begin(), r.end())),
      d_val(kVal);
  DeviceArray<int32_t> d_counter(counter), d_idat(kIdat);
  const TabulatedCurves curves{kIdat.data(), kVal.data()};
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_yeoh_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i, stress.data() + 6 * i,
                     pts.fmat.data() + 9 * i, hist.data() + yeoh_hist::kCount * i, r.data(),
                     shear[i], bfac[i], counter[i], kDt, curves);
    // The kernel takes the arrays in the same order as the CPU routine, but ends with the curve
    // arrays and the time step. Many arguments are plain double pointers, so the compiler would
    // not notice two of them swapped.
    rubber_kernels::launch_mat_yeoh(kPoints, d_strain.get(), d_deps.get(), d_stress.get(),
                                    d_f.get(), d_hist.get(), d_rec.get(), d_shear.get(),
                                    d_bfac.get(), d_counter.get(), d_idat.get(), d_val.get(), kDt);
  }
  // The kernels may still be running when the loop ends; the reads below need their final values.
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_shear.read(), shear));
  EXPECT_TRUE(same_bits(d_bfac.read(), bfac));
  EXPECT_TRUE(same_bits(d_counter.read(), counter));
  // Both sides of the Mullins switch and of the failure limit were reached.
  int softened = 0, failed = 0;
  for (int i = 0; i < kPoints; ++i) {
    softened += hist[yeoh_hist::kCount * i + yeoh_hist::kSoftening] > 0.0;
    failed += counter[i] > 0;
  }
  EXPECT_GT(softened, kPoints / 10);
  EXPECT_LT(softened, kPoints);
  // Failure is rarer than softening, so one failed point is enough here, but not all may fail.
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kPoints);
}

// Same scheme as the Yeoh test, with two additions: some points have repeated stretches, and bfac
// must become zero because of an incomplete Prony pair.
TEST_F(RubberDevice, MooneyRivlinMatchesCpuBitForBit) {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  r[mat_slot::kYoungsModulus] = 2.4e6;
  r[mat_slot::kBulkModulus] = 2e9;
  r[mooney_slot::kC1] = 0.3e6, r[mooney_slot::kC2] = 0.1e6;
  // Six pairs. The second has a zero time and the last a zero first value.
  const double prony[12] = {1e6, 1e-4, 2e6, 0.0, 0.5e6, 3e-5, 0.2e6, 1e-3, 0.1e6, 2e-4, 0.0, 1.0};
  for (int k = 0; k < 12; ++k) r[mooney_slot::kProny + k] = prony[k];
  thermal(r);
  std::mt19937_64 engine(23);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.4);
  // Gradients with repeated stretches: diagonal with two equal entries.
  for (int i = 0; i < kPoints; i += 7) {
    double* f = pts.fmat.data() + 9 * i;
    for (int k = 0; k < 9; ++k) f[k] = 0.0;
    f[0] = 1.0 + 0.3 * u01(engine);
    // One value is assigned to both entries, so the two stretches are equal to the last bit. It
    // also keeps the volume: f[0] = 1.21 gives 1 / 1.1 = 0.909 twice, and 1.21 * 0.909 * 0.909 is
    // 1 up to rounding.
    f[4] = f[8] = 1.0 / std::sqrt(f[0]);
  }
  // bfac starts at 1, not 0, so that the zero expected at the end proves the routine wrote it.
  std::vector<double> stress(6 * kPoints, 0.0), hist(mooney_hist::kCount * kPoints, 0.0),
      bfac(kPoints, 1.0);
  for (int i = 0; i < kPoints; ++i)
    hist[mooney_hist::kCount * i + mooney_hist::kTemperature] = 250.0 + 150.0 * u01(engine);
  DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_f(pts.fmat), d_stress(stress),
      d_hist(hist), d_bfac(bfac), d_rec(std::vector<double>(r.begin(), r.end())), d_val(kVal);
  DeviceArray<int32_t> d_idat(kIdat);
  const TabulatedCurves curves{kIdat.data(), kVal.data()};
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_mooney_rivlin_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i,
                              stress.data() + 6 * i, pts.fmat.data() + 9 * i,
                              hist.data() + mooney_hist::kCount * i, r.data(), bfac[i], kDt,
                              curves);
    rubber_kernels::launch_mat_mooney_rivlin(kPoints, d_strain.get(), d_deps.get(), d_stress.get(),
                                             d_f.get(), d_hist.get(), d_rec.get(), d_bfac.get(),
                                             d_idat.get(), d_val.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bfac.read(), bfac));
  // The bit comparison above extends this result to the device.
  EXPECT_EQ(bfac[1], 0.0);  // the second pair has no relaxation time
}

// Covers the laminate with a random layer frame per point. The frame is stored in the history, so
// it has to be in place before the device copy is made.
TEST_F(RubberDevice, LaminateMatchesCpuBitForBit) {
  Record r{};
  r[mat_slot::kDensity] = 1550.0;
  r[ml_slot::kE1] = 140e9, r[ml_slot::kE2] = 10e9, r[ml_slot::kE3] = 9e9;
  r[ml_slot::kG12] = 5e9, r[ml_slot::kG13] = 4.5e9;
  r[ml_slot::kPr12] = 0.3, r[ml_slot::kPr13] = 0.28, r[ml_slot::kPr23] = 0.4;
  // Strain components are drawn up to 0.005 in size, so one alone can pass the tensile limit but
  // not the compressive one; in turned axes, components can combine to go further.
  r[ml_slot::kTensileStrain] = 0.004, r[ml_slot::kCompressiveStrain] = -0.006;
  r[ml_slot::kErode] = 1;
  r[ml_slot::kDirections] = 3;
  r[ml_slot::kDirection] = 0.0, r[ml_slot::kDirection + 1] = 0.7, r[ml_slot::kDirection + 2] = 1.9;
  r[ml_slot::kViscosity] = 1e3;
  // Writes derived values into the record, so it must follow the constants above and precede the
  // copy into d_rec.
  init_mat_ml_orthotropic_cmat_(r.data());
  std::mt19937_64 engine(29);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
      hist(ml_hist::kCount * kPoints, 0.0);
  std::vector<int32_t> counter(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 6; ++k)
      strain[6 * i + k] = 0.005 * unit(engine), deps[6 * i + k] = 1e-4 * unit(engine);
    // Hits 40 points with an increment far above the usual 1e-4. As 50 % 6 is 2, the component
    // runs through 0, 2, 4: point 50 gets component 2, point 100 component 4, point 150 component
    // 0.
    if (i % 50 == 0) deps[6 * i + i % 6] = 1.5;  // torn by the increment check
    double axis[3] = {unit(engine), unit(engine), unit(engine)}, length, q[9];
    // Scales the axis to unit length before the rotation is built from it; the returned length is
    // not used.
    normalize_(axis, length);
    rotation(axis, 3.0 * unit(engine), q);
    for (int k = 0; k < 9; ++k) hist[ml_hist::kCount * i + ml_hist::kOrientation + k] = q[k];
  }
  DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(stress), d_hist(hist),
      d_rec(std::vector<double>(r.begin(), r.end()));
  DeviceArray<int32_t> d_counter(counter);
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_ml_orthotropic_point(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
                               counter[i], hist.data() + ml_hist::kCount * i, r.data(), kDt);
    rubber_kernels::launch_mat_ml_orthotropic(kPoints, d_strain.get(), d_deps.get(), d_stress.get(),
                                              d_counter.get(), d_hist.get(), d_rec.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_counter.read(), counter));
  int failed = 0;
  for (int i = 0; i < kPoints; ++i) failed += hist[ml_hist::kCount * i] >= 1.0;
  // The limit is 40, the number of points torn on purpose, so passing it needs failures from
  // another cause as well.
  EXPECT_GT(failed, kPoints / 50);
  EXPECT_LT(failed, kPoints);
}

// Compares start-up values only, with no points or cycles: one launch handles the three records,
// writes three numbers, and prepares the laminate record on the device.
TEST_F(RubberDevice, StartupMatchesCpuBitForBit) {
  Record yeoh{}, mooney{}, laminate{};
  yeoh[mat_slot::kDensity] = mooney[mat_slot::kDensity] = laminate[mat_slot::kDensity] = 1200.0;
  yeoh[mat_slot::kYoungsModulus] = 3e6, yeoh[mat_slot::kBulkModulus] = 2e9;
  // Alternates moduli and times: 1e6 with 1e-4, then 3e6 with 3e-4, up to 7e6 with 7e-4. Distinct
  // values make a mixed-up pair visible in the result.
  for (int k = 0; k < 8; ++k) yeoh[yeoh_slot::kProny + k] = k % 2 == 0 ? 1e6 * (k + 1) : 1e-4 * k;
  mooney[mat_slot::kYoungsModulus] = 2.4e6;
  for (int k = 0; k < 20; ++k)
    mooney[mooney_slot::kProny + k] = k % 2 == 0 ? 1e5 * (k + 3) : 3e-5 * k;
  laminate[ml_slot::kE1] = 140e9, laminate[ml_slot::kE2] = 10e9, laminate[ml_slot::kE3] = 9e9;
  laminate[ml_slot::kG12] = 5e9, laminate[ml_slot::kG13] = 4.5e9;
  laminate[ml_slot::kPr12] = 0.3, laminate[ml_slot::kPr13] = 0.28, laminate[ml_slot::kPr23] = 0.4;
  laminate[ml_slot::kViscosity] = 2e3;
  // The laminate is copied before the host prepares its own record below, so the kernel has to
  // derive the same entries itself.
  DeviceArray<double> d_yeoh(std::vector<double>(yeoh.begin(), yeoh.end())),
      d_mooney(std::vector<double>(mooney.begin(), mooney.end())),
      d_laminate(std::vector<double>(laminate.begin(), laminate.end())), d_xi(3);
  rubber_kernels::launch_rubber_startup(d_yeoh.get(), d_mooney.get(), d_laminate.get(), d_xi.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  init_mat_ml_orthotropic_cmat_(laminate.data());
  // The order yeoh, mooney, laminate must match the order in which the kernel fills d_xi. The
  // laminate value is taken after its record has been prepared.
  const std::vector<double> xi = {init_mat_yeoh_point(yeoh.data()),
                                  init_mat_mooney_rivlin_point(mooney.data()),
                                  init_mat_ml_orthotropic_xi(laminate.data())};
  EXPECT_TRUE(same_bits(d_xi.read(), xi));
  EXPECT_TRUE(same_bits(d_laminate.read(), std::vector<double>(laminate.begin(), laminate.end())));
}

}  // namespace
