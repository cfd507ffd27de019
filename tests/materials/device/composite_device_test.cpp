// The ORTHOTROPIC, ORTHOTROPIC_2, COMPOSITE, COMPOSITE_WOVEN and
// COMPOSITE_DAMAGE bodies launched as kernels on the host device give the
// CPU loop's results bit for bit, on points in every branch: turned axes,
// failed and reduced modes, the rate filter, yielding and damaged matrices,
// breaking fibres, softening and capped damages, unstable woven points and
// failing volumes; and the start-up values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/composite_kernels.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_composite.h"
#include "materials/models/mat_composite_damage.h"
#include "materials/models/mat_composite_woven.h"
#include "materials/models/mat_orthotropic.h"
#include "materials/models/mat_orthotropic_2.h"

namespace {

// Runs the same random points through the host point routines and through launched kernels, then
// compares the resulting arrays byte by byte. Seeded generators and fixed cards build the input,
// and the device arrays are made from the host vectors before either side has stepped, so both
// start from one state. The stepping tests take three steps in which stress, history and flags
// carry over, while the strains are sent again in each step. Counts of failed, yielded or damaged
// points then show that the data reached more than one branch. The last test compares the start-up
// routines once, including the records they fill in.
constexpr int kPoints = 2000;
constexpr double kDt = 2e-6;

// Compares bytes, not values: 0.0 against -0.0 is a difference although == calls them equal, and
// two NaNs with the same bits match although == rejects them. The sizes are compared first, so
// memcmp does not read past the shorter vector.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Random strains of size `size`, increments, stretches and volumes near 1.
struct Points {
  // Point i has its six components from 6 * i on in strain, deps and u, and a single entry in
  // volume.
  std::vector<double> strain, deps, u, volume;
  Points(std::mt19937_64& engine, double size)
      : strain(6 * kPoints), deps(6 * kPoints), u(6 * kPoints), volume(kPoints) {
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    // The draws come in a fixed order, so one seed gives the same points in every run. An extra
    // draw here would shift all later values, including the axes taken afterwards from the same
    // engine.
    for (int i = 0; i < kPoints; ++i) {
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = size * unit(engine);
        deps[6 * i + k] = 0.1 * size * unit(engine);
        // The first three components lie around 1 and the last three around 0. With size 8e-3 they
        // span 0.992 to 1.008 and -0.008 to 0.008.
        u[6 * i + k] = (k < 3 ? 1.0 : 0.0) + size * unit(engine);
      }
      // Volumes run from 0.8 to 1.2, so points fall on both sides of the 0.85 and 1.15 set in the
      // composite cards.
      volume[i] = 1.0 + 0.2 * unit(engine);
    }
  }
  // The next cycle: the strain grows by its increment.
  void advance() {
    // u and volume keep their values over the steps. With size 4e-3 a strain component starts
    // within 4e-3 and changes by at most 4e-4 a step, so the third step sees at most 4.8e-3.
    for (int k = 0; k < 6 * kPoints; ++k) strain[k] += deps[k];
  }
};

// Random turned axes into each point's history at `at`.
void random_axes(std::mt19937_64& engine, std::vector<double>& hist, int nsv, int at) {
  // The rotation turns about a random unit axis by up to 3.0 either way and fills nine history
  // slots from `at`. A braced list is evaluated left to right, so the three axis components are
  // drawn in order and the angle after them. Call this before the history goes to the device, or
  // the two sides start with different axes.
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (int i = 0; i < kPoints; ++i) {
    double axis[3] = {unit(engine), unit(engine), unit(engine)}, length, q[9];
    normalize_(axis, length);
    rotation(axis, 3.0 * unit(engine), q);
    for (int k = 0; k < 9; ++k) hist[nsv * i + at + k] = q[k];
  }
}

// Takes the record as it stands at the call, so constants derived into it afterwards do not reach
// the device.
std::vector<double> record_values(const Record& r) {
  return std::vector<double>(r.begin(), r.end());
}

class CompositeDevice : public HostDeviceTest {};

// Stress, history, fail flag and bfac are carried through three steps on both sides and compared
// only at the end, so a difference in an early step also shows through the state built on it.
TEST_F(CompositeDevice, OrthotropicMatchesCpuBitForBit) {
  using namespace ortho_slot;
  Record r{};
  r[mat_slot::kDensity] = 1550;
  r[kE1] = 140e9, r[kE2] = 10e9, r[kG12] = 5e9, r[kPr12] = 0.3, r[kPr23] = 0.4;
  r[kViscosity] = 20.0, r[kFilterTime] = 5e-6, r[kBeta] = 0.5, r[kResidual] = 0.2;
  r[kXt] = 700e6, r[kXc] = 500e6, r[kYt] = 40e6, r[kYc] = 120e6, r[kS] = 60e6;
  r[mat_slot::kFailureMode] = 1;
  // Has to come before record_values(r), because the kernel receives the record with this call
  // already applied, just as the host loop does.
  init_mat_orthotropic_cmat_(r.data());
  std::mt19937_64 engine(41);
  // The size is chosen against the strengths: 4e-3 times kE2 of 10e9 is 40e6, which equals kYt,
  // before any coupling between directions. Some points therefore fail and others do not.
  Points p(engine, 4e-3);
  std::vector<double> stress(6 * kPoints, 0.0), hist(ortho_hist::kCount * kPoints, 0.0),
      bfac(kPoints, 0.0);
  std::vector<int32_t> fail(kPoints, 0);
  random_axes(engine, hist, ortho_hist::kCount, ortho_hist::kAxes);
  DeviceArray<double> d_stress(stress), d_hist(hist), d_bfac(bfac), d_rec(record_values(r));
  DeviceArray<int32_t> d_fail(fail);
  for (int step = 0; step < 3; ++step) {
    // The state arrays live outside the loop and keep the kernel's results from step to step; only
    // the strains and increments are built anew, since advance() changes the strain on the host
    // alone.
    DeviceArray<double> d_strain(p.strain), d_deps(p.deps);
    for (int i = 0; i < kPoints; ++i)
      mat_orthotropic_point(&p.strain[6 * i], &p.deps[6 * i], &stress[6 * i], fail[i],
                            &hist[ortho_hist::kCount * i], r.data(), bfac[i], kDt);
    composite_kernels::launch_mat_orthotropic(kPoints, d_strain.get(), d_deps.get(), d_stress.get(),
                                              d_fail.get(), d_hist.get(), d_rec.get(), d_bfac.get(),
                                              kDt);
    // The wait must come before the end of the iteration, where d_strain and d_deps are destroyed
    // while a launched kernel could still be reading them.
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    p.advance();
  }
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_fail.read(), fail));
  EXPECT_TRUE(same_bits(d_bfac.read(), bfac));
  // Equal results would prove little if no point failed or if all did, so the sum of the flags
  // must lie strictly between 0 and kPoints.
  int failed = 0;
  for (int32_t f : fail) failed += f;
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kPoints);
}

TEST_F(CompositeDevice, Orthotropic2MatchesCpuBitForBit) {
  using namespace ortho2_slot;
  Record r = elastic_constants(1200.0, 3e9, 0.35);
  r[kFibreModulus] = 70e9, r[kCurve] = 1, r[kFraction] = 0.3, r[kDamageWork] = 2e4;
  r[kFibreStrength] = 200e6, r[kErode] = 1;
  // One ten-word curve record: words 1 and 2 are the first and last pair in val, counted from one.
  // Pairs 1 to 2 give 10e6 at 0.0 and 110e6 at 1.0.
  const std::vector<int32_t> idat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0};
  const std::vector<double> val = {0.0, 10e6, 1.0, 110e6};
  std::mt19937_64 engine(43);
  // A strain of 200e6 / 70e9, about 2.9e-3, brings a fibre modulus of 70e9 to kFibreStrength.
  // Strains up to 8e-3 in random directions lie on both sides of that.
  Points p(engine, 8e-3);
  std::vector<double> stress(6 * kPoints, 0.0), hist(ortho2_hist::kCount * kPoints, 0.0);
  std::vector<int32_t> counter(kPoints, 0);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (int i = 0; i < kPoints; ++i) {
    // The fibre direction is made a unit vector and written to three history slots before d_hist
    // is built from hist.
    double a0[3] = {unit(engine), unit(engine), unit(engine)}, length;
    normalize_(a0, length);
    for (int k = 0; k < 3; ++k) hist[ortho2_hist::kCount * i + ortho2_hist::kFibre + k] = a0[k];
  }
  DeviceArray<double> d_stress(stress), d_hist(hist), d_rec(record_values(r)), d_val(val);
  DeviceArray<int32_t> d_counter(counter), d_idat(idat);
  // Holds bare pointers into idat and val, so both vectors must stay alive and unchanged while the
  // host loop uses it.
  const TabulatedCurves curves{idat.data(), val.data()};
  for (int step = 0; step < 3; ++step) {
    DeviceArray<double> d_strain(p.strain), d_deps(p.deps), d_u(p.u);
    for (int i = 0; i < kPoints; ++i)
      mat_orthotropic_2_point(&p.strain[6 * i], &p.deps[6 * i], &p.u[6 * i], &stress[6 * i],
                              counter[i], &hist[ortho2_hist::kCount * i], r.data(), curves);
    composite_kernels::launch_mat_orthotropic_2(kPoints, d_strain.get(), d_deps.get(), d_u.get(),
                                                d_stress.get(), d_counter.get(), d_hist.get(),
                                                d_rec.get(), d_idat.get(), d_val.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    p.advance();
  }
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_counter.read(), counter));
  // Both slots start at zero, so a positive value was written during the steps. The broken fibres
  // need an upper bound as well, to show that some points kept theirs.
  int yielded = 0, broken = 0;
  for (int i = 0; i < kPoints; ++i) {
    yielded += hist[ortho2_hist::kCount * i + ortho2_hist::kPlasticStrain] > 0.0;
    broken += hist[ortho2_hist::kCount * i + ortho2_hist::kFibreBroken] > 0.0;
  }
  EXPECT_GT(yielded, 0);
  EXPECT_GT(broken, 0);
  EXPECT_LT(broken, kPoints);
}

// Returns the card with init_mat_composite_cmat_ already applied. The stepping test uses it as it
// is, while the start-up test changes kSat and runs the initialisation again on both sides.
Record composite_card() {
  using namespace composite_slot;
  Record r{};
  r[kEa] = 50e9, r[kEb] = 20e9, r[kEc] = 10e9, r[kNuba] = 0.1, r[kNuca] = 0.05, r[kNucb] = 0.2;
  r[kGab] = 5e9, r[kGbc] = 3e9, r[kGca] = 4e9, r[kOmax] = 0.95, r[kEref] = 1.0;
  r[kSat] = 150e6, r[kSac] = 200e6, r[kSbt] = 50e6, r[kSbc] = 100e6, r[kSfc] = 300e6;
  r[kSfs] = 80e6, r[kSab] = 40e6, r[kSffc] = 0.5, r[kElim] = 0.002, r[kErch] = 0.85;
  r[kEexp] = 1.15, r[kCral] = 0.05, r[kCra2] = -0.2, r[kCra3] = 0.03, r[kCra4] = 0.02;
  r[kPhic] = 10.0;
  r[kAm1] = 2.0, r[kAm2] = 0.0, r[kAm3] = 0.5, r[kAm4] = 3.0;
  init_mat_composite_cmat_(r.data());
  return r;
}

// The parameter picks the body: 0 runs mat_composite_point and 1 runs mat_composite_woven_point,
// with one launcher serving both.
class CompositeDeviceBody : public HostDeviceTest, public ::testing::WithParamInterface<int> {};

TEST_P(CompositeDeviceBody, MatchesCpuBitForBit) {
  const int woven = GetParam();
  const Record r = composite_card();
  // The seed is 47 or 48, so the two bodies are run on different points.
  std::mt19937_64 engine(47 + woven);
  Points p(engine, 6e-3);
  std::vector<double> stress(6 * kPoints, 0.0), hist(composite_hist::kCount * kPoints, 0.0);
  // For body 0 the host loop never writes stable, so the final comparison requires d_stable to
  // hold ones as well.
  std::vector<int32_t> fail(kPoints, 0), stable(kPoints, 1);
  random_axes(engine, hist, composite_hist::kCount, composite_hist::kAxes);
  for (int i = 0; i < kPoints; ++i) {
    double a, b, c3[3];
    // Runs after the axes are in the history and before d_hist is built, so both sides share its
    // effect on the point. The values returned in a, b and c3 are not needed here; the start-up
    // test looks at a and b.
    init_mat_composite_point(r.data(), &hist[composite_hist::kCount * i], a, b, c3);
  }
  DeviceArray<double> d_stress(stress), d_hist(hist), d_rec(record_values(r)), d_vol(p.volume);
  DeviceArray<int32_t> d_fail(fail), d_stable(stable);
  for (int step = 0; step < 3; ++step) {
    DeviceArray<double> d_strain(p.strain), d_deps(p.deps);
    for (int i = 0; i < kPoints; ++i) {
      double* h = &hist[composite_hist::kCount * i];
      if (woven != 0) {
        double c3[3];
        // The result is stored as exactly 1 or 0, since the flags are compared by their bytes with
        // what the kernel writes.
        stable[i] = mat_composite_woven_point(&p.strain[6 * i], &p.deps[6 * i], &stress[6 * i],
                                              fail[i], h, r.data(), p.volume[i], 1.0, kDt, c3)
                        ? 1
                        : 0;
      } else {
        mat_composite_point(&p.strain[6 * i], &p.deps[6 * i], &stress[6 * i], fail[i], h, r.data(),
                            p.volume[i], 1.0, kDt);
      }
    }
    composite_kernels::launch_mat_composite(kPoints, woven, d_strain.get(), d_deps.get(),
                                            d_stress.get(), d_fail.get(), d_hist.get(), d_rec.get(),
                                            d_vol.get(), kDt, d_stable.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    p.advance();
  }
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_fail.read(), fail));
  EXPECT_TRUE(same_bits(d_stable.read(), stable));
  // stable is overwritten in each step of the woven body, so unstable counts the points that were
  // unstable in the last step, whereas damage and fail are read from the state carried through all
  // three.
  int damaged = 0, failed = 0, unstable = 0;
  for (int i = 0; i < kPoints; ++i) {
    damaged += hist[composite_hist::kCount * i + composite_hist::kDamage + 3] > 0.0;
    failed += fail[i];
    unstable += stable[i] == 0;
  }
  EXPECT_GT(damaged, 0);
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kPoints);
  // Applies to the woven body only, because the other one leaves the flags at their starting value
  // of 1.
  if (woven != 0) EXPECT_GT(unstable, 0);
}
INSTANTIATE_TEST_SUITE_P(Bodies, CompositeDeviceBody, ::testing::Values(0, 1));

TEST_F(CompositeDevice, CompositeDamageMatchesCpuBitForBit) {
  using namespace cdamage_slot;
  Record r{};
  r[kE1] = 60e9, r[kE2] = 15e9, r[kE3] = 12e9, r[kNu21] = 0.08, r[kNu31] = 0.06, r[kNu32] = 0.3;
  r[kG12] = 5e9, r[kG23] = 4e9, r[kG13] = 4.5e9, r[kOmax] = 0.9, r[kPhic] = 15.0;
  r[kXt] = 200e6, r[kXc] = 150e6, r[kYt] = 40e6, r[kYc] = 90e6, r[kZc] = 120e6;
  r[kSfs] = 90e6, r[kS12] = 50e6, r[kS23] = 45e6, r[kSffc] = 0.4, r[kElim] = 0.003;
  r[kEcrh] = 0.85, r[kEexp] = 1.15;
  r[kAm1] = 2.0, r[kAm2] = 0.0, r[kAm3] = 1.5, r[kAm4] = 0.7;
  r[kDirection] = 0.3, r[kDirection + 1] = 0.9, r[kDirection + 2] = -0.2;
  init_mat_composite_damage_cmat_(r.data());
  std::mt19937_64 engine(53);
  Points p(engine, 6e-3);
  std::vector<double> stress(6 * kPoints, 0.0), hist(cdamage_hist::kCount * kPoints, 0.0);
  std::vector<int32_t> fail(kPoints, 0);
  // The start-up call gets no corners here. random_axes comes after it, the reverse of the
  // previous test, so that the random axes replace whatever this call left in those slots.
  for (int i = 0; i < kPoints; ++i)
    init_mat_composite_damage_point(r.data(), &hist[cdamage_hist::kCount * i], nullptr);
  random_axes(engine, hist, cdamage_hist::kCount, cdamage_hist::kAxes);
  DeviceArray<double> d_stress(stress), d_hist(hist), d_rec(record_values(r)), d_vol(p.volume);
  DeviceArray<int32_t> d_fail(fail);
  for (int step = 0; step < 3; ++step) {
    DeviceArray<double> d_strain(p.strain), d_deps(p.deps);
    for (int i = 0; i < kPoints; ++i)
      mat_composite_damage_point(&p.strain[6 * i], &p.deps[6 * i], &stress[6 * i], fail[i],
                                 &hist[cdamage_hist::kCount * i], r.data(), p.volume[i], 1.0);
    composite_kernels::launch_mat_composite_damage(kPoints, d_strain.get(), d_deps.get(),
                                                   d_stress.get(), d_fail.get(), d_hist.get(),
                                                   d_rec.get(), d_vol.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    p.advance();
  }
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_fail.read(), fail));
  // The count reads the fourth damage slot, at kDamage + 3. Failure must again be partial, so that
  // both failed and intact points are among those compared.
  int damaged = 0, failed = 0;
  for (int i = 0; i < kPoints; ++i) {
    damaged += hist[cdamage_hist::kCount * i + cdamage_hist::kDamage + 3] > 0.0;
    failed += fail[i];
  }
  EXPECT_GT(damaged, 0);
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kPoints);
}

TEST_F(CompositeDevice, StartupMatchesCpuBitForBit) {
  Record ortho{}, composite = composite_card(), damage{}, o2 = elastic_constants(1200, 3e9, 0.35);
  ortho[mat_slot::kDensity] = 1550;
  ortho[ortho_slot::kE1] = 140e9, ortho[ortho_slot::kE2] = 10e9, ortho[ortho_slot::kG12] = 5e9;
  ortho[ortho_slot::kPr12] = 0.3, ortho[ortho_slot::kPr23] = 0.4, ortho[ortho_slot::kViscosity] = 9;
  // The stepping tests keep kSat at 150e6, so only this test takes the composite start-up through
  // a zero value.
  composite[composite_slot::kSat] = 0.0;
  damage[cdamage_slot::kE1] = 60e9, damage[cdamage_slot::kE2] = 15e9;
  damage[cdamage_slot::kE3] = 12e9, damage[cdamage_slot::kNu21] = 0.08;
  damage[cdamage_slot::kNu32] = 0.3, damage[cdamage_slot::kG12] = 5e9;
  damage[cdamage_slot::kDirection] = 1.0, damage[cdamage_slot::kDirection + 2] = 0.4;
  damage[cdamage_slot::kOrigin + 2] = 9.0, damage[cdamage_slot::kAngle] = 25.0;
  o2[ortho2_slot::kFibreModulus] = 70e9, o2[ortho2_slot::kFraction] = 0.3;
  o2[ortho2_slot::kDirection] = 0.2, o2[ortho2_slot::kDirection + 1] = 1.0;
  o2[ortho2_slot::kAngle] = 40.0, o2[ortho2_slot::kOrigin + 2] = -3.0;
  // Eight corners of three coordinates each, the first four forming one face and the last four the
  // opposite one. The offsets such as 2.1 and 0.2 keep the edges from being exactly parallel, so
  // directions taken from them are not trivial.
  const std::vector<double> corners = {0, 0, 0,   2, 0.1, 0,   2.1, 2, 0,   0, 2,   0.2,
                                       0, 0, 0.6, 2, 0,   0.5, 2,   2, 0.5, 0, 2.2, 0.5};
  // These are built before the host initialises its own records below. In the other order the
  // kernel would receive records that are already derived, and its own derivation would not be
  // tested from the raw card.
  DeviceArray<double> d_ortho(record_values(ortho)), d_comp(record_values(composite)),
      d_damage(record_values(damage)), d_o2(record_values(o2)), d_corners(corners),
      d_chist(std::vector<double>(composite_hist::kCount, 0.0)),
      d_dhist(std::vector<double>(cdamage_hist::kCount, 0.0)), d_out(10);
  composite_kernels::launch_composite_startup(d_ortho.get(), d_comp.get(), d_damage.get(),
                                              d_o2.get(), d_corners.get(), d_chist.get(),
                                              d_dhist.get(), d_out.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  // The ten results share one layout on both sides: 0 and 1 orthotropic bulk and xi, 2 to 4 the
  // composite start-up's return value and two outputs, 5 to 7 the fibre direction, 8 and 9 the
  // second orthotropic model's shear and bulk.
  std::vector<double> out(10, 0.0), chist(composite_hist::kCount, 0.0),
      dhist(cdamage_hist::kCount, 0.0);
  init_mat_orthotropic_cmat_(ortho.data());
  out[0] = init_mat_orthotropic_bulk(ortho.data());
  out[1] = init_mat_orthotropic_xi(ortho.data());
  init_mat_composite_cmat_(composite.data());
  double c3[3];
  out[2] = init_mat_composite_point(composite.data(), chist.data(), out[3], out[4], c3) ? 1.0 : 0.0;
  init_mat_composite_damage_cmat_(damage.data());
  init_mat_composite_damage_point(damage.data(), dhist.data(), corners.data());
  orthotropic_2_fibre(o2.data(), corners.data(), out.data() + 5);
  out[8] = init_mat_orthotropic_2_shear(o2.data());
  out[9] = init_mat_orthotropic_2_bulk(o2.data());
  EXPECT_TRUE(same_bits(d_out.read(), out));
  EXPECT_TRUE(same_bits(d_chist.read(), chist));
  EXPECT_TRUE(same_bits(d_dhist.read(), dhist));
  // The initialisation calls write into the records, so these are compared too, not just the
  // values returned.
  EXPECT_TRUE(same_bits(d_ortho.read(), record_values(ortho)));
  EXPECT_TRUE(same_bits(d_comp.read(), record_values(composite)));
  EXPECT_TRUE(same_bits(d_damage.read(), record_values(damage)));
}

}  // namespace
