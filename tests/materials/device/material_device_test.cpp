// The material point bodies launched as kernels on the host device give the
// CPU routines' results bit for bit, on points in every branch (elastic,
// plastic, rate and thermal softening, viscosity and shear nonlinearity).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "globals.h"
#include "materials/material_test_support.h"
#include "materials/kernels/material_kernels.h"
#include "materials/return_mapping.h"
#include "materials/stress_values.h"

namespace {

// Each test builds this many points, and the branch checks scale with it: kPoints / 10 asks for
// more than 300 plastic points out of 3000.
constexpr int kPoints = 3000;
// The launch functions take this step as an argument. mat_jc_ and mat_elastic_ have no such
// parameter, so their tests store it in rg(kTimeStep) before the CPU loop; both sides must get the
// same value.
constexpr double kDt = 3e-7;

// Flat storage, point by point: point i owns entries 6 * i to 6 * i + 5 of strain, deps and
// stress, and nsv entries from nsv * i in hist. Everything starts at zero. Copying an Arrays
// copies the vectors, which is how the tests keep a start state.
struct Arrays {
  std::vector<double> strain, deps, stress, hist;
  std::vector<int32_t> counter;
  Arrays(int n, int nsv)
      : strain(6 * n), deps(6 * n), stress(6 * n), hist(nsv * n), counter(n, 0) {}
};

// Sizes are compared first so that memcmp cannot read past the shorter vector. The test is on
// bytes, not values: 0.0 and -0.0 count as different, and two NaNs with the same bits count as
// equal. T must have no padding bytes, as holds for double, float and int32_t.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Fills strain, increments and stress and leaves history and counters at zero for the caller. The
// engine comes by reference, so draws made after this call continue the same sequence; adding or
// reordering a draw here changes all the values that follow.
Arrays random_points(int nsv, std::mt19937_64& engine, double stress_size) {
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  Arrays a(kPoints, nsv);
  // One pass runs over all components of all points, since the three arrays share the layout of
  // six per point.
  for (int i = 0; i < 6 * kPoints; ++i) {
    a.strain[i] = 0.01 * unit(engine);
    a.deps[i] = 4e-4 * unit(engine);
    a.stress[i] = stress_size * unit(engine);
  }
  return a;
}

class MaterialDevice : public HostDeviceTest {};

// The CPU loop advances cpu in place while dev keeps the start state. dev is then both the source
// of the device upload and the baseline for counting plastic points.
TEST_F(MaterialDevice, JohnsonCookMatchesCpuBitForBit) {
  JcCard card;
  card.c = 0.03;
  card.m = 1.1;
  card.cp = 477.0;
  card.limit = 0.1;
  Record r = jc_record(card);
  r[mat_slot::kHeatExpansion] = 3e-5;
  r[mat_slot::kReferenceTemperature] = 293.0;
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Arrays cpu = random_points(hist_slot::kJcCount, engine, 500e6);
  for (int i = 0; i < kPoints; ++i) {
    double* h = cpu.hist.data() + hist_slot::kJcCount * i;
    h[hist_slot::kJcPlasticStrain] = 0.2 * u01(engine);
    h[hist_slot::kJcRate] = 1e3 * u01(engine);
    // Temperatures run from the reference 293 up to 1893, so no point starts below the reference
    // temperature.
    h[hist_slot::kJcTemperature] = 293.0 + 1600.0 * u01(engine);
    // Every third point (0, 3, 6, ...) gets a yield value of 200e6 in its history, the others the
    // card's own a, so that both kinds of point are compared.
    h[hist_slot::kJcWeldYield] = i % 3 == 0 ? 200e6 : card.a;
    h[hist_slot::kJcVolumeOffset] = 1e-4 * u01(engine);
  }
  // This copy has to come before the CPU loop, which overwrites stress and history; a later copy
  // would start the device from updated points.
  Arrays dev = cpu;
  rg(kTimeStep) = kDt;
  for (int i = 0; i < kPoints; ++i)
    mat_jc_(cpu.strain.data() + 6 * i, cpu.deps.data() + 6 * i, cpu.stress.data() + 6 * i,
            cpu.counter[i], cpu.hist.data() + hist_slot::kJcCount * i, r.data());

  DeviceArray<double> strain(dev.strain), deps(dev.deps), stress(dev.stress), hist(dev.hist),
      rec(std::vector<double>(r.begin(), r.end()));
  DeviceArray<int32_t> counter(dev.counter);
  material_kernels::launch_mat_jc(kPoints, strain.get(), deps.get(), stress.get(), counter.get(),
                                  hist.get(), rec.get(), kDt);
  // Kernel launches may return before the work is done, so the results are read only after this
  // wait. It also reports an error raised by an earlier launch, and ASSERT then ends the test
  // before any array is compared.
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(stress.read(), cpu.stress));
  EXPECT_TRUE(same_bits(hist.read(), cpu.hist));
  // Both branches were exercised.
  int plastic = 0;
  // Compares the first history value of each point after the update with its start value; each
  // comparison adds 0 or 1.
  for (int i = 0; i < kPoints; ++i)
    plastic += cpu.hist[hist_slot::kJcCount * i] > dev.hist[hist_slot::kJcCount * i];
  EXPECT_GT(plastic, kPoints / 10);
  // Strictly less than kPoints, so at least one point must have kept its value. Without the two
  // bounds, the bit comparison could pass while covering one branch only.
  EXPECT_LT(plastic, kPoints);
}

// Besides stress and history, three values per point are compared here: shear, bulk and bfac. They
// start at zero on both sides, so what a routine leaves untouched also agrees.
TEST_F(MaterialDevice, ElasticMatchesCpuBitForBit) {
  Record r = elastic_constants(7850.0, 200e9, 0.3);
  r[mat_slot::kElasticA] = 3.0;
  r[mat_slot::kElasticB] = 40.0;
  r[mat_slot::kElasticViscosity] = 2e4;
  r[mat_slot::kElasticFilterTime] = 1e-6;
  r[mat_slot::kElasticPressureCutoff] = -50e6;
  r[mat_slot::kHeatExpansion] = 3e-5;
  r[mat_slot::kReferenceTemperature] = 293.0;
  std::mt19937_64 engine(6);
  Arrays cpu = random_points(hist_slot::kElasticCount, engine, 1e8);
  // Gives history slot 6 whole numbers from 250 to 649, repeating every 400 points: point 43 gets
  // 293, the record's reference temperature, point 399 gets 649 and point 400 is back at 250.
  // Values thus lie on both sides of the reference.
  for (int i = 0; i < kPoints; ++i) cpu.hist[hist_slot::kElasticCount * i + 6] = 250.0 + i % 400;
  Arrays dev = cpu;
  std::vector<double> shear(kPoints, 0.0), bulk(kPoints, 0.0), bfac(kPoints, 0.0);
  rg(kTimeStep) = kDt;
  for (int i = 0; i < kPoints; ++i)
    mat_elastic_(cpu.strain.data() + 6 * i, cpu.deps.data() + 6 * i, cpu.stress.data() + 6 * i,
                 cpu.counter[i], cpu.hist.data() + hist_slot::kElasticCount * i, r.data(), shear[i],
                 bulk[i], bfac[i]);

  const std::vector<double> zeros(kPoints, 0.0);
  DeviceArray<double> strain(dev.strain), deps(dev.deps), stress(dev.stress), hist(dev.hist),
      rec(std::vector<double>(r.begin(), r.end())), d_shear(zeros), d_bulk(zeros), d_bfac(zeros);
  DeviceArray<int32_t> counter(dev.counter);
  material_kernels::launch_mat_elastic(kPoints, strain.get(), deps.get(), stress.get(),
                                       counter.get(), hist.get(), rec.get(), d_shear.get(),
                                       d_bulk.get(), d_bfac.get(), kDt);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(stress.read(), cpu.stress));
  EXPECT_TRUE(same_bits(hist.read(), cpu.hist));
  EXPECT_TRUE(same_bits(d_shear.read(), shear));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  EXPECT_TRUE(same_bits(d_bfac.read(), bfac));
}

TEST_F(MaterialDevice, StartUpsMatchCpuBitForBit) {
  JcCard card;
  Record jc = jc_record(card);
  jc[mat_slot::kHeatExpansion] = 3e-5;
  jc[mat_slot::kReferenceTemperature] = 280.0;
  Record el = elastic_constants(7850.0, 200e9, 0.3);
  el[mat_slot::kElasticViscosity] = 1e4;
  el[mat_slot::kHeatExpansion] = 3e-5;
  el[mat_slot::kReferenceTemperature] = 280.0;
  std::mt19937_64 engine(8);
  Arrays cj = random_points(hist_slot::kJcCount, engine, 1e8);
  Arrays ce = random_points(hist_slot::kElasticCount, engine, 1e8);
  // Even points get a temperature of 500 in both histories, and for Johnson-Cook also zero stress.
  // Odd points keep temperature zero and their random stress, so the start-up routines see two
  // kinds of point against a reference temperature of 280.
  for (int i = 0; i < kPoints; i += 2) {
    for (int k = 0; k < 6; ++k) cj.stress[6 * i + k] = 0.0;
    cj.hist[hist_slot::kJcCount * i + hist_slot::kJcTemperature] = 500.0;
    ce.hist[hist_slot::kElasticCount * i + hist_slot::kElasticTemperature] = 500.0;
  }
  // Start states for the device, taken before the start-up loop changes cj and ce.
  Arrays dj = cj, de = ce;
  std::vector<double> xi(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    init_mat_jc_(jc.data(), cj.stress.data() + 6 * i, cj.hist.data() + hist_slot::kJcCount * i);
    init_mat_elastic_(el.data(), ce.stress.data() + 6 * i, ce.strain.data() + 6 * i,
                      ce.hist.data() + hist_slot::kElasticCount * i, xi[i], i + 1, 2);
  }
  DeviceArray<double> js(dj.stress), jh(dj.hist), es(de.stress), eh(de.hist), ee(de.strain),
      jr(std::vector<double>(jc.begin(), jc.end())), er(std::vector<double>(el.begin(), el.end())),
      d_xi(std::vector<double>(kPoints, 0.0));
  material_kernels::launch_init_mat_jc(kPoints, jr.get(), js.get(), jh.get());
  material_kernels::launch_init_mat_elastic(kPoints, er.get(), es.get(), ee.get(), eh.get(),
                                            d_xi.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(js.read(), cj.stress));
  EXPECT_TRUE(same_bits(jh.read(), cj.hist));
  EXPECT_TRUE(same_bits(es.read(), ce.stress));
  EXPECT_TRUE(same_bits(eh.read(), ce.hist));
  EXPECT_TRUE(same_bits(d_xi.read(), xi));
}

// The yield-surface routines and the derived values give the host results
// on the device too (elastic and plastic points, m = 6).
TEST_F(MaterialDevice, TrescaReturnAndStressValuesMatchHost) {
  const int m = 6;
  const double g_mod = 80e9, sigma_y = 300e6, h = 2e9;
  std::mt19937_64 engine(9);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  std::vector<double> s(6 * kPoints);
  for (int i = 0; i < kPoints; ++i) {
    double* t = s.data() + 6 * i;
    for (int k = 0; k < 6; ++k) t[k] = 300e6 * unit(engine);
    // Taking the mean off the three normal components makes the stress deviatoric, up to rounding;
    // the shear components stay as drawn. For 300, 0 and -150 MPa the mean is 50, which leaves
    // 250, -50 and -200 with sum zero.
    const double mean = (t[0] + t[1] + t[2]) / 3.0;
    for (int k = 0; k < 3; ++k) t[k] -= mean;
  }
  std::vector<double> host_s = s, host_deps(kPoints, 0.0);
  std::vector<float> host_values(12 * kPoints);
  for (int i = 0; i < kPoints; ++i) {
    double* t = host_s.data() + 6 * i;
    // Declared inside the loop so that each point starts from zero accumulated plastic strain and
    // a cleared flag, with nothing carried over from the point before.
    double principal[3], se = 0.0, est = 0.0, eps_p = 0.0;
    int32_t flag = 0, iterations = 0;
    // The first routine sets flag and fills se and principal, which the second takes over. The
    // return therefore runs only after it and only for flag 1; other points keep the zero in
    // host_deps.
    tresca_1_(m, g_mod, sigma_y, se, t, principal, est, flag);
    if (flag == 1)
      tresca_2_(m, g_mod, sigma_y, h, se, t, principal, eps_p, host_deps[i], iterations);
    // stress_values_ takes single precision, so the stress is narrowed after the return, and the
    // 12 floats per point are compared bit for bit as well.
    float f[6];
    for (int k = 0; k < 6; ++k) f[k] = static_cast<float>(t[k]);
    stress_values_(f, host_values.data() + 12 * i);
  }
  // Starts the device increments at zero too, because points without a return are expected to
  // match the zeros in host_deps.
  DeviceArray<double> d_s(s), d_deps(std::vector<double>(kPoints, 0.0));
  DeviceArray<float> d_values(std::vector<float>(12 * kPoints, 0.0f));
  material_kernels::launch_tresca_return(kPoints, m, g_mod, sigma_y, h, d_s.get(), d_deps.get(),
                                         d_values.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_s.read(), host_s));
  EXPECT_TRUE(same_bits(d_deps.read(), host_deps));
  EXPECT_TRUE(same_bits(d_values.read(), host_values));
  int plastic = 0;
  for (double d : host_deps) plastic += d > 0.0;
  EXPECT_GT(plastic, kPoints / 10);
  EXPECT_LT(plastic, kPoints);
}

}  // namespace
